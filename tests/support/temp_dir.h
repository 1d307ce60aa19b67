#pragma once
// A fresh folder under the system temp dir, removed with its contents at the end of a test.
#include <filesystem>
#include <fstream>
#include <string>

namespace cc::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file (creating its folders) and returns its full path.
  std::filesystem::path Write(const std::string& relative, const std::string& text) const;
  // Removes the folders a child process made and could not remove itself (it was killed, or
  // left without its teardown).
  static void RemoveThoseOf(int pid);

 private:
  std::filesystem::path path_;
};

}  // namespace cc::test
