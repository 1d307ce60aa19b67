#pragma once
// Device services: what the game asks of the machine it runs on. The game decides things
// from these answers (ads only on devices with more than 1024 MB, extra interstitials on
// phones), so headless runs get a backend whose every answer is settable.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace cc {

enum class RuntimePlatform { Linux, Windows, MacOS, Android, IPhone };
const char* RuntimePlatformName(RuntimePlatform platform);

enum class NetworkReachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

// Why an address may not be opened, or nullopt when it may. Only http and https addresses
// with a host are opened; control characters, blanks and overlong texts are refused too.
std::optional<std::string> CheckOpenableAddress(const std::string& address);

// MemTotal of a /proc/meminfo text in MB (kB / 1024, rounded down); nullopt when the text
// has no readable MemTotal line.
std::optional<int> ParseMemTotalMB(const std::string& meminfo);

class DeviceServices {
 public:
  virtual ~DeviceServices() = default;

  virtual RuntimePlatform Platform() const = 0;
  // Free text naming the system and its version, e.g. "Linux 6.1.0-18-amd64".
  virtual std::string OperatingSystem() const = 0;
  virtual int SystemMemoryMB() const = 0;
  virtual NetworkReachability Reachability() const = 0;

  // Opens an http or https address in the browser. Anything else is refused with a log
  // line and nothing is started. True when the address was handed on.
  bool OpenAddress(const std::string& address);

  // Keeps the screen from dimming or sleeping while the game runs.
  void SetKeepScreenAwake(bool awake);
  bool KeepScreenAwake() const;

 protected:
  virtual bool Launch(const std::string& address) = 0;
  virtual void ApplyKeepScreenAwake(bool awake) { (void)awake; }

 private:
  mutable std::mutex mutex_;
  bool keepAwake_ = false;
};

// The machine itself: memory from /proc/meminfo, the system text from uname, reachability
// from the network interfaces, addresses handed to a launcher program (xdg-open by default)
// started with posix_spawnp and an argument vector, so no shell ever reads the address.
class DesktopDevice : public DeviceServices {
 public:
  explicit DesktopDevice(std::string launcher = "xdg-open");
  ~DesktopDevice() override;

  RuntimePlatform Platform() const override { return RuntimePlatform::Linux; }
  std::string OperatingSystem() const override;
  int SystemMemoryMB() const override;
  NetworkReachability Reachability() const override;

  // The windowed runner applies screen-awake through its window system.
  void SetScreenAwakeHandler(std::function<void(bool)> handler);

  // Blocks until every launcher started so far has exited; launchers hand the address to
  // the browser and quit, so this is quick. Returns their exit codes in start order.
  std::vector<int> WaitForLaunchers();

 protected:
  bool Launch(const std::string& address) override;
  void ApplyKeepScreenAwake(bool awake) override;

 private:
  void ReapFinished();

  std::string launcher_;
  std::mutex childMutex_;
  std::vector<pid_t> children_;
  std::vector<int> finishedCodes_;
  std::function<void(bool)> awakeHandler_;
};

// Answers what it is told and records what it was asked to open.
class HeadlessDevice : public DeviceServices {
 public:
  RuntimePlatform Platform() const override;
  std::string OperatingSystem() const override;
  int SystemMemoryMB() const override;
  NetworkReachability Reachability() const override;

  void SetPlatform(RuntimePlatform platform);
  void SetOperatingSystem(std::string text);
  void SetSystemMemoryMB(int megabytes);
  void SetReachability(NetworkReachability reachability);

  std::vector<std::string> OpenedAddresses() const;

 protected:
  bool Launch(const std::string& address) override;

 private:
  mutable std::mutex mutex_;
  RuntimePlatform platform_ = RuntimePlatform::Linux;
  std::string operatingSystem_ = "Linux 6.1";
  int memoryMB_ = 4096;
  NetworkReachability reachability_ = NetworkReachability::ViaLocalAreaNetwork;
  std::vector<std::string> opened_;
};

}  // namespace cc

namespace cc {

// Game code asks the device through these; the runner picks the backend once at start
// (DesktopDevice in the window, HeadlessDevice otherwise). Until then it is headless, so
// nothing a test does can start a browser.
class Device {
 public:
  static std::shared_ptr<DeviceServices> Services();
  static void Use(std::shared_ptr<DeviceServices> services);
  // Installs a fresh headless device and hands it back for the test to set up.
  static HeadlessDevice& UseHeadless();

  static RuntimePlatform Platform() { return Services()->Platform(); }
  // Phones and tablets: where the game asks for its extra interstitials.
  static bool IsMobile();
  static std::string OperatingSystem() { return Services()->OperatingSystem(); }
  static int SystemMemoryMB() { return Services()->SystemMemoryMB(); }
  static NetworkReachability Reachability() { return Services()->Reachability(); }
  static bool OpenAddress(const std::string& address) { return Services()->OpenAddress(address); }
  static void SetKeepScreenAwake(bool awake) { Services()->SetKeepScreenAwake(awake); }
  static bool KeepScreenAwake() { return Services()->KeepScreenAwake(); }
};

}  // namespace cc
