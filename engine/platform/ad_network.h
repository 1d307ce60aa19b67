#pragma once
// Our own ad network, standing in for a real one: every ad object of the SDK in ads.h is
// served from here. Loads fill or fail by a seeded draw against the fill rate, answer
// after the load latency, and a shown ad opens, stays up for the show duration and closes.
// Every event reaches its subscribers on the network's own worker thread, as a phone SDK's
// would, so the game's handlers are written for that from the start.
//
// The network runs on its own clock. Out of the box that is real time; a headless run
// switches to the manual clock, sets it from the engine every frame and waits for the
// events due, which keeps runs repeatable while the events still arrive on the worker.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/ad_event.h"

namespace cc {

class AdRequest;
class RewardBasedVideoAd;

enum class AdFormat { Banner, Interstitial, RewardedVideo };
const char* AdFormatName(AdFormat format);

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

struct AdSize {
  int width = 320;   // in screen points
  int height = 50;
  static const AdSize Banner;           // 320 x 50, the standard strip
  static const AdSize MediumRectangle;  // 300 x 250
  static const AdSize Leaderboard;      // 728 x 90
  bool operator==(const AdSize&) const = default;
};

struct Reward {
  std::string type;
  double amount = 0;
};

struct InitializationStatus {
  bool ready = true;
};

struct AdNetworkSettings {
  double fillRate = 1.0;       // share of loads that get an ad, 0..1 (test units: see below)
  double loadLatency = 0.5;    // seconds from a load to its loaded or failed event
  double initLatency = 0.1;    // seconds from initialise to its completion callback
  double showDuration = 5.0;   // seconds a full-screen ad stays up before it closes itself
  std::string failureMessage = "No fill";  // the failed-to-load message when a load misses
  std::string rewardType = "coins";        // what a finished rewarded video hands out
  double rewardAmount = 10;
  std::uint64_t seed = 1;      // seeds the fill draws; same seed, same calls, same outcome
  // Our network's published test ids. Loads of a test unit always fill when
  // testUnitsAlwaysFill is set, as a real network's test units do.
  std::string testAppId = "cc-test-app~0000000000";
  std::string testBannerUnitId = "cc-test-unit/banner-0001";
  std::string testInterstitialUnitId = "cc-test-unit/interstitial-0001";
  std::string testRewardedVideoUnitId = "cc-test-unit/rewarded-0001";
  bool testUnitsAlwaysFill = true;
  // Pacing of interstitials, as a real network paces them: none within interstitialMinGap
  // seconds of the one before, and at most interstitialCap in any interstitialCapWindow
  // seconds. While paced out a loaded interstitial reads as not loaded and a show is
  // refused. 0 turns each rule off. Rewarded videos, which the player asks for, are not paced.
  double interstitialMinGap = 0;
  int interstitialCap = 0;
  double interstitialCapWindow = 0;
};

// The settings of the shipped game: assets/ad_network.json, when there is one, over the
// given ones (each field it names replaces the same field). False with one line when the
// file cannot be read or holds an unknown field or a value of the wrong kind.
bool ReadAdNetworkSettings(const std::string& text, const std::string& source, AdNetworkSettings& settings,
                           std::string& error);

// What the ads put on screen right now, for the UI to draw (banner strips and the
// full-screen placeholder). A snapshot, safe to take from any thread.
struct AdScreen {
  struct Strip {
    std::string unitId;
    AdSize size;
    AdPosition position = AdPosition::Top;
    bool test = false;
  };
  struct FullScreen {
    std::string unitId;
    AdFormat format = AdFormat::Interstitial;
    double secondsLeft = 0;
    bool test = false;
  };
  std::vector<Strip> banners;
  std::optional<FullScreen> fullScreen;
};

namespace detail {

// The network's side of one ad object. The SDK object owns it jointly with the events in
// flight, so an event never reaches a freed object: a destroyed unit just stays quiet.
struct AdUnit {
  explicit AdUnit(AdFormat f) : format(f) {}
  const AdFormat format;
  AdSize size;
  AdPosition position = AdPosition::Top;

  // Guarded by the network's mutex.
  enum class Phase { Idle, Loading, Loaded, Showing, Destroyed };
  Phase phase = Phase::Idle;
  std::string unitId;
  std::uint64_t loadTicket = 0;  // only the newest load answers
  std::uint64_t showTicket = 0;
  bool onScreen = false;         // banners: a loaded banner shows itself

  AdEvent<> loaded;
  AdEvent<const std::string&> failedToLoad;
  AdEvent<> opening;
  AdEvent<> started;
  AdEvent<const Reward&> rewarded;
  AdEvent<> closed;
  AdEvent<> leavingApplication;
};

}  // namespace detail

class SimulatedAdNetwork {
 public:
  explicit SimulatedAdNetwork(AdNetworkSettings settings = {});
  ~SimulatedAdNetwork();
  SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
  SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

  // The network the SDK classes use unless told otherwise.
  static SimulatedAdNetwork& Default();

  // Starts over as a freshly launched application: events in flight are dropped, existing
  // ad objects go quiet, the rewarded video forgets its handlers, the draws restart.
  void Reset(AdNetworkSettings settings);
  AdNetworkSettings Settings() const;

  // ---- clock ----
  void UseManualClock(double startSeconds = 0);
  void UseRealClock();
  // Moves the manual clock forward (never back); events falling due go to the worker.
  void SetClockTime(double seconds);
  double Now() const;
  // Returns once every event due by now has been delivered. From the worker itself (a
  // handler) it returns at once.
  void WaitIdle();
  // Paced delivery: the worker hands out events only while someone waits in WaitIdle.
  // The headless engine pumps once at the start of every frame, so the events of a run
  // land at the same point of the same frame every time, still on the worker thread.
  void SetPacedDelivery(bool paced);
  std::thread::id WorkerThreadId() const;

  // ---- what the player sees and does ----
  AdScreen Screen() const;
  bool ClickBanner();        // opening, leaving the application, closed; false: no banner
  bool ClickFullScreenAd();  // leaving the application; false: nothing full screen
  bool CloseFullScreenAd();  // closes early: no reward; false: nothing full screen

  bool IsInitialized() const;
  RewardBasedVideoAd& RewardedVideo();

  // ---- the SDK classes' side ----
  void Initialize(std::function<void(const InitializationStatus&)> onComplete);
  void Register(const std::shared_ptr<detail::AdUnit>& unit);
  void Load(const std::shared_ptr<detail::AdUnit>& unit, const AdRequest& request,
            const std::string& unitId);
  bool IsLoaded(const detail::AdUnit& unit) const;
  bool Show(const std::shared_ptr<detail::AdUnit>& unit);
  void Destroy(const std::shared_ptr<detail::AdUnit>& unit);
  bool IsDestroyed(const detail::AdUnit& unit) const;

 private:
  struct Pending {
    double due;
    std::uint64_t order;
    std::function<void()> deliver;
  };

  double NowLocked() const;
  void Schedule(double due, std::function<void()> deliver);  // mutex held
  bool IsTestUnit(const std::string& unitId) const;          // mutex held
  bool PacedOut(const detail::AdUnit& unit) const;            // mutex held
  double Draw();                                              // mutex held
  void RegisterLocked(const std::shared_ptr<detail::AdUnit>& unit);
  void FinishShow(const std::shared_ptr<detail::AdUnit>& unit, std::uint64_t ticket,
                  bool reward);
  void WorkerLoop();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  AdNetworkSettings settings_;
  std::mt19937_64 random_;
  std::vector<Pending> queue_;  // a heap, soonest first
  std::uint64_t order_ = 0;
  bool delivering_ = false;
  bool paced_ = false;
  int pumping_ = 0;  // threads inside WaitIdle
  bool stop_ = false;
  bool initialized_ = false;
  bool manualClock_ = false;
  double manualNow_ = 0;
  std::chrono::steady_clock::time_point realStart_;
  std::vector<std::weak_ptr<detail::AdUnit>> units_;
  std::shared_ptr<detail::AdUnit> showing_;
  std::vector<double> interstitialShows_;  // when each interstitial of the run went up
  double showingUntil_ = 0;
  std::unique_ptr<RewardBasedVideoAd> rewarded_;
  std::thread worker_;
};

}  // namespace cc
