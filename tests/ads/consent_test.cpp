// The opening scene as shipped (its file under assets/scenes), played over several starts
// on one data folder: the consent dialog, its buttons and links, the OS test hook, and the
// demo buttons around the ads manager.
#include <fstream>
#include <sstream>

#include "ads/consent_script.h"
#include "ads/demo_calls.h"
#include "ads/tst_ads.h"
#include "ads_run.h"
#include "engine/core/prefs.h"
#include "engine/platform/analytics.h"
#include "engine/ui/button.h"
#include "support/temp_dir.h"

namespace cc::test {
namespace {

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The real opening scene at build index 0; index 1 is a stand-in menu carrying the demo
// buttons, so the test needs no other screen's components.
class ConsentRun : public AdsRun {
 protected:
  ConsentRun() {
    dir.Write("assets/scenes/consent.json",
              ReadFile(std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets/scenes/consent.json"));
    dir.Write("assets/scenes/menu.json",
              R"({"objects": [{"name": "Demo", "components": [{"type": "DemoCalls"}]}]})");
    dir.Write("assets/build.json", R"({"scenes": [
      {"name": "Consent", "file": "scenes/consent.json"},
      {"name": "MainSelection", "file": "scenes/menu.json"}]})");
  }

  // A start of the game: a new engine on the same saved data, opening at build index 0.
  void StartGame(const std::string& os = "Linux 6.1") {
    EngineOptions options;
    options.dataDir = dir.path() / "data";
    options.assetsDir = dir.path() / "assets";
    Boot(4096, {}, options);
    device->SetOperatingSystem(os);
    std::string error;
    ASSERT_TRUE(engine->ReadBuildList("build.json", error)) << error;
    ASSERT_TRUE(engine->LoadSceneNow(engine->buildList().front(), error)) << error;
    Frame();
  }

  GameObject* DialogObject() { return GameObject::Find("Consent/Dialog"); }
  bool DialogShown() {
    GameObject* dialog = DialogObject();
    return dialog && dialog->activeInHierarchy();
  }
  bool Press(const std::string& path) {
    GameObject* object = GameObject::Find(path);
    Button* button = object ? object->GetComponent<Button>() : nullptr;
    return button && button->Press();
  }
  std::string Scene() { return engine->activeScene().name; }

  TempDir dir;
};

enum class Answer { Accept, Decline };

struct StartsCase {
  const char* name;
  std::vector<Answer> answers;  // one per start that shows the dialog
  std::vector<bool> shown;      // whether each start shows the dialog
  std::vector<int> isFirstTime;  // "IsFirstTime" after each start
};
void PrintTo(const StartsCase& c, std::ostream* os) { *os << c.name; }

class ConsentStartsTest : public ConsentRun, public ::testing::WithParamInterface<StartsCase> {};

TEST_P(ConsentStartsTest, DialogUntilAcceptedOnce) {
  const StartsCase& c = GetParam();
  std::size_t answer = 0;
  for (std::size_t start = 0; start < c.shown.size(); ++start) {
    SCOPED_TRACE("start " + std::to_string(start + 1));
    StartGame();
    EXPECT_TRUE(Analytics::Client().IsInitialized());
    if (c.shown[start]) {
      ASSERT_TRUE(DialogShown());
      Step(1.0f);
      EXPECT_EQ(Scene(), "Consent");  // the dialog waits for the player
      ASSERT_LT(answer, c.answers.size());
      ASSERT_TRUE(Press(c.answers[answer++] == Answer::Accept ? "Consent/Dialog/Accept" : "Consent/Dialog/Decline"));
      EXPECT_FALSE(DialogShown());
    } else {
      EXPECT_FALSE(DialogShown());
    }
    Frame();
    EXPECT_EQ(Scene(), "MainSelection");
    EXPECT_EQ(PlayerPrefs::GetInt("IsFirstTime"), c.isFirstTime[start]);
    // The manager of the opening scene came along.
    ASSERT_NE(AdsManager::Instance, nullptr);
    EXPECT_TRUE(AdsManager::Instance->TestMode);
  }
  EXPECT_EQ(answer, c.answers.size());
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ConsentStartsTest,
    ::testing::Values(StartsCase{"FreshInstallAcceptThenRestart", {Answer::Accept}, {true, false}, {1, 1}},
                      StartsCase{"DeclineTwice", {Answer::Decline, Answer::Decline}, {true, true}, {0, 0}},
                      StartsCase{"DeclineThenAccept",
                                 {Answer::Decline, Answer::Accept},
                                 {true, true, false},
                                 {0, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsentRun, LinksOpenTheScenesAddressesInTheBrowser) {
  StartGame();
  ASSERT_TRUE(Press("Consent/Dialog/PrivacyPolicy"));
  ASSERT_TRUE(Press("Consent/Dialog/Terms"));
  ConsentScript* consent = GameObject::Find("Consent")->GetComponent<ConsentScript>();
  ASSERT_NE(consent, nullptr);
  EXPECT_EQ(device->OpenedAddresses(),
            (std::vector<std::string>{consent->PrivacyPolicyLink, consent->TermConditionsLink}));
  EXPECT_TRUE(consent->PrivacyPolicyLink.starts_with("https://"));
  // A link that is not a web address is refused by the device and nothing starts.
  consent->TermConditionsLink = "file:///etc/passwd";
  consent->openTermPolicy();
  EXPECT_EQ(device->OpenedAddresses().size(), 2u);
  EXPECT_TRUE(DialogShown());  // the links leave the dialog up
}

TEST_F(ConsentRun, DemoButtonsSwitchScenesAndKeepOneManager) {
  StartGame();
  AdsManager* first = AdsManager::Instance;
  ASSERT_NE(first, nullptr);
  first->ShowBanner();
  Step(1.0f);
  ASSERT_TRUE(Press("Consent/Dialog/Decline"));
  Frame();
  ASSERT_EQ(Scene(), "MainSelection");
  EXPECT_EQ(network().Screen().banners.size(), 1u) << "the banner stays up across scenes";
  DemoCalls* demo = GameObject::Find("Demo")->GetComponent<DemoCalls>();
  demo->LoadPrevScene();
  Frame();
  EXPECT_EQ(Scene(), "Consent");
  Frame();  // the opening scene's own copy of the manager has gone
  EXPECT_EQ(AdsManager::Instance, first);
  int managers = 0;
  for (const auto& object : engine->objects()) managers += object->GetComponent<AdsManager>() ? 1 : 0;
  EXPECT_EQ(managers, 1);
  ASSERT_TRUE(Press("Consent/Dialog/Decline"));
  Frame();
  demo = GameObject::Find("Demo")->GetComponent<DemoCalls>();
  demo->LoadNextScene();
  Frame();
  EXPECT_EQ(Scene(), "MainSelection");
}

TEST_F(AdsRun, DemoButtonsDriveTheManagerAndDoNothingWithoutOne) {
  Boot();
  DemoCalls& demo = *engine->CreateObject("Demo")->AddComponent<DemoCalls>();
  demo.ShowBanner();
  demo.HideBanner();
  demo.ShowInterstitial();
  Step(1.0f);
  EXPECT_TRUE(network().Screen().banners.empty());

  AdsManager& ads = AddManager();
  demo.HideBanner();  // no banner yet: nothing to take down
  demo.ShowBanner();
  Step(5.5f);
  EXPECT_EQ(network().Screen().banners.size(), 1u);
  demo.ShowInterstitial();
  Frame();
  EXPECT_TRUE(network().Screen().fullScreen.has_value());
  demo.HideBanner();
  Frame();
  EXPECT_TRUE(network().Screen().banners.empty());
  EXPECT_EQ(ads.CurrentBanner(), nullptr);
}

struct OsCase {
  const char* os;
  const char* line;
  int canCallAds;
};
void PrintTo(const OsCase& c, std::ostream* os) { *os << '"' << c.os << '"'; }

class TestHookOsTest : public AdsRun, public ::testing::WithParamInterface<OsCase> {};

TEST_P(TestHookOsTest, StoresAndLogsCanCallAds) {
  const OsCase& c = GetParam();
  Boot();
  device->SetOperatingSystem(c.os);
  PlayerPrefs::SetInt("CanCallAds", 1 - c.canCallAds);  // the hook overwrites what was there
  engine->CreateObject("Hook")->AddComponent<tstAds>();
  EXPECT_EQ(PlayerPrefs::GetInt("CanCallAds"), c.canCallAds);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{c.line, "@@@@@@@@@@@ Can Call Ads " + std::to_string(c.canCallAds)}));
}

INSTANTIATE_TEST_SUITE_P(
    Os, TestHookOsTest,
    ::testing::Values(OsCase{"Android OS 8.1.0 / API-27 (OPM1)", "if : Android OS 8.1.0", 0},
                      OsCase{"Android OS 11 / API-30 (RP1A)", "if : Android OS 11 / ", 0},
                      OsCase{"Android OS 10 / API-29 (QP1A)", "Else : Android OS 10 / ", 1},
                      OsCase{"Android OS 8.1.1 / API-27", "Else : Android OS 8.1.1", 1},
                      OsCase{"Linux 6.1", "Else : Linux 6.1", 1},        // shorter than 16
                      OsCase{"Android OS 11", "if : Android OS 11", 0}));  // shorter, still 11

}  // namespace
}  // namespace cc::test
