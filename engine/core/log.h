#pragma once
// The engine log: plain lines, to stderr and to <data dir>/citycall.log. The game's own
// diagnostic texts go through here exactly as written; there are no levels.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cc {

void Log(std::string_view line);

// A log file that reaches this size is moved to <file>.1 (the older ones to .2 and .3, the
// oldest dropped) and a fresh one started, at open and during a run.
constexpr uintmax_t kLogRotateBytes = 1 << 20;
constexpr int kLogFilesKept = 3;

// Opens (appending) the log file beside the saved data; lines before this go to stderr only.
// An empty path closes it.
void SetLogFile(const std::filesystem::path& file);
// Silences stderr (tests and benchmarks keep their output readable); the file still gets lines.
void SetLogToStderr(bool on);

// Records every line logged while it lives, for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& Lines() const { return lines_; }
  bool Contains(std::string_view line) const;  // an exact line
  int Count(std::string_view line) const;
  void Clear() { lines_.clear(); }

 private:
  friend void Log(std::string_view line);
  std::vector<std::string> lines_;
  LogCapture* previous_ = nullptr;
};

}  // namespace cc
