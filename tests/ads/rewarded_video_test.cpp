// The rewarded video: one video requested 2 s after start, shown from a button, with its
// exact log lines; nothing is granted; each event is written once however often the
// component has started.
#include "ads/rewarded_video.h"
#include "ads_run.h"
#include "engine/core/prefs.h"

namespace cc::test {
namespace {

class RewardedVideoTest : public AdsRun {
 protected:
  RewardedVideo& AddVideo() {
    return *engine->CreateObject("RewardedVideo")->AddComponent<RewardedVideo>();
  }
};

struct ShowCase {
  const char* name;
  int memoryMB;
  bool manager;    // an ads manager runs (it holds the unit id)
  float showAt;    // game seconds after start
  std::vector<std::string> lines;  // the video's lines, in order
  bool onScreen;
};
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class RewardedVideoShowTest : public RewardedVideoTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(RewardedVideoShowTest, ShowRequest) {
  const ShowCase& c = GetParam();
  Boot(c.memoryMB);
  if (c.manager) AddManager();
  RewardedVideo& video = AddVideo();
  Step(c.showAt);
  video.ShowRewardedVideo();
  Frame();
  std::vector<std::string> lines;
  for (const std::string& line : log.Lines()) {
    if (line.starts_with("RewardedVideo") || line.starts_with("HandleRewardBasedVideo")) lines.push_back(line);
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(network().Screen().fullScreen.has_value(), c.onScreen);
}

INSTANTIATE_TEST_SUITE_P(
    Show, RewardedVideoShowTest,
    ::testing::Values(
        // Before the request at 2 s there is nothing to show.
        ShowCase{"BeforeTheRequest", 4096, true, 1.5f, {"RewardedVideoIsNotCalling"}, false},
        ShowCase{"Loaded",
                 4096,
                 true,
                 3.0f,
                 {"HandleRewardBasedVideoLoaded event received", "RewardedVideoIsCalling",
                  "HandleRewardBasedVideoOpened event received", "HandleRewardBasedVideoStarted event received"},
                 true},
        // Without the manager there is no unit id, so no video is asked for.
        ShowCase{"NoManager", 4096, false, 3.0f, {"RewardedVideoIsNotCalling"}, false},
        // A small device asks for nothing and its button does nothing at all.
        ShowCase{"SmallDevice", 1024, true, 3.0f, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RewardedVideoTest, WatchingGrantsNothingAndNothingReloads) {
  Boot();
  AddManager();
  PlayerPrefs::SetInt("CashReward", 500);
  RewardedVideo& video = AddVideo();
  Step(3.0f);
  video.ShowRewardedVideo();
  Step(6.0f);  // the network plays it to the end and hands out its reward
  EXPECT_EQ(log.Count("HandleRewardBasedVideoClosed event received"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("CashReward"), 500);
  EXPECT_FALSE(network().Screen().fullScreen.has_value());

  log.Clear();
  Step(5.0f);
  video.ShowRewardedVideo();
  Frame();
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"RewardedVideoIsNotCalling"});
}

TEST_F(RewardedVideoTest, FailureIsLoggedWithTheNetworksMessageAndTestModeKeepsTheId) {
  Boot();
  AddManager([](AdsManager& a) {
    a.TestMode = true;      // swaps banner and slot units only
    a.RewardedVideoId = "";  // the network refuses a load without a unit
  });
  AddVideo();
  Step(3.0f);
  EXPECT_EQ(log.Count("HandleRewardBasedVideoFailedToLoad event received with message: Invalid ad unit id"), 1);
  EXPECT_EQ(log.Count("HandleRewardBasedVideoLoaded event received"), 0);
}

TEST_F(RewardedVideoTest, LeavingTheApplicationIsLogged) {
  Boot();
  AddManager();
  RewardedVideo& video = AddVideo();
  Step(3.0f);
  video.ShowRewardedVideo();
  ASSERT_TRUE(network().ClickFullScreenAd());
  Frame();
  EXPECT_EQ(log.Count("HandleRewardBasedVideoLeftApplication event received"), 1);
}

TEST_F(RewardedVideoTest, EachEventIsWrittenOnceHoweverOftenTheComponentStarted) {
  Boot();
  AddManager();
  RewardBasedVideoAd& shared = RewardBasedVideoAd::Instance();
  for (int start = 1; start <= 3; ++start) {
    RewardedVideo& video = AddVideo();
    Step(3.0f);
    EXPECT_EQ(shared.OnAdLoaded.Count(), 1u) << "start " << start;
    EXPECT_EQ(log.Count("HandleRewardBasedVideoLoaded event received"), 1) << "start " << start;
    video.RequestRewardBasedVideo();  // asking again adds no second set
    Step(1.0f);
    EXPECT_EQ(shared.OnAdLoaded.Count(), 1u);
    EXPECT_EQ(log.Count("HandleRewardBasedVideoLoaded event received"), 2) << "start " << start;
    log.Clear();
    Destroy(&video.gameObject());  // the scene goes, and with it this set of handlers
    Frame();
    EXPECT_EQ(shared.OnAdLoaded.Count(), 0u);
  }
}

}  // namespace
}  // namespace cc::test
