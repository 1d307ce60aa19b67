// The house style of our JSON files, and every asset file written in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/json_style.h"

namespace cc {
namespace {

TEST(JsonStyle, ShortPlainListsStayOnOneLineAndValuesKeepTheirText) {
  // The input sets the layout rules against each other: "list" is short but holds an object, so it
  // is broken up, while "long" is plain but would take 99 characters on one line. Values such as
  // 3.0 and 1e-05 show whether numbers keep their spelling.
  const std::string text = R"({"name": "Car", "position": [0, 0.6499999999999999, -2.2], "tags": ["a", "b"],
    "empty": [], "none": {}, "flag": true, "ratio": 1e-05, "big": 3.0,
    "list": [{"type": "Light", "color": [1, 0.5, 0]}],
    "long": [100000000, 200000000, 300000000, 400000000, 500000000, 600000000, 700000000, 800000000, 900000000]})";
  std::string out, error;
  ASSERT_TRUE(FormatJsonText(text, out, error)) << error;
  EXPECT_EQ(out, R"({
  "name": "Car",
  "position": [0, 0.6499999999999999, -2.2],
  "tags": ["a", "b"],
  "empty": [],
  "none": {},
  "flag": true,
  "ratio": 1e-05,
  "big": 3.0,
  "list": [
    {
      "type": "Light",
      "color": [1, 0.5, 0]
    }
  ],
  "long": [
    100000000,
    200000000,
    300000000,
    400000000,
    500000000,
    600000000,
    700000000,
    800000000,
    900000000
  ]
}
)");
  std::string again;
  ASSERT_TRUE(FormatJsonText(out, again, error));
  EXPECT_EQ(again, out) << "formatting is stable";
  EXPECT_EQ(nlohmann::json::parse(out), nlohmann::json::parse(text)) << "formatting changes no value";
  // Text cut off in the middle has to be refused.
  EXPECT_FALSE(FormatJsonText("{\"a\": [1,", out, error));
}

TEST(JsonStyle, EveryAssetFileIsInTheStyle) {
  const std::filesystem::path assets = std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets";
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(assets)) {
    if (entry.path().extension() != ".json") continue;
    ++files;
    // Binary mode keeps line endings as they are on disk, so the comparison is exact.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string formatted, error;
    ASSERT_TRUE(FormatJsonText(text.str(), formatted, error)) << entry.path() << ": " << error;
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole files.
    EXPECT_TRUE(formatted == text.str()) << entry.path() << " is out of style: run build/tools/json_format on it";
  }
  // Without a minimum, a walk that found no files would pass.
  EXPECT_GT(files, 10);
}

}  // namespace
}  // namespace cc
