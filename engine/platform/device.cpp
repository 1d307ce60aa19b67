/*
 * Answers questions about the machine, opens web addresses and keeps the screen awake, through a
 * backend that can be swapped. Calls on Device go to the current DeviceServices: DesktopDevice
 * asks the system, HeadlessDevice returns stored settings. The base class checks an address and
 * stores the awake flag, then leaves the action to the backend's Launch or ApplyKeepScreenAwake.
 * DesktopDevice starts a launcher process for each address and keeps its process id until the exit
 * code has been collected.
 */
#include "engine/platform/device.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sstream>
#include <sys/utsname.h>
#include <sys/wait.h>

#include "engine/platform/platform_log.h"

// Passed to posix_spawnp so the launcher inherits this process's environment.
extern char** environ;

namespace cc {

const char* RuntimePlatformName(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::Linux: return "Linux";
    case RuntimePlatform::Windows: return "Windows";
    case RuntimePlatform::MacOS: return "MacOS";
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::IPhone: return "IPhone";
  }
  return "Unknown";
}

namespace {

// Long enough for any store or policy page; a longer text is not an address we wrote.
constexpr std::size_t kMaxAddressLength = 2048;

// Only the text is lowered, so the prefix must be given in lower case. Just A to Z are folded,
// which keeps the result independent of the locale.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> CheckOpenableAddress(const std::string& address) {
  if (address.empty()) return "the address is empty";
  if (address.size() > kMaxAddressLength) return "the address is longer than 2048 characters";
  // Read as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative and be
  // refused as control characters.
  for (unsigned char c : address) {
    if (c < 0x20 || c == 0x7f) return "the address holds a control character";
    if (c == ' ') return "the address holds a blank";
  }
  std::size_t hostStart = 0;
  if (StartsWithNoCase(address, "https://")) {
    hostStart = 8;
  } else if (StartsWithNoCase(address, "http://")) {
    hostStart = 7;
  } else {
    return "only http and https addresses are opened";
  }
  // The host ends at the first slash, question mark or hash. Without one hostEnd is npos, and
  // substr cuts the oversized count to the rest of the text. With three slashes after "https:"
  // both positions are 8, so the host is empty and refused.
  const std::size_t hostEnd = address.find_first_of("/?#", hostStart);
  const std::string host = address.substr(hostStart, hostEnd - hostStart);
  if (host.empty()) return "the address has no host";
  return std::nullopt;
}

// Takes the first line starting with "MemTotal:", whose label is the 9 characters cut off below.
// "MemTotal: 2097151 kB" gives 2047, since the division drops the remainder. A missing unit is
// read as kB, any other unit gives nullopt.
std::optional<int> ParseMemTotalMB(const std::string& meminfo) {
  std::istringstream in(meminfo);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("MemTotal:", 0) != 0) continue;
    std::istringstream fields(line.substr(9));
    long long kilobytes = -1;
    std::string unit;
    if (!(fields >> kilobytes) || kilobytes < 0) return std::nullopt;
    fields >> unit;
    if (!unit.empty() && unit != "kB") return std::nullopt;
    const long long mb = kilobytes / 1024;
    // Keeps the cast to int below from changing the value.
    if (mb > 0x7fffffff) return std::nullopt;
    return static_cast<int>(mb);
  }
  return std::nullopt;
}

// Both backends' Launch take the address as it comes, so this check has to stay in front of them.
bool DeviceServices::OpenAddress(const std::string& address) {
  if (auto why = CheckOpenableAddress(address)) {
    PlatformLog("Refused to open address \"" + address + "\": " + *why);
    return false;
  }
  return Launch(address);
}

void DeviceServices::SetKeepScreenAwake(bool awake) {
  {
    std::lock_guard lock(mutex_);
    keepAwake_ = awake;
  }
  // Called after the lock is released, because a backend or its handler may ask KeepScreenAwake(),
  // which takes the same mutex.
  ApplyKeepScreenAwake(awake);
}

bool DeviceServices::KeepScreenAwake() const {
  std::lock_guard lock(mutex_);
  return keepAwake_;
}

// ---- desktop ----

DesktopDevice::DesktopDevice(std::string launcher) : launcher_(std::move(launcher)) {}

// Collects only launchers that have already exited, so destruction does not wait for a running
// one.
DesktopDevice::~DesktopDevice() { ReapFinished(); }

std::string DesktopDevice::OperatingSystem() const {
  utsname name{};
  if (uname(&name) != 0) return "Linux";
  return std::string(name.sysname) + " " + name.release;
}

int DesktopDevice::SystemMemoryMB() const {
  std::ifstream file("/proc/meminfo");
  std::stringstream text;
  // If the file cannot be opened the text stays empty, the parse gives nullopt and the answer is
  // 0, which any minimum-memory test reads as too little.
  text << file.rdbuf();
  if (auto mb = ParseMemTotalMB(text.str())) return *mb;
  PlatformLog("Could not read the system memory size from /proc/meminfo");
  return 0;
}

NetworkReachability DesktopDevice::Reachability() const {
  // An interface that is up, running, not the loopback and holds an address means the
  // network can be reached; we never send anything to find out.
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  NetworkReachability result = NetworkReachability::NotReachable;
  for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    if (it->ifa_addr == nullptr) continue;
    const unsigned flags = it->ifa_flags;
    if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) {
      result = NetworkReachability::ViaLocalAreaNetwork;
      // Leaves the loop rather than the function, so the list is still freed below.
      break;
    }
  }
  freeifaddrs(list);
  return result;
}

void DesktopDevice::SetScreenAwakeHandler(std::function<void(bool)> handler) {
  awakeHandler_ = std::move(handler);
  // Tells the new handler the current state at once, so a request made before it was installed is
  // not lost.
  if (awakeHandler_) awakeHandler_(KeepScreenAwake());
}

void DesktopDevice::ApplyKeepScreenAwake(bool awake) {
  if (awakeHandler_) awakeHandler_(awake);
}

bool DesktopDevice::Launch(const std::string& address) {
  // Clears up launchers that have exited since the last call, so they do not pile up as zombie
  // processes.
  ReapFinished();
  // The address is one element of the argument vector: no shell, no word splitting.
  std::vector<char> program(launcher_.begin(), launcher_.end());
  program.push_back('\0');
  std::vector<char> argument(address.begin(), address.end());
  argument.push_back('\0');
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // Searches PATH for the launcher. The error number is the return value, not errno, which is why
  // the log line uses rc.
  const int rc = posix_spawnp(&pid, launcher_.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    PlatformLog("Could not start " + launcher_ + " to open \"" + address +
                "\": " + std::strerror(rc));
    return false;
  }
  std::lock_guard lock(childMutex_);
  children_.push_back(pid);
  // Means the launcher was started, not that it managed to open the page.
  return true;
}

void DesktopDevice::ReapFinished() {
  std::lock_guard lock(childMutex_);
  for (auto it = children_.begin(); it != children_.end();) {
    int status = 0;
    const pid_t done = waitpid(*it, &status, WNOHANG);
    // With WNOHANG, 0 means still running, so the child stays listed for a later pass.
    if (done == 0) {
      ++it;
      continue;
    }
    // A launcher killed by a signal, or one that waitpid cannot report on, is recorded as -1.
    finishedCodes_.push_back(done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    it = children_.erase(it);
  }
}

std::vector<int> DesktopDevice::WaitForLaunchers() {
  // Held through the whole wait, so a Launch on another thread blocks until the launchers have
  // exited.
  std::lock_guard lock(childMutex_);
  for (pid_t pid : children_) {
    int status = 0;
    pid_t done;
    // A signal can interrupt the blocking wait; without the retry that launcher would be recorded
    // as -1 and never collected.
    do {
      done = waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    finishedCodes_.push_back(done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  children_.clear();
  std::vector<int> codes;
  // Leaves finishedCodes_ empty, so each exit code is returned by one call only.
  codes.swap(finishedCodes_);
  return codes;
}

// ---- headless ----

RuntimePlatform HeadlessDevice::Platform() const {
  std::lock_guard lock(mutex_);
  return platform_;
}
std::string HeadlessDevice::OperatingSystem() const {
  std::lock_guard lock(mutex_);
  return operatingSystem_;
}
int HeadlessDevice::SystemMemoryMB() const {
  std::lock_guard lock(mutex_);
  return memoryMB_;
}
NetworkReachability HeadlessDevice::Reachability() const {
  std::lock_guard lock(mutex_);
  return reachability_;
}
void HeadlessDevice::SetPlatform(RuntimePlatform platform) {
  std::lock_guard lock(mutex_);
  platform_ = platform;
}
void HeadlessDevice::SetOperatingSystem(std::string text) {
  std::lock_guard lock(mutex_);
  operatingSystem_ = std::move(text);
}
void HeadlessDevice::SetSystemMemoryMB(int megabytes) {
  std::lock_guard lock(mutex_);
  memoryMB_ = megabytes;
}
void HeadlessDevice::SetReachability(NetworkReachability reachability) {
  std::lock_guard lock(mutex_);
  reachability_ = reachability;
}
std::vector<std::string> HeadlessDevice::OpenedAddresses() const {
  std::lock_guard lock(mutex_);
  return opened_;
}
// Reached through OpenAddress, so the list holds just the addresses that passed the check.
bool HeadlessDevice::Launch(const std::string& address) {
  std::lock_guard lock(mutex_);
  opened_.push_back(address);
  return true;
}

}  // namespace cc

namespace cc {
namespace {

std::mutex& DeviceMutex() {
  static std::mutex m;
  return m;
}

// Callers hold DeviceMutex while they use the returned reference.
std::shared_ptr<DeviceServices>& CurrentDevice() {
  static std::shared_ptr<DeviceServices> device = std::make_shared<HeadlessDevice>();
  return device;
}

}  // namespace

// Returns a shared copy, so a device in use on one thread outlives a Use() on another that
// replaces it.
std::shared_ptr<DeviceServices> Device::Services() {
  std::lock_guard lock(DeviceMutex());
  return CurrentDevice();
}

void Device::Use(std::shared_ptr<DeviceServices> services) {
  // Null falls back to a headless device, so Services() never returns null and the forwarding
  // calls need no check.
  if (!services) services = std::make_shared<HeadlessDevice>();
  std::lock_guard lock(DeviceMutex());
  CurrentDevice() = std::move(services);
}

HeadlessDevice& Device::UseHeadless() {
  auto device = std::make_shared<HeadlessDevice>();
  // Taken before the move empties the pointer. The reference stays good while this device is
  // installed; a later Use() may destroy it.
  HeadlessDevice& ref = *device;
  Use(std::move(device));
  return ref;
}

bool Device::IsMobile() {
  // Asked once, so both comparisons judge the same answer even if the device is swapped in
  // between.
  const RuntimePlatform p = Platform();
  return p == RuntimePlatform::Android || p == RuntimePlatform::IPhone;
}

}  // namespace cc
