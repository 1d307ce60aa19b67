/*
 * Lists the regular files that `ours` accepts, sorts them by write time and removes the oldest
 * until `keep` are left.
 */
#include "engine/core/cache_folder.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

namespace cc {

void PruneOldFiles(const std::filesystem::path& dir, std::size_t keep,
                   const std::function<bool(const std::string& fileName)>& ours) {
  std::error_code ec;
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file(ec) || !ours(entry.path().filename().string())) continue;
    files.emplace_back(entry.last_write_time(ec), entry.path());
  }
  if (files.size() <= keep) return;
  std::sort(files.begin(), files.end());
  // With 5 files and a keep of 3, i takes 0 and 1; files of equal time go in path order.
  for (std::size_t i = 0; i + keep < files.size(); ++i) std::filesystem::remove(files[i].second, ec);
}

}  // namespace cc
