#pragma once
// Assets named in scene files: clips, prefabs, textures, animator controllers. Each kind's
// module registers a loader; loads are cached by path. Paths are relative to the assets
// folder and may not leave it.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

namespace cc {

class Assets {
 public:
  // A loader returns the asset, or null with a one-line reason in error.
  template <class T>
  using Loader = std::function<std::shared_ptr<T>(const std::string& path, std::string& error)>;

  template <class T>
  static void RegisterLoader(Loader<T> loader) {
    Loaders()[typeid(T)] = [loader](const std::string& p, std::string& e) -> std::shared_ptr<void> {
      return loader(p, e);
    };
  }
  template <class T>
  static bool HasLoader() {
    return Loaders().count(typeid(T)) != 0;
  }
  // Loads (or returns the cached) asset; null with error set when it cannot.
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path, std::string& error) {
    return std::static_pointer_cast<T>(LoadErased(typeid(T), path, error));
  }
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path) {
    std::string error;
    return Load<T>(path, error);
  }

  static void SetRoot(const std::filesystem::path& root);
  // The root until SetRoot: the assets folder found from the running program (FindFrom).
  static const std::filesystem::path& Root();
  // The first "assets" folder with a build list beside `program` or in a folder above it
  // (build/citycall, build/tests/test_core and build/bench/core_bench all find the checkout's),
  // else "assets" in the working folder. Empty `program`: the running program itself.
  static std::filesystem::path FindFrom(const std::filesystem::path& program = {});
  // The file of an asset path, or empty when the path is absolute or climbs out with "..".
  static std::filesystem::path Resolve(const std::string& path);
  static bool ReadText(const std::string& path, std::string& text, std::string& error);
  static void ClearCache();

 private:
  using ErasedLoader = std::function<std::shared_ptr<void>(const std::string&, std::string&)>;
  static std::map<std::type_index, ErasedLoader>& Loaders();
  static std::shared_ptr<void> LoadErased(std::type_index type, const std::string& path, std::string& error);
};

}  // namespace cc
