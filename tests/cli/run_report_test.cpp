// The run report: a headless run of the city writes one JSON object with the scene, the
// clock, the objects and components, the store, the traffic, the director and the player;
// a report that cannot be written is a bad argument.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/run_game.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

TEST(RunReport, AHeadlessRunOfTheCityReportsWhereItEnded) {
  test::TempDir dir;
  const auto file = dir.path() / "report.json";
  auto run = test::RunGame({"--headless", "--scene", "GamePlay", "--seconds", "20", "--data-dir",
                            (dir.path() / "data").string(), "--report", file.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::ifstream in(file);
  const nlohmann::json report = nlohmann::json::parse(in);
  EXPECT_EQ(report["scene"], "GamePlay");
  EXPECT_NEAR(report["gameTime"].get<double>(), 20, 0.05);
  EXPECT_EQ(report["frames"], 1200);
  EXPECT_GE(report["objectsByTag"]["Player"].get<int>(), 1);
  EXPECT_GE(report["componentsByType"]["AIContoller"].get<int>(), 1);
  EXPECT_TRUE(report["prefs"].is_object());
  const auto& traffic = report["traffic"];
  EXPECT_EQ(traffic["maxVehicles"], 8);
  EXPECT_GT(traffic["currentVehicles"].get<int>(), 0);  // the spawner's cycles at 2, 7, 12 and 17 s
  EXPECT_EQ(traffic["currentVehicles"], traffic["liveVehicles"]);
  EXPECT_EQ(traffic["currentHumans"], traffic["liveHumans"]);
  EXPECT_EQ(report["director"]["gameOver"], false);
  EXPECT_EQ(report["player"]["health"], 100);
  EXPECT_EQ(report["player"]["position"].size(), 3u);
  // The character stands where it was placed, facing up the plaza.
  EXPECT_NEAR(report["player"]["speed"].get<double>(), 0, 0.05);
  const double heading = report["player"]["heading"].get<double>();
  EXPECT_TRUE(heading < 1 || heading > 359) << heading;
}

TEST(RunReport, AReportThatCannotBeWrittenEndsTheRunWithExitTwo) {
  test::TempDir dir;
  auto run = test::RunGame({"--headless", "--scene", "GamePlay", "--seconds", "1", "--data-dir",
                            (dir.path() / "data").string(), "--report", (dir.path() / "no/such/folder/r.json").string()});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("cannot write the run report"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace cc
