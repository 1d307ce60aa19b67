/*
 * Finds the assets folder, maps relative asset paths to files under it and keeps loaded assets of
 * all types in one cache. The root, the cache and the loader table are function-local statics,
 * made on first use, so modules may register loaders in whatever order they start. Only a
 * successful load is cached, so a failed one is tried again on the next request.
 */
#include "engine/core/assets.h"

#include "engine/core/json_file.h"

namespace cc {
namespace {
std::filesystem::path& RootPath() {
  // Found from the program, not the working folder, so a test or the game run from any
  // folder reads the same files.
  static std::filesystem::path root = Assets::FindFrom();
  return root;
}
std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>>& Cache() {
  static std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
  return cache;
}
}  // namespace

std::map<std::type_index, Assets::ErasedLoader>& Assets::Loaders() {
  static std::map<std::type_index, ErasedLoader> loaders;
  return loaders;
}

void Assets::SetRoot(const std::filesystem::path& root) {
  RootPath() = root;
  // Cache keys hold the relative path alone, so assets from the old root would answer for the new
  // one.
  ClearCache();
}

const std::filesystem::path& Assets::Root() { return RootPath(); }

std::filesystem::path Assets::FindFrom(const std::filesystem::path& program) {
  std::error_code ec;
  std::filesystem::path exe = program;
  if (exe.empty()) exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (!exe.empty()) {
    exe = std::filesystem::absolute(exe, ec);
    for (std::filesystem::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
      if (std::filesystem::exists(dir / "assets" / "build.json", ec)) return dir / "assets";
      // The root folder is its own parent, so without this the walk up would not end.
      if (dir == dir.root_path()) break;
    }
  }
  return std::filesystem::current_path(ec) / "assets";
}

std::filesystem::path Assets::Resolve(const std::string& path) {
  std::filesystem::path p(path);
  if (p.empty() || p.is_absolute()) return {};
  // Compares whole parts: "a/../b" is refused, "a..b" passes.
  for (const auto& part : p)
    if (part == "..") return {};
  return RootPath() / p;
}

bool Assets::ReadText(const std::string& path, std::string& text, std::string& error) {
  std::filesystem::path file = Resolve(path);
  if (file.empty()) {
    error = "asset path \"" + path + "\" must stay inside the assets folder";
    return false;
  }
  std::string why;
  if (!ReadContentFile(file, text, why)) {
    error = "cannot read asset \"" + path + "\"" + Because(why);
    return false;
  }
  return true;
}

void Assets::ClearCache() { Cache().clear(); }

std::shared_ptr<void> Assets::LoadErased(std::type_index type, const std::string& path, std::string& error) {
  // With the type in the key, one path loaded as two types gives two entries, which keeps the cast
  // in Load valid.
  auto key = std::make_pair(type, path);
  if (auto it = Cache().find(key); it != Cache().end()) return it->second;
  auto loader = Loaders().find(type);
  if (loader == Loaders().end()) {
    error = "no loader for this kind of asset";
    return nullptr;
  }
  std::shared_ptr<void> asset = loader->second(path, error);
  if (asset) Cache()[key] = asset;
  return asset;
}

}  // namespace cc
