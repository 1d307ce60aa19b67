/*
 * Sends each line to up to three places: stderr, the log file and the current LogCapture. The
 * globals below are shared between threads, so the public functions that touch them take gMutex,
 * while OpenLocked and Rotate expect it to be held already. The mutex is not recursive: calling
 * Log from either helper would deadlock.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace cc {
namespace {
std::mutex gMutex;  // the ads network logs from its own thread
FILE* gFile = nullptr;
std::filesystem::path gPath;
uintmax_t gSize = 0;
bool gStderr = true;
LogCapture* gCapture = nullptr;

// citycall.log -> citycall.log.1 -> .2 -> .3; the oldest falls off the end.
void Rotate(const std::filesystem::path& file) {
  std::error_code ec;
  auto numbered = [&](int n) {
    std::filesystem::path p = file;
    p += "." + std::to_string(n);
    return p;
  };
  std::filesystem::remove(numbered(kLogFilesKept), ec);
  // Runs from the highest number down, .2 to .3 and then .1 to .2, so no rename lands on a file
  // still waiting to move. Numbers that do not exist yet only set ec, which is ignored.
  for (int n = kLogFilesKept - 1; n >= 1; --n) std::filesystem::rename(numbered(n), numbered(n + 1), ec);
  std::filesystem::rename(file, numbered(1), ec);
}

void OpenLocked(const std::filesystem::path& file) {
  // Closed before the size check, so a rotation renames a file that is no longer being written.
  if (gFile) std::fclose(gFile);
  gFile = nullptr;
  gPath = file;
  if (file.empty()) return;
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(file, ec);
  if (!ec && size >= kLogRotateBytes) Rotate(file);
  gFile = std::fopen(file.c_str(), "a");
  gSize = gFile ? static_cast<uintmax_t>(std::ftell(gFile)) : 0;
}
}  // namespace

void Log(std::string_view line) {
  std::lock_guard lock(gMutex);
  if (gStderr) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (gFile) {
    std::fwrite(line.data(), 1, line.size(), gFile);
    std::fputc('\n', gFile);
    std::fflush(gFile);
    gSize += line.size() + 1;
    // Checked after the write, so a line is never split between two files.
    if (gSize >= kLogRotateBytes) OpenLocked(gPath);  // a long run rotates as it goes
  }
  if (gCapture) gCapture->lines_.emplace_back(line);
}

void SetLogFile(const std::filesystem::path& file) {
  std::lock_guard lock(gMutex);
  OpenLocked(file);
}

void SetLogToStderr(bool on) {
  std::lock_guard lock(gMutex);
  gStderr = on;
}

LogCapture::LogCapture() {
  std::lock_guard lock(gMutex);
  // Captures nest like a stack: only the innermost receives lines, and they must be destroyed in
  // reverse order of creation.
  previous_ = gCapture;
  gCapture = this;
}

LogCapture::~LogCapture() {
  std::lock_guard lock(gMutex);
  gCapture = previous_;
}

bool LogCapture::Contains(std::string_view line) const { return Count(line) > 0; }

int LogCapture::Count(std::string_view line) const {
  std::lock_guard lock(gMutex);
  return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

}  // namespace cc
