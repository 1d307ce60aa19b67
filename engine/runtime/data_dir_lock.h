#pragma once
// One game at a time in a data dir: two games writing the same saved progress would each
// overwrite what the other paid or won. The lock is an advisory lock on <dir>/citycall.lock,
// held while the object lives; the system drops it when the process ends, however it ends.
#include <filesystem>
#include <string>

namespace cc {

class DataDirLock {
 public:
  DataDirLock() = default;
  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

  // False with a one-line reason when another game holds the dir (or the lock file cannot
  // be made at all).
  bool Acquire(const std::filesystem::path& dataDir, std::string& error);

 private:
  int fd_ = -1;
};

}  // namespace cc
