/*
 * Records progression events in memory and appends them as JSON lines to a file once a folder is
 * known. Each event gets its number and time under the client's mutex, then WritePendingLocked
 * writes whatever the file still lacks, so events sent before Initialize or during a failed write
 * go out later. ReadAnalyticsFile turns such a file back into events and reports bad lines instead
 * of stopping at them. The Analytics functions put one shared client and a default folder in front
 * of this.
 */
#include "engine/platform/analytics.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/platform/platform_log.h"

namespace cc {

const char* ProgressionStatusName(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start: return "Start";
    case ProgressionStatus::Complete: return "Complete";
    case ProgressionStatus::Fail: return "Fail";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "Start";
}

// Compares with the written names exactly, so "start" gives nullopt. A new status has to be added
// to this list as well as to the switch above.
std::optional<ProgressionStatus> ParseProgressionStatus(const std::string& name) {
  for (auto s : {ProgressionStatus::Start, ProgressionStatus::Complete, ProgressionStatus::Fail}) {
    if (name == ProgressionStatusName(s)) return s;
  }
  return std::nullopt;
}

// The indent of -1 keeps the object on one line, and a line break inside the progression text is
// escaped, so one event can never spread over two lines of the file.
std::string AnalyticsLine(const AnalyticsEvent& event) {
  nlohmann::json line = {{"seq", event.sequence},
                         {"event", "progression"},
                         {"status", ProgressionStatusName(event.status)},
                         {"progression", event.progression},
                         {"time", event.time}};
  // Replace rather than throw on text that is not UTF-8: the event is still worth keeping.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

AnalyticsFileContents ReadAnalyticsFile(const std::filesystem::path& file) {
  AnalyticsFileContents contents;
  std::ifstream in(file);
  if (!in) {
    contents.errors.push_back(file.string() + ": cannot be read");
    return contents;
  }
  std::string text;
  int lineNumber = 0;
  while (std::getline(in, text)) {
    ++lineNumber;
    // Blank lines are skipped without an error but still counted, so reported numbers match the
    // file.
    if (text.empty()) continue;
    const std::string where = file.string() + " line " + std::to_string(lineNumber) + ": ";
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // test catches.
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    if (line.is_discarded() || !line.is_object()) {
      contents.errors.push_back(where + "not a JSON object");
      continue;
    }
    const auto seq = line.find("seq");
    const auto status = line.find("status");
    const auto progression = line.find("progression");
    const auto time = line.find("time");
    // Each end() test must come before the type test that dereferences the iterator. A seq of -1
    // or 1.0 is refused, while time may be a whole number.
    if (seq == line.end() || !seq->is_number_unsigned() || status == line.end() ||
        !status->is_string() || progression == line.end() || !progression->is_string() ||
        time == line.end() || !time->is_number()) {
      contents.errors.push_back(where + "needs seq, status, progression and time");
      continue;
    }
    const auto parsed = ParseProgressionStatus(status->get<std::string>());
    if (!parsed) {
      contents.errors.push_back(where + "unknown status \"" + status->get<std::string>() + "\"");
      continue;
    }
    contents.events.push_back(AnalyticsEvent{seq->get<std::uint64_t>(), *parsed,
                                             progression->get<std::string>(),
                                             time->get<double>()});
  }
  return contents;
}

AnalyticsClient::AnalyticsClient() {
  const auto start = std::chrono::steady_clock::now();
  // The start is captured by value, so the clock counts from construction, and a steady clock does
  // not jump when the system time is changed.
  clock_ = [start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
}

void AnalyticsClient::Initialize(const std::filesystem::path& dataDir) {
  std::lock_guard lock(mutex_);
  if (initialized_) return;
  // Set before the empty-path return, so a first call without a folder settles it: a later call
  // with one is ignored until Reset().
  initialized_ = true;
  if (dataDir.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(dataDir, error);
  // A failure is only logged. The path is still set below, so each later event tries the file
  // again.
  if (error) {
    PlatformLog("Analytics: cannot create " + dataDir.string() + ": " + error.message());
  }
  file_ = dataDir / "analytics.jsonl";
  WritePendingLocked();
}

bool AnalyticsClient::IsInitialized() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

std::filesystem::path AnalyticsClient::FilePath() const {
  std::lock_guard lock(mutex_);
  return file_;
}

void AnalyticsClient::ProgressionEvent(ProgressionStatus status, const std::string& progression) {
  std::lock_guard lock(mutex_);
  // The sequence is the count so far plus one, so the first event is 1. The clock runs with mutex_
  // held and must not call back into this client, or it would deadlock.
  events_.push_back(AnalyticsEvent{events_.size() + 1, status, progression, clock_()});
  WritePendingLocked();
}

// The caller holds mutex_. With written_ at 2 and five events stored, this appends events_[2] to
// events_[4], sequences 3 to 5, and moves written_ to 5.
void AnalyticsClient::WritePendingLocked() {
  if (file_.empty() || written_ == events_.size()) return;
  // Append only what is not in the file yet; after a failed write the next event retries,
  // so a full disk or a read-only folder costs nothing that was sent.
  std::ofstream out(file_, std::ios::app);
  std::string lines;
  for (std::size_t i = written_; i < events_.size(); ++i) lines += AnalyticsLine(events_[i]) + "\n";
  // The flush pushes the text out now, so a full disk shows in the stream state tested next rather
  // than at closing.
  if (out) out << lines << std::flush;
  if (!out) {
    // One log line per run of failures; a successful write arms it again.
    if (!reportedWriteError_) {
      PlatformLog("Analytics: cannot write " + file_.string() + ": " + std::strerror(errno));
      reportedWriteError_ = true;
    }
    return;
  }
  reportedWriteError_ = false;
  written_ = events_.size();
}

std::vector<AnalyticsEvent> AnalyticsClient::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void AnalyticsClient::SetClock(std::function<double()> clock) {
  std::lock_guard lock(mutex_);
  // An empty function is ignored, so clock_ can always be called.
  if (clock) clock_ = std::move(clock);
}

// The clock is kept. Numbering restarts at 1 and Initialize is accepted again, so a new run in the
// same folder appends after the old lines.
void AnalyticsClient::Reset() {
  std::lock_guard lock(mutex_);
  initialized_ = false;
  file_.clear();
  events_.clear();
  written_ = 0;
  reportedWriteError_ = false;
}

}  // namespace cc

namespace cc {
namespace {

// Built on first use, so it is ready even when called while other static objects are being
// constructed.
std::mutex& DefaultDirMutex() {
  static std::mutex m;
  return m;
}

std::filesystem::path& DefaultDir() {
  static std::filesystem::path dir;
  return dir;
}

}  // namespace

AnalyticsClient& Analytics::Client() {
  static AnalyticsClient client;
  return client;
}

void Analytics::SetDefaultDataDir(const std::filesystem::path& dataDir) {
  std::lock_guard lock(DefaultDirMutex());
  DefaultDir() = dataDir;
}

void Analytics::Initialize() {
  // The folder is copied out under its own lock and the lock released before the client starts its
  // file work, so the two mutexes are never held together.
  std::filesystem::path dir;
  {
    std::lock_guard lock(DefaultDirMutex());
    dir = DefaultDir();
  }
  Client().Initialize(dir);
}

}  // namespace cc
