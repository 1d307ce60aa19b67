// The preference store opened on a file of any bytes: it must read what it can or set the
// file aside, and go on reading and writing either way.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"

namespace {
std::filesystem::path gDir;

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Clear() {
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(gDir, ec)) std::filesystem::remove_all(e.path(), ec);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cc::SetLogToStderr(false);
  // Memory-backed when the machine has it: the store syncs, and a disk would make that slow.
  std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  gDir = base / ("citycall-fuzz-store-" + std::to_string(getpid()));
  std::filesystem::create_directories(gDir);
  // Seeds: a store with the game's kinds of keys, in the file the game leaves behind.
  {
    cc::PrefsStore store(gDir / "prefs.db");
    store.SetInt("CashReward", 1200);
    store.SetInt("Vehicle1Unlocked", 1);
    store.SetString("name", "Player6969");
    store.SetString("LastPlayedDate", "12/23/2026 10:00:00 AM");
  }
  cc::fuzz::AddSeed(ReadAll(gDir / "prefs.db"));
  Clear();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Clear();
  const auto file = gDir / "prefs.db";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  cc::LogCapture log;
  {
    cc::PrefsStore store(file);
    const int cash = store.GetInt("CashReward");
    (void)store.GetString("name");
    store.BeginBatch();
    store.SetInt("CashReward", cash - 1);
    store.SetInt("Vehicle2Unlocked", 1);
    store.EndBatch();
    store.SetString("name", "Ann");
    store.Flush();
    if (store.GetInt("Vehicle2Unlocked") != 1) cc::fuzz::FuzzOutcome("a write was lost");
    cc::fuzz::FuzzOutcome(store.setAside().empty() ? "read" : "set aside");
  }
  return 0;
}
