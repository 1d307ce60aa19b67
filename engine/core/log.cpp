#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace cc {
namespace {
std::mutex gMutex;  // the ads network logs from its own thread
FILE* gFile = nullptr;
bool gStderr = true;
LogCapture* gCapture = nullptr;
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
  }
  if (gCapture) gCapture->lines_.emplace_back(line);
}

void SetLogFile(const std::filesystem::path& file) {
  std::lock_guard lock(gMutex);
  if (gFile) std::fclose(gFile);
  gFile = std::fopen(file.c_str(), "a");
}

void SetLogToStderr(bool on) {
  std::lock_guard lock(gMutex);
  gStderr = on;
}

LogCapture::LogCapture() {
  std::lock_guard lock(gMutex);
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
