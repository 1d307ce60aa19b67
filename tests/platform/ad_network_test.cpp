/*
 * Drives a simulated ad network through loading, showing, clicking, closing and resetting, and
 * compares the events it raises with exact expected lists. Most tests share a fixture whose
 * network runs on a manual clock: a test queues work such as a load or a show, moves the clock,
 * waits for the network's worker thread to go idle, then reads what a recorder collected. Handlers
 * run on that worker while the assertions run on the test thread, so the recorder locks its data
 * and notes which thread called it. One test uses the real clock and waits on promises instead,
 * and the last one checks the settings reader and the shipped settings file.
 */
#include "engine/platform/ad_network.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/platform/ads.h"
#include "log_capture.h"

namespace cc {
namespace {

// Writes down each event as it arrives and whether it came on the network's worker.
class Recorder {
 public:
  // The worker's id is read once, here, so events are judged against the thread the network had at
  // this moment. The first test makes a fresh recorder after each Reconfigure.
  explicit Recorder(const SimulatedAdNetwork& network) : worker_(network.WorkerThreadId()) {}

  // The returned handler keeps a bare pointer to this recorder, so the recorder has to outlive the
  // last event that can reach it.
  std::function<void()> Note(std::string what) {
    return [this, what] { Add(what); };
  }
  std::function<void(const std::string&)> NoteMessage(std::string what) {
    return [this, what](const std::string& message) { Add(what + ": " + message); };
  }
  void Add(const std::string& what) {
    std::lock_guard lock(mutex_);
    events_.push_back(what);
    // The flag is never cleared: a single event on another thread makes AllOnWorker false for the
    // rest of the recorder's life.
    if (std::this_thread::get_id() != worker_) offWorker_ = true;
  }
  std::vector<std::string> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool AllOnWorker() const {
    std::lock_guard lock(mutex_);
    return !offWorker_;
  }

  // A template because interstitials and banners have the same five events without the tests
  // needing a common base. The rewarded video test subscribes by hand, since it also follows the
  // started and rewarded events.
  template <class Ad>
  void Watch(Ad& ad) {
    ad.OnAdLoaded.Subscribe(Note("loaded"));
    ad.OnAdFailedToLoad.Subscribe(NoteMessage("failed"));
    ad.OnAdOpening.Subscribe(Note("opening"));
    ad.OnAdClosed.Subscribe(Note("closed"));
    ad.OnAdLeavingApplication.Subscribe(Note("leaving"));
  }

 private:
  std::thread::id worker_;
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  bool offWorker_ = false;
};

// A network on the manual clock, moved on by the test.
class AdNetworkTest : public ::testing::Test {
 protected:
  AdNetworkTest() : network(Settings()), recorder(network) { network.UseManualClock(0); }

  static AdNetworkSettings Settings() {
    AdNetworkSettings s;
    s.loadLatency = 0.5;
    s.showDuration = 4;
    s.failureMessage = "No ad to show";
    return s;
  }
  // The clock is set to 0 after the reset, so times in a test count from the start of the new run.
  void Reconfigure(AdNetworkSettings s) {
    network.Reset(std::move(s));
    network.UseManualClock(0);
  }
  // Takes an absolute time in seconds, not a step. Waiting for idle lets the worker deliver what
  // is due before the test looks; without it the assertions would race the worker. Calling it
  // again with the current time just flushes events that a show or click has queued.
  void RunUntil(double t) {
    network.SetClockTime(t);
    network.WaitIdle();
  }
  AdRequest Request() const { return AdRequest::Builder().Build(); }

  // Must stay declared before the recorder: members are built in this order, and the recorder asks
  // the network for its worker's id.
  SimulatedAdNetwork network;
  Recorder recorder;
};

TEST_F(AdNetworkTest, LoadAnswersAfterTheLatencyOnTheWorkerThread) {
  struct Case {
    double fillRate;
    std::string unit;  // "test" means the network's test interstitial id
    std::vector<std::string> expected;
  };
  // The third row shows that the test unit fills even at a fill rate of 0, and the fourth that an
  // empty unit id fails even at a rate of 1. That failure also waits out the latency, as the check
  // at 0.49 expects silence in all rows.
  const std::vector<Case> cases = {
      {1.0, "prod/interstitial", {"loaded"}},
      {0.0, "prod/interstitial", {"failed: No ad to show"}},
      {0.0, "test", {"loaded"}},
      {1.0, "", {"failed: Invalid ad unit id"}},
  };
  for (const Case& c : cases) {
    AdNetworkSettings s = Settings();
    s.fillRate = c.fillRate;
    Reconfigure(s);
    Recorder events(network);
    InterstitialAd ad(c.unit == "test" ? s.testInterstitialUnitId : c.unit, network);
    events.Watch(ad);
    ad.LoadAd(Request());
    RunUntil(0.49);
    EXPECT_TRUE(events.Events().empty()) << c.unit;
    EXPECT_FALSE(ad.IsLoaded());
    RunUntil(0.5);
    EXPECT_EQ(events.Events(), c.expected) << "fill " << c.fillRate << " unit " << c.unit;
    EXPECT_EQ(ad.IsLoaded(), c.expected[0] == "loaded");
    EXPECT_TRUE(events.AllOnWorker());
  }
}

TEST_F(AdNetworkTest, ShownInterstitialOpensStaysUpAndClosesOnce) {
  InterstitialAd ad("prod/interstitial", network);
  recorder.Watch(ad);
  EXPECT_FALSE(ad.Show());  // nothing loaded yet
  ad.LoadAd(Request());
  // The load was due at 0.5, but the show happens at 1, so its four seconds end at 5. That is why
  // the ad is still up at 4.9 and gone at 5.
  RunUntil(1);
  ASSERT_TRUE(ad.IsLoaded());

  ASSERT_TRUE(ad.Show());
  // Showing uses up the loaded ad at once, before the worker has reported the opening.
  EXPECT_FALSE(ad.IsLoaded());
  RunUntil(1);
  EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"loaded", "opening"}));
  AdScreen screen = network.Screen();
  ASSERT_TRUE(screen.fullScreen.has_value());
  EXPECT_EQ(screen.fullScreen->unitId, "prod/interstitial");
  EXPECT_DOUBLE_EQ(screen.fullScreen->secondsLeft, 4);

  RunUntil(4.9);
  EXPECT_TRUE(network.Screen().fullScreen.has_value());
  RunUntil(5);
  EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"loaded", "opening", "closed"}));
  EXPECT_FALSE(network.Screen().fullScreen.has_value());
  EXPECT_FALSE(ad.Show()) << "an ad is shown once per load";
  EXPECT_TRUE(recorder.AllOnWorker());
}

TEST_F(AdNetworkTest, OnlyOneFullScreenAdAtATimeAndClicksLeaveTheApplication) {
  // Has to exist before the refused show, whose log line is checked below.
  testing::LogCapture log;
  InterstitialAd first("prod/a", network), second("prod/b", network);
  recorder.Watch(first);
  first.LoadAd(Request());
  second.LoadAd(Request());
  RunUntil(0.5);
  ASSERT_TRUE(first.Show());
  EXPECT_FALSE(second.Show());
  EXPECT_TRUE(second.IsLoaded()) << "a refused show keeps the ad";
  EXPECT_TRUE(log.Contains("already on screen"));
  EXPECT_TRUE(network.ClickFullScreenAd());
  ASSERT_TRUE(network.CloseFullScreenAd());
  RunUntil(0.5);
  EXPECT_EQ(recorder.Events(),
            (std::vector<std::string>{"loaded", "opening", "leaving", "closed"}));
  // Shown at 0.5, the ad would have closed by itself at 4.5. Running to 10 passes that time, so a
  // leftover planned close would appear as a fifth event.
  RunUntil(10);
  EXPECT_EQ(recorder.Events().size(), 4u) << "the early close replaces the planned one";
  EXPECT_TRUE(second.Show());
}

TEST_F(AdNetworkTest, RewardedVideoIsOneObjectAndPaysOnlyWhenWatchedToTheEnd) {
  RewardBasedVideoAd& video = network.RewardedVideo();
  EXPECT_EQ(&video, &network.RewardedVideo());
  video.OnAdLoaded.Subscribe(recorder.Note("loaded"));
  video.OnAdFailedToLoad.Subscribe(recorder.NoteMessage("failed"));
  video.OnAdOpening.Subscribe(recorder.Note("opening"));
  video.OnAdStarted.Subscribe(recorder.Note("started"));
  video.OnAdRewarded.Subscribe([&](const Reward& r) {
    recorder.Add("rewarded " + r.type + " " + std::to_string(static_cast<int>(r.amount)));
  });
  video.OnAdClosed.Subscribe(recorder.Note("closed"));

  video.LoadAd(Request(), "prod/rewarded");
  RunUntil(0.5);
  ASSERT_TRUE(video.IsLoaded());
  ASSERT_TRUE(video.Show());
  EXPECT_EQ(network.Screen().fullScreen->format, AdFormat::RewardedVideo);
  // Shown at 0.5 for 4 seconds, the video ends at 4.5, and the reward comes before the close.
  RunUntil(4.5);
  EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"loaded", "opening", "started",
                                                         "rewarded coins 10", "closed"}));
  EXPECT_FALSE(video.IsLoaded()) << "no reload after a show";

  video.LoadAd(Request(), "prod/rewarded");
  // Loaded again at 4.5, the video is ready at 5. It is then closed at once, and running to 20
  // goes well past its natural end at 9 to prove that no late reward arrives.
  RunUntil(5);
  ASSERT_TRUE(video.Show());
  network.CloseFullScreenAd();
  RunUntil(20);
  const auto events = recorder.Events();
  // Skips the five events of the first, fully watched show.
  EXPECT_EQ(std::vector<std::string>(events.begin() + 5, events.end()),
            (std::vector<std::string>{"loaded", "opening", "started", "closed"}));
  EXPECT_TRUE(recorder.AllOnWorker());
}

TEST_F(AdNetworkTest, LoadedBannerShowsItselfUntilDestroyed) {
  auto banner = std::make_unique<BannerView>("prod/banner", AdSize::Banner, AdPosition::Top,
                                             network);
  recorder.Watch(*banner);
  banner->LoadAd(Request());
  EXPECT_TRUE(network.Screen().banners.empty()) << "not before it has loaded";
  RunUntil(0.5);
  AdScreen screen = network.Screen();
  ASSERT_EQ(screen.banners.size(), 1u);
  EXPECT_EQ(screen.banners[0].unitId, "prod/banner");
  EXPECT_EQ(screen.banners[0].size, (AdSize{320, 50}));
  EXPECT_EQ(screen.banners[0].position, AdPosition::Top);

  // A banner click brings opening, leaving and closed in one go, with no clock movement needed.
  EXPECT_TRUE(network.ClickBanner());
  RunUntil(0.5);
  EXPECT_EQ(recorder.Events(),
            (std::vector<std::string>{"loaded", "opening", "leaving", "closed"}));

  banner->Destroy();
  EXPECT_TRUE(banner->IsDestroyed());
  EXPECT_TRUE(network.Screen().banners.empty());
  EXPECT_FALSE(network.ClickBanner());

  // Dropping a banner whose load is in flight: the answer never comes.
  auto pending = std::make_unique<BannerView>("prod/banner", AdSize::Banner,
                                              AdPosition::Bottom, network);
  recorder.Watch(*pending);
  pending->LoadAd(Request());
  pending.reset();
  // The dropped load was asked for at 0.5 and would have answered at 1, so by 2 an answer would
  // have been recorded. The count stays at the first banner's four events.
  RunUntil(2);
  EXPECT_EQ(recorder.Events().size(), 4u);
  EXPECT_TRUE(network.Screen().banners.empty());
}

TEST_F(AdNetworkTest, SameSeedSameFillsDifferentSeedOtherFills) {
  // Plays 32 loads on a network of its own and writes one digit per load, 1 for filled and 0 for
  // not. With no latency a load is due at once, so waiting for idle is enough and the clock stays
  // at 0.
  auto outcomes = [](std::uint64_t seed) {
    AdNetworkSettings s;
    s.fillRate = 0.5;
    s.loadLatency = 0;
    s.seed = seed;
    SimulatedAdNetwork net(s);
    net.UseManualClock(0);
    std::string result;
    for (int i = 0; i < 32; ++i) {
      InterstitialAd ad("prod/x", net);
      ad.LoadAd(AdRequest::Builder().Build());
      net.WaitIdle();
      result += ad.IsLoaded() ? '1' : '0';
    }
    return result;
  };
  const std::string a = outcomes(7);
  EXPECT_EQ(a, outcomes(7));
  EXPECT_NE(a, outcomes(8));
  // Both digits must occur, or a network that ignored the fill rate could still pass the
  // comparison of equal seeds.
  EXPECT_NE(a.find('1'), std::string::npos);
  EXPECT_NE(a.find('0'), std::string::npos);
}

TEST_F(AdNetworkTest, UnsubscribedHandlersStayQuietAndHandlersMayUnsubscribeThemselves) {
  InterstitialAd ad("prod/x", network);
  int kept = 0, removed = 0, once = 0;
  ad.OnAdLoaded.Subscribe([&] { ++kept; });
  const AdSubscription gone = ad.OnAdLoaded.Subscribe([&] { ++removed; });
  // Declared before subscribing because the handler captures it by reference and reads the id only
  // when it runs, by which time the assignment is done.
  AdSubscription self = 0;
  self = ad.OnAdLoaded.Subscribe([&] {
    ++once;
    ad.OnAdLoaded.Unsubscribe(self);
  });
  EXPECT_TRUE(ad.OnAdLoaded.Unsubscribe(gone));
  EXPECT_FALSE(ad.OnAdLoaded.Unsubscribe(gone));
  for (int i = 0; i < 3; ++i) {
    ad.LoadAd(Request());
    // Each load starts where the last one answered: asked for at 0, 0.5 and 1, answered at 0.5, 1
    // and 1.5.
    RunUntil(0.5 * (i + 1));
  }
  EXPECT_EQ(kept, 3);
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(once, 1);
  // Only the first handler is left; the second was removed by the test and the third by itself
  // during the first load.
  EXPECT_EQ(ad.OnAdLoaded.Count(), 1u);
}

TEST_F(AdNetworkTest, ANewerLoadReplacesTheOneInFlight) {
  InterstitialAd ad("prod/x", network);
  recorder.Watch(ad);
  ad.LoadAd(Request());
  RunUntil(0.3);
  ad.LoadAd(Request());
  // The first load would have answered at 0.5. The second, asked for at 0.3, answers at 0.8, so
  // silence at 0.6 shows that the first was dropped and the latency began afresh.
  RunUntil(0.6);
  EXPECT_TRUE(recorder.Events().empty());
  RunUntil(0.8);
  EXPECT_EQ(recorder.Events(), std::vector<std::string>{"loaded"});
}

TEST_F(AdNetworkTest, InitialiseCompletesOnTheWorkerAndResetStartsOver) {
  std::thread::id completedOn;
  MobileAds::Initialize([&](const InitializationStatus& status) {
    EXPECT_TRUE(status.ready);
    completedOn = std::this_thread::get_id();
  }, network);
  EXPECT_FALSE(network.IsInitialized());
  RunUntil(0.1);
  EXPECT_TRUE(network.IsInitialized());
  EXPECT_EQ(completedOn, network.WorkerThreadId());

  InterstitialAd ad("prod/x", network);
  network.RewardedVideo().OnAdLoaded.Subscribe([] {});
  network.RewardedVideo().LoadAd(Request(), "prod/r");
  ad.LoadAd(Request());
  // Resets with two loads in flight. Running to 5 is far past their latency, so an answer that
  // survived the reset would leave an ad loaded.
  Reconfigure(Settings());
  RunUntil(5);
  EXPECT_FALSE(network.IsInitialized());
  EXPECT_EQ(network.RewardedVideo().OnAdLoaded.Count(), 0u);
  EXPECT_FALSE(network.RewardedVideo().IsLoaded());
  EXPECT_FALSE(ad.IsLoaded());
  EXPECT_TRUE(ad.IsDestroyed()) << "ads of the old run go quiet";
}

TEST(AdNetworkRealClock, EventsArriveOnTheirOwnOnTheRealClock) {
  AdNetworkSettings s;
  s.loadLatency = 0.02;
  s.showDuration = 0.02;
  SimulatedAdNetwork network(s);
  InterstitialAd ad("prod/x", network);
  std::promise<void> loaded, closed;
  ad.OnAdLoaded.Subscribe([&] { loaded.set_value(); });
  ad.OnAdClosed.Subscribe([&] { closed.set_value(); });
  ad.LoadAd(AdRequest::Builder().Build());
  // Returns once the worker has raised the event. The next line then relies on the ad already
  // counting as loaded when its handlers run, just as the last check relies on the screen being
  // cleared before the close is reported.
  loaded.get_future().wait();
  EXPECT_TRUE(ad.IsLoaded());
  ASSERT_TRUE(ad.Show());
  closed.get_future().wait();
  EXPECT_FALSE(network.Screen().fullScreen.has_value());
}

}  // namespace
}  // namespace cc

namespace cc {
namespace {

// Interstitials are paced like a real network paces them: none within the gap after the
// last one, at most the cap in the window; a loaded ad waits meanwhile (it reads as not
// loaded and will not show) and the player's own rewarded video is never held back.
TEST_F(AdNetworkTest, InterstitialsArePacedByTheGapAndTheCapAndRewardedVideosAreNot) {
  AdNetworkSettings s = Settings();
  s.interstitialMinGap = 60;
  s.interstitialCap = 2;
  s.interstitialCapWindow = 300;
  Reconfigure(s);
  InterstitialAd ad("prod/interstitial", network);
  double now = 0;
  // Loads at t and moves one second on, past the half second of latency, so a show is tried at t +
  // 1. The times passed in must rise, as the clock is only moved forward here.
  auto loadAt = [&](double t) {
    RunUntil(t);
    ad.LoadAd(Request());
    RunUntil(t + 1);
    now = t + 1;
  };
  struct Step {
    double at;
    bool shows;
  };
  // Shows at 1; 30 s on the gap holds; at 62 the second goes up; at 200 two are in the
  // 300 s window; at 302 the first has left the window.
  const Step steps[] = {{0, true}, {29, false}, {61, true}, {199, false}, {301, true}};
  for (const Step& step : steps) {
    loadAt(step.at);
    SCOPED_TRACE(now);
    EXPECT_EQ(ad.IsLoaded(), step.shows);
    EXPECT_EQ(ad.Show(), step.shows);
    RunUntil(now + 5);  // closes after its show duration
  }

  RewardBasedVideoAd& video = network.RewardedVideo();
  video.LoadAd(Request(), "prod/rewarded");
  // It is now 309, 7 s after the last interstitial and with those of 62 and 302 both in the
  // window, so gap and cap would each hold back an interstitial.
  RunUntil(now + 7);
  EXPECT_TRUE(video.IsLoaded());
  EXPECT_TRUE(video.Show());
}

TEST(AdNetworkSettingsFile, TheShippedGameFillsBelowOneAndCapsInterstitials) {
  std::ifstream in(std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets" / "ad_network.json");
  std::stringstream text;
  text << in.rdbuf();
  AdNetworkSettings shipped;
  std::string error;
  ASSERT_TRUE(ReadAdNetworkSettings(text.str(), "ad_network.json", shipped, error)) << error;
  EXPECT_LT(shipped.fillRate, 1);
  EXPECT_FALSE(shipped.testUnitsAlwaysFill);
  EXPECT_GE(shipped.interstitialMinGap, 60);
  EXPECT_EQ(shipped.interstitialCap, 1);
  EXPECT_GE(shipped.interstitialCapWindow, 180);

  struct Case {
    const char* text;
    const char* error;
  };
  // Field names are case-sensitive, a number is not taken for a boolean, and each message starts
  // with the file name handed to the reader.
  const Case cases[] = {
      {R"({"fillRate": 1.5})", "x.json: \"fillRate\" must be a number from 0 to 1"},
      {R"({"fillrate": 0.5})", "x.json: unknown field \"fillrate\""},
      {R"({"testUnitsAlwaysFill": 1})", "x.json: \"testUnitsAlwaysFill\" must be true or false"},
      {R"([1])", "x.json: the ad network settings must be a JSON object"},
  };
  for (const Case& c : cases) {
    AdNetworkSettings s;
    EXPECT_FALSE(ReadAdNetworkSettings(c.text, "x.json", s, error)) << c.text;
    EXPECT_EQ(error, c.error);
    // 1.0 is the default fill rate, so this also shows that the rejected 1.5 was not stored.
    EXPECT_EQ(s.fillRate, 1.0) << "a bad file changes nothing";
  }
}

}  // namespace
}  // namespace cc
