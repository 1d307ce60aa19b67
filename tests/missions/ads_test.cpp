// The city with the ads manager around: the banner at start, an interstitial on pause, and on
// phones and tablets one more when a mission ends.
#include "ads/ads_manager.h"
#include "engine/platform/ad_network.h"
#include "engine/platform/device.h"
#include "missions/city_fixture.h"
#include "missions/game_manager.h"
#include "missions/ui_manager.h"

namespace cc::test {
namespace {

class CityWithAds : public City, public ::testing::WithParamInterface<RuntimePlatform> {
 protected:
  void SetUp() override {
    City::SetUp();
    Device::UseHeadless().SetPlatform(GetParam());
    SimulatedAdNetwork::Default().Reset(AdNetworkSettings{});
    ads = engine.CreateObject("AdsManager")->AddComponent<AdsManager>();
    Run(10);  // the manager asks for its slots one after the other
    ASSERT_TRUE(ads->InterstitialAvailable(1));
  }
  bool FullScreenAd() const { return SimulatedAdNetwork::Default().Screen().fullScreen.has_value(); }

  AdsManager* ads = nullptr;
};

TEST_P(CityWithAds, BannerAtStartInterstitialOnPauseAndOnPhonesAtTheMissionEnd) {
  const bool phone = GetParam() != RuntimePlatform::Linux;
  BuildInFreeRoam();
  Run(1);  // the banner's load
  EXPECT_EQ(SimulatedAdNetwork::Default().Screen().banners.size(), 1u);
  StartMission(3);
  EXPECT_FALSE(FullScreenAd()) << "a call and a mission start ask for nothing";
  FinishAllObjectives();
  Run(2.1f);
  ASSERT_TRUE(winScreen->activeSelf());
  EXPECT_EQ(FullScreenAd(), phone);
  ui->OnResume();
  engine.RunRealSeconds(12);  // whatever was up closes and the slots load again
  ASSERT_FALSE(FullScreenAd());
  ui->OnPause();
  engine.RunRealSeconds(0.5f);
  EXPECT_TRUE(FullScreenAd());
}

INSTANTIATE_TEST_SUITE_P(Platforms, CityWithAds,
                         ::testing::Values(RuntimePlatform::Linux, RuntimePlatform::Android, RuntimePlatform::IPhone));

}  // namespace
}  // namespace cc::test
