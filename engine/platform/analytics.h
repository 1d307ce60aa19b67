#pragma once
// The analytics client: the game reports progression (a mission started, completed,
// failed) with a status and a text. Each event is one JSON line appended to
// <data dir>/analytics.jsonl and kept in memory, so a headless test can read it back
// either way. Events sent before initialisation are kept and written once it happens.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace cc {

enum class ProgressionStatus { Start, Complete, Fail };
const char* ProgressionStatusName(ProgressionStatus status);
std::optional<ProgressionStatus> ParseProgressionStatus(const std::string& name);

struct AnalyticsEvent {
  std::uint64_t sequence = 0;  // 1, 2, ... in the order sent during one run
  ProgressionStatus status = ProgressionStatus::Start;
  std::string progression;     // the game's text, as written
  double time = 0;             // seconds on the client's clock when sent
  bool operator==(const AnalyticsEvent&) const = default;
};

std::string AnalyticsLine(const AnalyticsEvent& event);  // one JSON object, no newline

struct AnalyticsFileContents {
  std::vector<AnalyticsEvent> events;
  std::vector<std::string> errors;  // one per unreadable line, naming file and line
};
AnalyticsFileContents ReadAnalyticsFile(const std::filesystem::path& file);

class AnalyticsClient {
 public:
  AnalyticsClient();

  // Starts writing to dataDir/analytics.jsonl (the folder is created if needed). Only the
  // first call counts; an empty path keeps events in memory only.
  void Initialize(const std::filesystem::path& dataDir);
  bool IsInitialized() const;
  std::filesystem::path FilePath() const;

  void ProgressionEvent(ProgressionStatus status, const std::string& progression);

  std::vector<AnalyticsEvent> Events() const;

  // Where event times come from; by default seconds since the client was made. The engine
  // sets its own clock so a headless run writes the same times every time.
  void SetClock(std::function<double()> clock);

  // Forget everything (a fresh run, for tests); the file is left alone.
  void Reset();

 private:
  void WritePendingLocked();

  mutable std::mutex mutex_;
  bool initialized_ = false;
  std::filesystem::path file_;
  std::vector<AnalyticsEvent> events_;
  std::size_t written_ = 0;  // events_[0 .. written_) are in the file
  bool reportedWriteError_ = false;
  std::function<double()> clock_;
};

}  // namespace cc

namespace cc {

// The game's one analytics client. Initialize() with no folder uses the data folder that
// the engine was started with (set by the engine's platform system).
class Analytics {
 public:
  static AnalyticsClient& Client();
  static void SetDefaultDataDir(const std::filesystem::path& dataDir);
  static void Initialize();
  static void ProgressionEvent(ProgressionStatus status, const std::string& progression) {
    Client().ProgressionEvent(status, progression);
  }
};

}  // namespace cc
