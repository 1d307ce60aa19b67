#include "engine/runtime/data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cc {

DataDirLock::~DataDirLock() {
  if (fd_ >= 0) close(fd_);
}

bool DataDirLock::Acquire(const std::filesystem::path& dataDir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  const std::filesystem::path file = dataDir / "citycall.lock";
  fd_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    // A read-only dir cannot hold the lock; nothing can be saved there either, so the run
    // goes on and the store reports what it can and cannot do.
    if (errno == EROFS || errno == EACCES) return true;
    error = "cannot use the data dir " + dataDir.string() + ": " + std::strerror(errno);
    return false;
  }
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    error = held ? "another citycall is already running with the data dir " + dataDir.string()
                 : "cannot lock the data dir " + dataDir.string() + ": " + std::strerror(errno);
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

}  // namespace cc
