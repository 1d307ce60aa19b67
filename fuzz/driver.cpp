// An in-process mutation fuzzer for the game's loaders.
//
//   fuzz_x --replay FILE|DIR...           run each input once (ctest replays the regressions)
//   fuzz_x --seconds N [--crashes DIR] [--rng N] SEED_FILE|DIR...
//                                         mutate the seeds for N seconds
//
// Mutations are the ones that break loaders: flipped and inserted bytes, cut and copied
// ranges, splices of two inputs, numbers swapped for ones at and beyond every limit, texts
// swapped for texts seen in the seeds (field names, component types, asset paths,
// references) and ranges wrapped in brackets. An input that ends in an outcome not seen
// before joins the pool. A crash, an abort, a sanitizer report or an input that runs for
// more than kHangSeconds saves the input to the crash folder and ends the run with exit 1.
#include "driver.h"

#include <signal.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace cc::fuzz {
namespace {

constexpr unsigned kHangSeconds = 20;
constexpr size_t kMaxInput = 1 << 20;
constexpr size_t kMaxPool = 4096;

std::vector<std::string> gExtraSeeds;
std::string gOutcome;
bool gOutcomeSet = false;

// What the signal handlers need, ready before anything runs.
const std::string* gCurrent = nullptr;
bool gSave = false;  // replays name their file; fuzzing saves the input there
char gCrashPath[4096] = "";
char gProgram[256] = "fuzz";

void SaveCurrentAndDie(const char* what) {
  if (gSave && gCurrent && gCrashPath[0]) {
    const int fd = open(gCrashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      (void)!write(fd, gCurrent->data(), gCurrent->size());
      close(fd);
    }
  }
  const char* parts[] = {gProgram, ": ", what, gCrashPath[0] ? "; the input: " : "", gCrashPath, "\n"};
  for (const char* p : parts) (void)!write(2, p, strlen(p));
  _exit(1);
}

void OnSignal(int signal) {
  SaveCurrentAndDie(signal == SIGALRM ? "an input ran too long (a hang)" : strsignal(signal));
}

#if defined(__SANITIZE_ADDRESS__)
void OnSanitizerDeath() { SaveCurrentAndDie("the sanitizer stopped the run"); }
#endif

void InstallHandlers() {
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGALRM}) signal(s, OnSignal);
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(OnSanitizerDeath);
#endif
}

bool ReadFile(const std::filesystem::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

// Every regular file named, or found under a named folder, in name order.
std::vector<std::filesystem::path> Files(const std::vector<std::string>& names) {
  std::vector<std::filesystem::path> out;
  for (const std::string& name : names) {
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) {
      std::vector<std::filesystem::path> found;
      for (auto& e : std::filesystem::recursive_directory_iterator(name, ec))
        if (e.is_regular_file()) found.push_back(e.path());
      std::sort(found.begin(), found.end());
      out.insert(out.end(), found.begin(), found.end());
    } else if (std::filesystem::is_regular_file(name, ec)) {
      out.emplace_back(name);
    }
  }
  return out;
}

int RunOne(const std::string& input) {
  gCurrent = &input;
  gOutcomeSet = false;
  alarm(kHangSeconds);
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  alarm(0);
  gCurrent = nullptr;
  return 0;
}

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : rng_(seed) {}

  void Learn(const std::string& seed) {
    // The texts of a JSON seed: "key", "ComponentType", "prefabs/Car.json", "#ref".
    for (size_t i = seed.find('"'); i != std::string::npos && words_.size() < 20000;) {
      size_t end = seed.find('"', i + 1);
      if (end == std::string::npos || end - i > 80) break;
      words_.insert(seed.substr(i, end - i + 1));
      i = seed.find('"', end + 1);
    }
  }
  void Freeze() { wordList_.assign(words_.begin(), words_.end()); }

  std::string Mutate(std::string s, const std::vector<std::string>& pool) {
    const int steps = 1 + static_cast<int>(Below(4));
    for (int i = 0; i < steps; ++i) MutateOnce(s, pool);
    if (s.size() > kMaxInput) s.resize(kMaxInput);
    return s;
  }

  size_t Below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

 private:
  void MutateOnce(std::string& s, const std::vector<std::string>& pool) {
    static const char* const kNumbers[] = {
        "0", "-0", "1", "-1", "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295",
        "4294967296", "4294967304", "9223372036854775807", "18446744073709551616", "1e999", "-1e999",
        "1e300", "-1e39", "3.5e38", "1e-400", "0.5", "NaN", "Infinity", "0x10", "1e309", "-0.0", "00"};
    static const char* const kTokens[] = {"{", "}", "[", "]", ",", ":", "\"", "null", "true", "false",
                                          "\\u0000", "\\", "\n", "#", "/", "..", "\"#\"", "\"\""};
    const size_t n = s.size();
    switch (Below(11)) {
      case 0:  // flip a bit
        if (n) s[Below(n)] ^= static_cast<char>(1u << Below(8));
        break;
      case 1:  // any byte
        if (n) s[Below(n)] = static_cast<char>(Below(256));
        break;
      case 2:  // a token in
        s.insert(Below(n + 1), kTokens[Below(std::size(kTokens))]);
        break;
      case 3: {  // cut a range
        if (!n) break;
        size_t at = Below(n), len = 1 + Below(std::min<size_t>(n - at, 64));
        s.erase(at, len);
        break;
      }
      case 4: {  // copy a range elsewhere
        if (!n) break;
        size_t at = Below(n), len = 1 + Below(std::min<size_t>(n - at, 256));
        s.insert(Below(n + 1), s.substr(at, len));
        break;
      }
      case 5: {  // splice with another input
        if (pool.empty()) break;
        const std::string& other = pool[Below(pool.size())];
        s = s.substr(0, Below(n + 1)) + other.substr(Below(other.size() + 1));
        break;
      }
      case 6:
      case 7: {  // a number at or past a limit, in place of a number
        size_t at = FindFrom(s, Below(n + 1), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
        if (at == std::string::npos) break;
        size_t end = at;
        while (end < s.size() && std::strchr("0123456789.eE+-", s[end])) ++end;
        s.replace(at, end - at, kNumbers[Below(std::size(kNumbers))]);
        break;
      }
      case 8:
      case 9: {  // a text seen in the seeds, in place of a text
        if (wordList_.empty()) break;
        size_t at = FindFrom(s, Below(n + 1), [](char c) { return c == '"'; });
        if (at == std::string::npos) break;
        size_t end = s.find('"', at + 1);
        if (end == std::string::npos) break;
        s.replace(at, end - at + 1, wordList_[Below(wordList_.size())]);
        break;
      }
      case 10: {  // wrap a range in brackets
        size_t at = Below(n + 1), len = Below(std::min<size_t>(n - at, 128) + 1);
        const bool list = Below(2) == 0;
        s.insert(at + len, list ? "]" : "}");
        s.insert(at, list ? "[" : "{\"a\":");
        break;
      }
    }
  }

  template <class Pred>
  static size_t FindFrom(const std::string& s, size_t from, Pred pred) {
    for (size_t i = 0; i < s.size(); ++i) {
      size_t j = (from + i) % s.size();
      if (pred(s[j])) return j;
    }
    return std::string::npos;
  }

  std::mt19937_64 rng_;
  std::set<std::string> words_;
  std::vector<std::string> wordList_;
};

int Usage() {
  std::fprintf(stderr,
               "usage: %s --replay FILE|DIR...\n"
               "       %s --seconds N [--crashes DIR] [--rng N] SEED_FILE|DIR...\n",
               gProgram, gProgram);
  return 2;
}

}  // namespace

void FuzzOutcome(std::string_view outcome) {
  // Only the words outside quotes, and not too many: the names, numbers, texts and echoed
  // JSON that differ from input to input go, and what is left says which check was reached.
  gOutcome.clear();
  bool quoted = false;
  for (char c : outcome) {
    if (c == '"') quoted = !quoted;
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' || c == ':' || c == '.';
    if (!quoted && word && gOutcome.size() < 120) gOutcome += c;
  }
  gOutcomeSet = true;
}

void AddSeed(std::string seed) { gExtraSeeds.push_back(std::move(seed)); }

}  // namespace cc::fuzz

// Targets that need no set-up leave this out.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int*, char***) { return 0; }

int main(int argc, char** argv) {
  using namespace cc::fuzz;
  std::snprintf(gProgram, sizeof gProgram, "%s", std::filesystem::path(argv[0]).filename().c_str());
  LLVMFuzzerInitialize(&argc, &argv);
  bool replay = false;
  double seconds = -1;
  uint64_t rngSeed = static_cast<uint64_t>(getpid()) * 2654435761u ^
                     static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::filesystem::path crashes = ".";
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--replay") {
      replay = true;
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (a == "--crashes" && i + 1 < argc) {
      crashes = argv[++i];
    } else if (a == "--rng" && i + 1 < argc) {
      rngSeed = std::strtoull(argv[++i], nullptr, 10);
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      names.push_back(a);
    }
  }
  InstallHandlers();
  const std::vector<std::filesystem::path> files = Files(names);

  if (replay) {
    int count = 0;
    for (const auto& file : files) {
      std::string input;
      if (!ReadFile(file, input)) continue;
      std::snprintf(gCrashPath, sizeof gCrashPath, "%s", file.c_str());
      RunOne(input);
      ++count;
    }
    std::printf("%s: %d inputs replayed, none crashed\n", gProgram, count);
    return 0;
  }
  if (seconds <= 0) return Usage();

  std::vector<std::string> pool;
  Mutator mutator(rngSeed);
  for (const auto& file : files) {
    std::string input;
    if (ReadFile(file, input) && input.size() <= kMaxInput) pool.push_back(std::move(input));
  }
  for (auto& seed : gExtraSeeds) pool.push_back(seed);
  if (pool.empty()) pool.emplace_back();
  for (const auto& seed : pool) mutator.Learn(seed);
  mutator.Freeze();

  std::error_code ec;
  std::filesystem::create_directories(crashes, ec);
  gSave = true;
  std::set<std::string> outcomes;
  const size_t seeds = pool.size();
  for (const auto& seed : std::vector<std::string>(pool)) {  // the seeds themselves first
    std::snprintf(gCrashPath, sizeof gCrashPath, "%s/%s-seed-crash", crashes.c_str(), gProgram);
    RunOne(seed);
    if (gOutcomeSet) outcomes.insert(gOutcome);
  }
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  uint64_t executions = 0;
  std::snprintf(gCrashPath, sizeof gCrashPath, "%s/%s-crash-%d", crashes.c_str(), gProgram, getpid());
  double nextReport = 60;
  while (true) {
    if ((executions & 63) == 0 && elapsed() >= seconds) break;
    std::string input = mutator.Mutate(pool[mutator.Below(pool.size())], pool);
    RunOne(input);
    ++executions;
    if (gOutcomeSet && outcomes.insert(gOutcome).second) {
      if (pool.size() < kMaxPool)
        pool.push_back(std::move(input));
      else
        pool[seeds + mutator.Below(kMaxPool - seeds)] = std::move(input);
    }
    if ((executions & 1023) == 0 && elapsed() >= nextReport) {
      std::printf("%s: %llu executions, %zu outcomes, pool %zu\n", gProgram,
                  static_cast<unsigned long long>(executions), outcomes.size(), pool.size());
      std::fflush(stdout);
      nextReport += 60;
    }
  }
  std::printf("%s: %llu executions in %.0f s, %zu outcomes, %zu seeds, 0 crashes\n", gProgram,
              static_cast<unsigned long long>(executions), elapsed(), outcomes.size(), seeds);
  return 0;
}
