// The game program itself, headless, driven by input scripts on a fresh data folder: the
// first start shows the consent dialog and accepting it moves on to the menu; the next
// start goes straight there.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/prefs.h"
#include "support/temp_dir.h"

extern char** environ;

namespace cc::test {
namespace {

namespace fs = std::filesystem;

const std::string kNoDialog = "no clickable widget at \"Consent/Dialog/Accept\"";

class GameRun : public ::testing::Test {
 protected:
  // Runs the program for a few game seconds with a script; answers its exit code and the
  // lines it added to the log of the data folder.
  int Run(const std::string& script, std::vector<std::string>& lines) {
    const fs::path scriptFile = dir.Write("script-" + std::to_string(runs_++) + ".jsonl", script);
    const fs::path logFile = dir.path() / "data" / "citycall.log";
    std::error_code ec;
    const std::uintmax_t before = fs::exists(logFile) ? fs::file_size(logFile, ec) : 0;

    std::vector<std::string> args = {CITYCALL_BINARY, "--headless", "--seconds", "3", "--data-dir",
                                      (dir.path() / "data").string(), "--script", scriptFile.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);  // the log file has it all
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);

    std::ifstream in(logFile);
    in.seekg(static_cast<std::streamoff>(before));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int StoredInt(const std::string& key) {
    PrefsStore store(dir.path() / "data" / "prefs.db");
    return store.GetInt(key);
  }

  static bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  TempDir dir;
  int runs_ = 0;
};

TEST_F(GameRun, FreshInstallAcceptsConsentThenTheNextStartSkipsIt) {
  ASSERT_TRUE(fs::exists(CITYCALL_BINARY)) << "build the citycall target first: " << CITYCALL_BINARY;
  // The second click finds no dialog any more: the opening scene has gone.
  const std::string accept =
      "{\"t\": 1.0, \"click\": \"Consent/Dialog/Accept\"}\n"
      "{\"t\": 2.0, \"click\": \"Consent/Dialog/Accept\"}\n";
  std::vector<std::string> first;
  ASSERT_EQ(Run(accept, first), 0);
  EXPECT_FALSE(Has(first, "jsonl:1:")) << "the first click lands on the dialog's button";
  EXPECT_TRUE(Has(first, "jsonl:2: " + kNoDialog)) << "the dialog is gone after accepting";
  EXPECT_FALSE(Has(first, "couldn't be loaded"));
  EXPECT_EQ(StoredInt("IsFirstTime"), 1);

  // Next start: nothing to click at all, the menu is already up.
  std::vector<std::string> second;
  ASSERT_EQ(Run("{\"t\": 0.5, \"click\": \"Consent/Dialog/Accept\"}\n", second), 0);
  EXPECT_TRUE(Has(second, "jsonl:1: " + kNoDialog));
  EXPECT_FALSE(Has(second, "couldn't be loaded"));
  EXPECT_EQ(StoredInt("IsFirstTime"), 1);
}

}  // namespace
}  // namespace cc::test
