/*
 * Folder names join the process id and a per-process counter, so test processes running together
 * stay apart and a parent can find a dead child's folders by prefix.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <atomic>
#include <vector>

namespace cc::test {

namespace {
std::string PrefixOf(int pid) { return "citycall-test-" + std::to_string(pid) + "-"; }
}  // namespace

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() / (PrefixOf(getpid()) + std::to_string(counter++));
  // A process id can come round again, so a leftover folder may already hold this name.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::RemoveThoseOf(int pid) {
  std::error_code ec;
  const std::string prefix = PrefixOf(pid);
  // Collected first, so nothing is deleted from the directory while it is being iterated.
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  for (const auto& path : found) std::filesystem::remove_all(path, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& text) const {
  std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

}  // namespace cc::test
