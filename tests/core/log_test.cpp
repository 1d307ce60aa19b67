// The log file beside the saved data rotates instead of growing run after run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Log, TheFileRotatesAtAMegabyteKeepingThreeOldOnes) {
  test::TempDir dir;
  const auto file = dir.path() / "citycall.log";
  auto old = [&](int n) { return dir.path() / ("citycall.log." + std::to_string(n)); };
  dir.Write("citycall.log", std::string(kLogRotateBytes, 'a'));
  dir.Write("citycall.log.1", "one\n");
  dir.Write("citycall.log.2", "two\n");
  dir.Write("citycall.log.3", "three\n");
  SetLogToStderr(false);

  // At open: a full file moves down the row and the oldest falls off.
  SetLogFile(file);
  Log("fresh");
  EXPECT_EQ(Read(file), "fresh\n");
  EXPECT_EQ(std::filesystem::file_size(old(1)), kLogRotateBytes);
  EXPECT_EQ(Read(old(2)), "one\n");
  EXPECT_EQ(Read(old(3)), "two\n");
  EXPECT_FALSE(std::filesystem::exists(old(4)));

  // During a long run too.
  const std::string line(1000, 'b');
  for (uintmax_t written = 0; written < kLogRotateBytes; written += line.size() + 1) Log(line);
  Log("after");
  SetLogFile({});
  SetLogToStderr(true);
  EXPECT_LT(std::filesystem::file_size(file), kLogRotateBytes);
  EXPECT_EQ(Read(file).substr(Read(file).size() - 6), "after\n");
  EXPECT_EQ(Read(old(1)).rfind("fresh\n", 0), 0u);
  EXPECT_EQ(std::filesystem::file_size(old(2)), kLogRotateBytes);
  EXPECT_EQ(Read(old(3)), "one\n");
}

}  // namespace
}  // namespace cc
