// The profile badge and dialog: the first run's defaults, saving, closing, the one-time
// panel, and what a later start shows.
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "frontend/player_profile.h"
#include "frontend_fixture.h"

namespace cc::test {
namespace {

// The fixture builds by hand the badge, dialog, avatars and one-time panel that PlayerProfile
// works on. The tests then call its click handlers directly and compare the widgets with the
// stored values read through Str() and Int().
class PlayerProfileTest : public FrontendTest {
 protected:
  PlayerProfile* profile = nullptr;
  GameObject* host = nullptr;
  GameObject* dialog = nullptr;
  GameObject* oneTimer = nullptr;
  InputField* field = nullptr;
  Image* preview = nullptr;
  Image* badgePicture = nullptr;
  Text* badgeName = nullptr;
  // Parallel to pictures: index i is the same avatar in both. Build() appends to the two lists, so
  // they must be emptied before it runs a second time.
  std::vector<GameObject*> highlights;
  std::vector<std::shared_ptr<Texture>> pictures;
  // Its own texture, apart from the four avatars, so comparing pointers tells the default from a
  // picked picture.
  std::shared_ptr<Texture> defaultPicture = std::make_shared<Texture>();

  // Adds the component first and fills in its references afterwards, so no frame may run until
  // Build() has returned.
  void Build() {
    oneTimer = Make("OneTimer", nullptr, false);
    dialog = Make("ProfileDialog", nullptr, false);
    field = Make("NameField", dialog)->AddComponent<InputField>();
    preview = Make("Preview", dialog)->AddComponent<Image>();
    badgeName = MakeText("BadgeName");
    badgePicture = Make("BadgePicture")->AddComponent<Image>();
    host = Make("ProfileHint");
    host->AddComponent<AudioSource>()->playOnAwake = false;
    profile = host->AddComponent<PlayerProfile>();
    for (int i = 0; i < 4; ++i) {
      auto picture = std::make_shared<Texture>();
      picture->path = "avatar" + std::to_string(i);
      pictures.push_back(picture);
      highlights.push_back(Make("Highlight" + std::to_string(i), dialog, false));
    }
    profile->oneTimer = oneTimer;
    profile->playerAvatar = preview;
    profile->avatars = pictures;
    profile->defaultAvatar = defaultPicture;
    for (GameObject* h : highlights) profile->highlighters.push_back(h);
    profile->nameInputField = field;
    profile->profileCanvas = dialog;
    profile->playerName = badgeName;
    profile->playerImage = badgePicture;
    profile->source = host->GetComponent<AudioSource>();
  }
  // Gathers the index of each lit marker instead of stopping at the first, so a comparison with
  // {3} also proves that the earlier pick went dark.
  std::vector<int> Highlighted() const {
    std::vector<int> out;
    for (size_t i = 0; i < highlights.size(); ++i)
      if (highlights[i]->activeSelf()) out.push_back(static_cast<int>(i));
    return out;
  }
};

TEST_F(PlayerProfileTest, FirstRunShowsTheDefaultsAndSavingUntouchedKeepsTheSuggestedName) {
  // Set up before Build() and the first frame, so the FirstTime message is caught.
  LogCapture log;
  Build();
  engine->RunFrames(1);
  EXPECT_TRUE(log.Contains("FirstTime:  0"));
  EXPECT_EQ(badgeName->text, "Player6969");
  EXPECT_EQ(badgePicture->sprite, defaultPicture);
  EXPECT_EQ(preview->sprite, defaultPicture);
  EXPECT_EQ(Str("name"), "Player6969");
  // 99 lies outside the four pictures (0 to 3), which fits the default picture on the badge.
  EXPECT_EQ(Int("avatar"), 99);
  EXPECT_EQ(field->text(), "Player3245");
  EXPECT_TRUE(host->activeSelf());

  profile->OnPlayerProfileClick();
  EXPECT_TRUE(dialog->activeSelf());
  EXPECT_EQ(field->text(), "Player3245");  // the first run's texts stay
  profile->OnSave();
  EXPECT_EQ(Str("name"), "Player3245");
  // No avatar was clicked, yet saving replaces 99 with 0, so the badge changes from the default
  // picture to the first avatar.
  EXPECT_EQ(Int("avatar"), 0);
  EXPECT_EQ(Int("FirstTime"), 1);
  EXPECT_FALSE(dialog->activeSelf());
  EXPECT_EQ(badgeName->text, "Player3245");
  EXPECT_EQ(badgePicture->sprite, pictures[0]);
  EXPECT_TRUE(oneTimer->activeSelf());
  EXPECT_EQ(Int("OneTime"), 1);
}

TEST_F(PlayerProfileTest, TheOneTimePanelComesOnceWhetherTheDialogIsClosedOrSaved) {
  Build();
  engine->RunFrames(1);
  profile->OnPlayerProfileClick();
  // Closing leaves the stored avatar at 99, but the component remembers this 2 and the later save
  // writes it.
  profile->OnAvatarClick(2);
  field->SetText("Ada");
  profile->OnCloseProfile();  // nothing typed or picked is kept
  EXPECT_TRUE(oneTimer->activeSelf());
  EXPECT_EQ(Int("OneTime"), 1);
  EXPECT_EQ(Str("name"), "Player6969");
  EXPECT_EQ(Int("avatar"), 99);

  // Hidden by hand so that the check after the save can tell whether the panel was shown a second
  // time.
  oneTimer->SetActive(false);
  profile->OnPlayerProfileClick();
  field->SetText("");
  profile->OnSave();
  EXPECT_FALSE(oneTimer->activeSelf());
  EXPECT_EQ(Str("name"), "Player6969");  // an empty field saves the default name
  EXPECT_EQ(Int("avatar"), 2);           // the pick made before the close is still selected
}

TEST_F(PlayerProfileTest, AfterASaveTheDialogShowsTheStoredProfileAndLaterStartsShowItOnTheBadge) {
  Build();
  engine->RunFrames(1);
  profile->OnPlayerProfileClick();
  profile->OnAvatarClick(1);
  EXPECT_EQ(Highlighted(), std::vector<int>{1});
  EXPECT_EQ(preview->sprite, pictures[1]);
  profile->OnAvatarClick(3);
  EXPECT_EQ(Highlighted(), std::vector<int>{3});
  field->SetText("Ada");
  profile->OnSave();

  profile->OnAvatarClick(0);  // picked and dropped: the dialog reopens on what is stored
  profile->OnCloseProfile();
  profile->OnPlayerProfileClick();
  EXPECT_EQ(field->text(), "Ada");
  EXPECT_EQ(Highlighted(), std::vector<int>{3});
  EXPECT_EQ(preview->sprite, pictures[3]);

  // A later start of the menu.
  struct Case {
    int storedAvatar;
    int shownPicture;  // -1: the default picture
  };
  // 3 is the last valid index; 7 is past the end and -2 below zero, and both show the default
  // picture while the stored number stays as it was.
  for (Case c : {Case{3, 3}, Case{7, -1}, Case{-2, -1}}) {
    SCOPED_TRACE(c.storedAvatar);
    PlayerPrefs::SetInt("avatar", c.storedAvatar);
    // Read before Fresh() and written back after it, so the new start finds the saved profile
    // whatever Fresh() leaves in the store.
    std::string name = Str("name");
    int firstTime = Int("FirstTime");
    Fresh();
    PlayerPrefs::SetString("name", name);
    PlayerPrefs::SetInt("FirstTime", firstTime);
    PlayerPrefs::SetInt("avatar", c.storedAvatar);
    pictures.clear();
    highlights.clear();
    Build();
    engine->RunFrames(1);
    EXPECT_EQ(badgeName->text, "Ada");
    EXPECT_EQ(badgePicture->sprite, c.shownPicture < 0 ? defaultPicture : pictures[c.shownPicture]);
    // With FirstTime stored as 1 the hint object is switched off; on the first run, with 0, it
    // stays on.
    EXPECT_FALSE(host->activeSelf());
    EXPECT_EQ(Int("avatar"), c.storedAvatar);
  }
}

}  // namespace
}  // namespace cc::test
