// The chapter list and the beat-em-up level list: which panel opens, which buttons unlock,
// what a choice stores and where it leads.
#include "engine/audio/audio_source.h"
#include "frontend/level_selection_manager.h"
#include "frontend_fixture.h"

namespace cc::test {
namespace {

// Tries the level-selection screen on panels and buttons made by hand instead of the real scene.
// Build wires a manager to two rows of locked buttons, the test fills the store, and the first
// frame lets the manager read it, open a panel and unlock buttons; Unlocked then reads a row back
// as indexes. Choices are checked in the store and by the active scene, whose name stays empty
// until a load has happened. The store therefore has to be filled before that first frame.
class LevelSelectionTest : public FrontendTest {
 protected:
  LevelSelectionManager* manager = nullptr;
  GameObject* career = nullptr;
  GameObject* beatEmUp = nullptr;
  GameObject* loading = nullptr;
  std::vector<Button*> chapters;
  std::vector<Button*> levels;

  // Buttons start as the scene makes them: not reacting, lock marker shown.
  std::vector<Button*> Row(GameObject* panel, const std::string& prefix, int count) {
    std::vector<Button*> row;
    for (int i = 0; i < count; ++i) {
      Button* b = MakeButton(prefix + std::to_string(i + 1), panel, false);
      // Has to be the button's first child, since Unlocked looks for the lock marker at
      // GetChild(0).
      Make("Lock", &b->gameObject());
      row.push_back(b);
    }
    return row;
  }
  void Build(int chapterCount = 10, int levelCount = 5) {
    career = Make("Career", nullptr, false);
    beatEmUp = Make("BeatEmUp", nullptr, false);
    loading = Make("Loading", nullptr, false);
    chapters = Row(career, "Chapter", chapterCount);
    levels = Row(beatEmUp, "Level", levelCount);
    GameObject* host = Make("LevelSelection");
    host->AddComponent<AudioSource>()->playOnAwake = false;
    manager = host->AddComponent<LevelSelectionManager>();
    manager->LoadingDialog = loading;
    manager->carrerModeLevelSelection = career;
    manager->beatEmUpModeLevelSelection = beatEmUp;
    manager->_audioClip.push_back(nullptr);
    for (Button* b : chapters) manager->levelbtns.push_back(b);
    for (Button* b : levels) manager->levelbtnsBeatEmUpMode.push_back(b);
  }
  // Unlocked: reacting and with its lock marker hidden.
  static std::vector<int> Unlocked(const std::vector<Button*>& row) {
    std::vector<int> out;
    for (size_t i = 0; i < row.size(); ++i) {
      // Button and marker must agree: one that reacts under a visible lock is neither open nor
      // closed and is reported.
      bool open = row[i]->interactable && !row[i]->transform().GetChild(0)->gameObject().activeSelf();
      bool closed = !row[i]->interactable && row[i]->transform().GetChild(0)->gameObject().activeSelf();
      EXPECT_TRUE(open || closed) << "button " << i << " half unlocked";
      if (open) out.push_back(static_cast<int>(i));
    }
    return out;
  }
};

TEST_F(LevelSelectionTest, TheModeOpensOnePanelAndTheStoreUnlocksItsButtons) {
  struct Case {
    const char* what;
    int mode, levelsDone, secretLevel;
    bool careerShown, beatEmUpShown;
    std::vector<int> chapters, levels;
  };
  // A stored n opens buttons 0 to n, so 3 opens four, and 40 stops at the last of the ten. Each
  // mode reads its own value: the 4 in the second row and the 9 in the fifth change nothing.
  const Case cases[] = {
      {"fresh career", 1, 0, 0, true, false, {0}, {}},
      {"three chapters won", 1, 3, 4, true, false, {0, 1, 2, 3}, {}},
      {"career done", 1, 9, 0, true, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
      {"a stored value past the list", 1, 40, 0, true, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
      {"beat-em-up, level 3 chosen last", 2, 9, 2, false, true, {}, {0, 1, 2}},
      {"beat-em-up, fresh", 2, 0, 0, false, true, {}, {0}},
      {"mode 0", 0, 5, 2, false, false, {}, {}},
      {"mode 7", 7, 5, 2, false, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new engine for each case, so no panel or stored value carries over; Build then replaces
    // the widget pointers of the old one.
    Fresh();
    Build();
    PlayerPrefs::SetInt("ModesLevelSelection", c.mode);
    PlayerPrefs::SetInt("LevelsDone", c.levelsDone);
    PlayerPrefs::SetInt("SecretLevel", c.secretLevel);
    engine->RunFrames(1);
    EXPECT_EQ(career->activeSelf(), c.careerShown);
    EXPECT_EQ(beatEmUp->activeSelf(), c.beatEmUpShown);
    EXPECT_EQ(Unlocked(chapters), c.chapters);
    EXPECT_EQ(Unlocked(levels), c.levels);
  }
}

TEST_F(LevelSelectionTest, AChapterIsStoredAndTheCityLoadsAfterTheLoadingPanel) {
  Build();
  PlayerPrefs::SetInt("ModesLevelSelection", 1);
  PlayerPrefs::SetInt("LevelsDone", 4);
  engine->RunFrames(1);
  ASSERT_TRUE(chapters[2]->interactable);
  // SelectChapter counts from 1, so the button at index 2 passes 3 and 2 is stored.
  chapters[2]->onClick.AddListener([this] { manager->SelectChapter(3); });
  EXPECT_TRUE(chapters[2]->Press());
  EXPECT_EQ(Int("CurrentLevel"), 2);
  engine->RunFrames(1);
  EXPECT_TRUE(loading->activeSelf());
  // The panel stays for 3 s: after 2.8 the scene name is still empty, and 0.4 later the city is
  // loaded.
  engine->RunSeconds(2.8f);
  EXPECT_EQ(Scene(), "");
  engine->RunSeconds(0.4f);
  EXPECT_EQ(Scene(), "GamePlay");
}

TEST_F(LevelSelectionTest, ABeatEmUpLevelLowersTheRangeForTheNextVisit) {
  Build();
  PlayerPrefs::SetInt("ModesLevelSelection", 2);
  PlayerPrefs::SetInt("SecretLevel", 2);
  engine->RunFrames(1);
  ASSERT_EQ(Unlocked(levels), (std::vector<int>{0, 1, 2}));
  // The choice itself becomes the stored range: level 1 puts 0 over the 2, so the rebuilt screen
  // opens only the first button.
  manager->SelectLevelBeatEmUp(1);
  EXPECT_EQ(Int("SecretLevel"), 0);
  engine->RunFrames(1);  // at once: no loading panel
  EXPECT_EQ(engine->activeScene().index, 5);

  Build();
  engine->RunFrames(1);
  EXPECT_EQ(Unlocked(levels), std::vector<int>{0});
}

TEST_F(LevelSelectionTest, GoingBackClearsTheModeBeforeTheMenuLoads) {
  Build();
  PlayerPrefs::SetInt("ModesLevelSelection", 2);
  engine->RunFrames(1);
  manager->GoBack();
  // Checked before another frame runs: the mode is cleared by the call itself, not when the menu
  // loads about 3 s later.
  EXPECT_EQ(Int("ModesLevelSelection"), 0);
  engine->RunSeconds(2.9f);
  EXPECT_TRUE(loading->activeSelf());
  EXPECT_EQ(Scene(), "");
  engine->RunSeconds(0.3f);
  EXPECT_EQ(Scene(), "MainSelection");
  EXPECT_EQ(Int("ModesLevelSelection"), 0);
}

}  // namespace
}  // namespace cc::test
