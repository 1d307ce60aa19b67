/*
 * Checks which web addresses may be opened, how the headless and the desktop device act on them,
 * and how the memory size is parsed from text. For the desktop device the test program serves as
 * its own launcher: the parent sets CC_LAUNCH_RECORD, the child it starts writes down its
 * arguments and exits, and the parent waits for it before reading the record. Refusals are
 * observed through the platform log, which a LogCapture collects.
 */
#include "engine/platform/device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "log_capture.h"

namespace {

// Started as the launcher by the desktop backend, this very program writes the argument
// vector it was given (from /proc/self/cmdline, NUL separated) to the file named in
// CC_LAUNCH_RECORD and quits before any test runs. That lets the test see exactly what the
// launcher received, with a real process in between.
[[maybe_unused]] const bool kRecordedLaunch = [] {
  // This initializer runs before main, so a child started as a launcher never gets as far as
  // running tests. Without the variable it returns at once and the program goes on as a normal
  // test run.
  const char* out = std::getenv("CC_LAUNCH_RECORD");
  if (out == nullptr) return false;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::ofstream(out, std::ios::binary) << in.rdbuf();
  // The output stream above was a temporary and is already closed, so leaving without destructors
  // or exit handlers loses nothing of the record.
  std::_Exit(0);
}();

// Ends a part at each NUL, as /proc/self/cmdline terminates every argument with one: "a\0b\0"
// gives {"a", "b"}. Empty arguments are kept, while bytes after the last NUL are dropped.
std::vector<std::string> SplitNul(const std::string& bytes) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : bytes) {
    if (c == '\0') {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return parts;
}

std::string SelfPath() {
  char buffer[4096];
  // readlink does not add a terminating NUL, so the string is built from the returned length. A
  // failure gives an empty path.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

namespace cc {
namespace {

TEST(OpenableAddress, OnlyHttpAndHttpsWithAHostAreOpened) {
  struct Case {
    const char* address;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.com/privacy", true},
      {"http://example.com", true},
      {"HTTPS://Example.com/Terms?x=1&y=2#top", true},
      {"https://example.com/a;b|c$d`e`(f)", true},  // legal URL characters, not commands
      {"", false},
      {"ftp://example.com/file", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"market://details?id=com.game", false},
      {"example.com", false},
      {"https://", false},
      {"https:///path", false},
      {"http:/example.com", false},
      {"https://exa mple.com", false},
      {"https://example.com/\nrm", false},
      {"-https://example.com", false},
  };
  for (const Case& c : cases) {
    // The function returns a value when it refuses an address and nothing when the address may be
    // opened, hence the negation.
    EXPECT_EQ(!CheckOpenableAddress(c.address).has_value(), c.allowed) << c.address;
  }
  // Every character here is legal, so only the length of 2120 characters can be the reason for the
  // refusal.
  EXPECT_TRUE(CheckOpenableAddress("https://example.com/" + std::string(2100, 'a')).has_value());
}

TEST(HeadlessDevice, OpensHttpAddressesAndRefusesTheRestWithALogLine) {
  testing::LogCapture log;
  HeadlessDevice device;
  EXPECT_TRUE(device.OpenAddress("https://example.com/terms"));
  EXPECT_FALSE(device.OpenAddress("file:///etc/passwd"));
  EXPECT_FALSE(device.OpenAddress("sh -c reboot"));
  EXPECT_EQ(device.OpenedAddresses(), std::vector<std::string>{"https://example.com/terms"});
  // The two refusals give one line each, and the address that was opened adds none.
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_TRUE(log.Contains("Refused to open address \"file:///etc/passwd\""));
  EXPECT_TRUE(log.Contains("only http and https"));
}

TEST(HeadlessDevice, AnswersWhatItIsToldAndKeepsTheScreenAwakeFlag) {
  HeadlessDevice device;
  device.SetPlatform(RuntimePlatform::Android);
  device.SetOperatingSystem("Android OS 11 / API-30");
  device.SetSystemMemoryMB(1024);
  device.SetReachability(NetworkReachability::NotReachable);
  EXPECT_EQ(device.Platform(), RuntimePlatform::Android);
  EXPECT_EQ(device.OperatingSystem(), "Android OS 11 / API-30");
  EXPECT_EQ(device.SystemMemoryMB(), 1024);
  EXPECT_EQ(device.Reachability(), NetworkReachability::NotReachable);
  EXPECT_FALSE(device.KeepScreenAwake());
  device.SetKeepScreenAwake(true);
  EXPECT_TRUE(device.KeepScreenAwake());
}

TEST(DesktopDevice, ShellCharactersInAnAddressReachTheLauncherAsOneArgument) {
  const std::string record = ::testing::TempDir() + "cc_launch_record";
  // A record left by an earlier run would let the test pass without any launch.
  std::remove(record.c_str());
  const std::string address = "https://example.com/p?a=1;touch${IFS}/tmp/owned&b=$(id)|c`id`";
  // The child inherits the environment, so the variable must be set before OpenAddress. It is
  // removed again before the first assertion that could leave the test.
  ASSERT_EQ(setenv("CC_LAUNCH_RECORD", record.c_str(), 1), 0);
  DesktopDevice device(SelfPath());
  const bool started = device.OpenAddress(address);
  // Waiting makes sure the child has finished writing before the record is read. The 0 expected
  // below is the code it passes to _Exit.
  const std::vector<int> codes = device.WaitForLaunchers();
  unsetenv("CC_LAUNCH_RECORD");
  ASSERT_TRUE(started);
  EXPECT_EQ(codes, std::vector<int>{0});

  std::ifstream in(record, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::vector<std::string> argv = SplitNul(bytes.str());
  // One entry for the program and one for the address. A shell in between would have cut the text
  // at the semicolon or expanded ${IFS} and $(id).
  ASSERT_EQ(argv.size(), 2u);
  EXPECT_EQ(argv[1], address);
}

TEST(DesktopDevice, RefusedAddressStartsNothingAndMissingLauncherIsReported) {
  testing::LogCapture log;
  DesktopDevice refusing(SelfPath());
  EXPECT_FALSE(refusing.OpenAddress("file:///etc/shadow"));
  EXPECT_TRUE(refusing.WaitForLaunchers().empty());

  DesktopDevice missing("cc-no-such-launcher-program");
  EXPECT_FALSE(missing.OpenAddress("https://example.com"));
  EXPECT_TRUE(log.Contains("Could not start cc-no-such-launcher-program"));
}

TEST(DesktopDevice, ReadsTheMachine) {
  DesktopDevice device;
  EXPECT_EQ(device.OperatingSystem().rfind("Linux ", 0), 0u) << device.OperatingSystem();
  EXPECT_GT(device.SystemMemoryMB(), 0);
  bool applied = false;
  device.SetScreenAwakeHandler([&](bool awake) { applied = awake; });
  device.SetKeepScreenAwake(true);
  EXPECT_TRUE(applied);
}

TEST(MemInfo, MemTotalInMegabytes) {
  struct Case {
    const char* text;
    std::optional<int> mb;
  };
  // Kilobytes are divided by 1024 and rounded down: 8040116 / 1024 is 7851.67, so 7851, and 1023
  // kB gives a valid 0, which differs from no value. The last entry is well formed, but its result
  // of about 97 billion does not fit an int.
  const Case cases[] = {
      {"MemTotal:        8040116 kB\nMemFree:  100 kB\n", 7851},
      {"MemFree:  100 kB\nMemTotal:    1048576 kB\n", 1024},
      {"MemTotal:    1049600 kB\n", 1025},
      {"MemTotal:    1023 kB\n", 0},
      {"", std::nullopt},
      {"MemFree: 100 kB\n", std::nullopt},
      {"MemTotal: lots kB\n", std::nullopt},
      {"MemTotal: -5 kB\n", std::nullopt},
      {"MemTotal: 5 MB\n", std::nullopt},
      {"MemTotal: 99999999999999 kB\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMemTotalMB(c.text), c.mb) << c.text;
}

}  // namespace
}  // namespace cc
