// One game at a time in a data dir.
#include <gtest/gtest.h>

#include "engine/runtime/data_dir_lock.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

// Two games on one data dir would each overwrite what the other saved: the second is
// refused before it opens anything, and runs once the first is gone.
TEST(DataDirLock, ASecondGameOnTheSameDataDirIsRefused) {
  test::TempDir dir;
  auto scene = dir.Write("empty.json", R"({"objects": []})").string();
  const std::vector<std::string> args = {"--headless", "--scene", scene, "--seconds", "1", "--data-dir",
                                         (dir.path() / "data").string()};
  {
    DataDirLock first;
    std::string error;
    ASSERT_TRUE(first.Acquire(dir.path() / "data", error)) << error;
    auto run = test::RunGame(args);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("citycall: another citycall is already running with the data dir " +
                              (dir.path() / "data").string()),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "prefs.db"));
  }
  auto run = test::RunGame(args);
  EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace
}  // namespace cc
