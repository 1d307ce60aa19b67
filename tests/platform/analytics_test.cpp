/*
 * Exercises an analytics client that stores progression events as one JSON object per line,
 * together with the reader that parses such a file back. The fixture gives each test its own
 * folder and a clock that moves only when the test assigns to it, so time stamps can be compared
 * exactly. Events go in through ProgressionEvent and come out from memory through Events or from
 * disk through ReadAnalyticsFile. The tests cover events sent before and after Initialize, a path
 * that cannot be written, and a file with damaged lines.
 */
#include "engine/platform/analytics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "log_capture.h"

namespace cc {
namespace {

namespace fs = std::filesystem;

class AnalyticsTest : public ::testing::Test {
 protected:
  AnalyticsTest() {
    // The running test's name is part of the folder name, so two tests of this fixture do not
    // share files. Clearing the folder first drops whatever an aborted run left behind.
    dataDir = fs::path(::testing::TempDir()) /
              ("cc_analytics_" + std::string(::testing::UnitTest::GetInstance()
                                                 ->current_test_info()->name()));
    fs::remove_all(dataDir);
    // The lambda reads the member at each call, so assigning to now between two events is enough
    // to change the next stamp.
    client.SetClock([this] { return now; });
  }
  ~AnalyticsTest() override { fs::remove_all(dataDir); }

  fs::path dataDir;
  double now = 0;
  AnalyticsClient client;
};

TEST_F(AnalyticsTest, EventsAreWrittenAsJsonLinesAndReadBack) {
  // Neither dataDir nor the nested folder exists at this point, so Initialize has to lead to both
  // being created.
  client.Initialize(dataDir / "nested");
  now = 1.5;
  client.ProgressionEvent(ProgressionStatus::Start, "Mission 3Started");
  now = 2.25;
  client.ProgressionEvent(ProgressionStatus::Complete, "Mission 3 Completed");
  client.ProgressionEvent(ProgressionStatus::Fail, "quote \" and ünïcode");

  const std::vector<AnalyticsEvent> expected = {
      {1, ProgressionStatus::Start, "Mission 3Started", 1.5},
      {2, ProgressionStatus::Complete, "Mission 3 Completed", 2.25},
      {3, ProgressionStatus::Fail, "quote \" and ünïcode", 2.25},
  };
  EXPECT_EQ(client.Events(), expected);
  EXPECT_EQ(client.FilePath(), dataDir / "nested" / "analytics.jsonl");
  const AnalyticsFileContents file = ReadAnalyticsFile(client.FilePath());
  EXPECT_TRUE(file.errors.empty());
  EXPECT_EQ(file.events, expected);
}

TEST_F(AnalyticsTest, EventsBeforeInitialiseAreKeptAndWrittenOnceOnly) {
  client.ProgressionEvent(ProgressionStatus::Start, "MainMenu");
  EXPECT_FALSE(client.IsInitialized());
  client.Initialize(dataDir);
  client.Initialize(dataDir / "elsewhere");  // only the first call counts
  client.ProgressionEvent(ProgressionStatus::Start, "PlayerSelection");
  EXPECT_EQ(client.FilePath(), dataDir / "analytics.jsonl");
  const AnalyticsFileContents file = ReadAnalyticsFile(dataDir / "analytics.jsonl");
  // Exactly two lines, with the early event first, show that the second Initialize did not write
  // the waiting event again.
  ASSERT_EQ(file.events.size(), 2u);
  EXPECT_EQ(file.events[0].progression, "MainMenu");
  EXPECT_EQ(file.events[1].progression, "PlayerSelection");
  EXPECT_FALSE(fs::exists(dataDir / "elsewhere"));
}

TEST_F(AnalyticsTest, UnwritableFileIsReportedOnceAndEventsStayInMemory) {
  testing::LogCapture log;
  fs::create_directories(dataDir);
  fs::create_directories(dataDir / "analytics.jsonl");  // a folder where the file should be
  client.Initialize(dataDir);
  client.ProgressionEvent(ProgressionStatus::Start, "a");
  client.ProgressionEvent(ProgressionStatus::Start, "b");
  EXPECT_EQ(client.Events().size(), 2u);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains("Analytics: cannot write"));

  // Once the file can be written, nothing sent before is missing.
  fs::remove(dataDir / "analytics.jsonl");
  client.ProgressionEvent(ProgressionStatus::Start, "c");
  const AnalyticsFileContents file = ReadAnalyticsFile(dataDir / "analytics.jsonl");
  ASSERT_EQ(file.events.size(), 3u);
  EXPECT_EQ(file.events[0].progression, "a");
}

TEST_F(AnalyticsTest, DamagedLinesAreNamedAndTheRestIsRead) {
  fs::create_directories(dataDir);
  const fs::path path = dataDir / "analytics.jsonl";
  std::ofstream(path) << AnalyticsLine({1, ProgressionStatus::Start, "ok", 0}) << "\n"
                      << "{not json\n"
                      << "[1,2]\n"
                      << R"({"seq":3,"status":"Won","progression":"x","time":1})" << "\n"
                      << R"({"seq":4,"status":"Fail","time":1})" << "\n"
                      << "\n"
                      << AnalyticsLine({6, ProgressionStatus::Fail, "also ok", 2}) << "\n";
  const AnalyticsFileContents file = ReadAnalyticsFile(path);
  ASSERT_EQ(file.events.size(), 2u);
  EXPECT_EQ(file.events[1].progression, "also ok");
  ASSERT_EQ(file.errors.size(), 4u);
  EXPECT_NE(file.errors[0].find("line 2: not a JSON object"), std::string::npos);
  EXPECT_NE(file.errors[2].find("line 4: unknown status \"Won\""), std::string::npos);
  EXPECT_NE(file.errors[3].find("line 5: needs"), std::string::npos);
  EXPECT_EQ(ReadAnalyticsFile(dataDir / "missing.jsonl").errors.size(), 1u);
}

}  // namespace
}  // namespace cc
