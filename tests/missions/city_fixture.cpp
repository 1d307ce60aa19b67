/*
 * Builds the small city that the mission tests run in and gives them short helpers to drive it.
 * SetUp points the asset root at a temporary directory and fills it with the few files the city
 * loads, so it must come before Build, which creates the objects and wires them into the
 * director's UIManager and GameManager. The tests then move game time with Run and read the result
 * through the same object pointers the director holds. Indices passed to the helpers are child
 * positions, so the order in which Build creates things matters.
 */
#include "missions/city_fixture.h"

#include <fstream>
#include <sstream>

#include "cameras/player_camera.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/platform/analytics.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "missions/anim_scenes.h"
#include "missions/game_manager.h"
#include "missions/level_stats.h"
#include "missions/ui_manager.h"
#include "player/player_controller.h"
#include "vehicles/game_ui.h"

namespace cc::test {

// Adding the log to a hidden object records nothing until that object is first shown; each later
// showing adds one more entry.
void ShownLog::OnEnable() { shownAt.push_back(Engine::Current().time().time); }

namespace {

// Reads from the source tree rather than from the current asset root. A file that can't be opened
// yields an empty string, so the trouble only shows when the copy is loaded.
std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(CITYCALL_SOURCE_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A clip that fails to load marks the test as failed with the loader's message but does not stop
// it; the caller then gets null.
std::shared_ptr<AudioClip> Clip(const std::string& name) {
  std::string error;
  auto clip = Assets::Load<AudioClip>(name, error);
  EXPECT_NE(clip, nullptr) << error;
  return clip;
}

}  // namespace

void City::SetUp() {
  SetLogToStderr(false);
  // The root is process-wide, so the old one is kept for TearDown before it is replaced. The cache
  // is cleared after the switch, so that an asset loaded by an earlier test under the same name is
  // not served from the old root.
  previousRoot_ = Assets::Root();
  Assets::SetRoot(dir.path());
  Assets::ClearCache();
  dir.Write("animators/character.json", ReadSource("assets/animators/character.json"));
  dir.Write("animators/objective.json", ReadSource("assets/scenes/gameplay/animators/objective.json"));
  dir.Write("scenes/empty.json", R"({"objects": []})");
  dir.Write("build.json", R"({"scenes": [
      {"name": "MainSelection", "file": "scenes/empty.json"},
      {"name": "GamePlay", "file": "scenes/empty.json"}]})");
  std::string error;
  ASSERT_TRUE(engine.ReadBuildList("build.json", error)) << error;
  // These two are statics that outlive a test's engine, so they are put back to their starting
  // values for each test.
  GameManager::isRestart = false;
  AudioListener::volume = 1;
}

// Runs while the engine is still alive, since the fixture's members are destroyed only after
// TearDown returns.
void City::TearDown() {
  Assets::ClearCache();
  Assets::SetRoot(previousRoot_);
  SetLogToStderr(true);
}

// The cast only lets this const helper reach the engine's clock; nothing is changed through it.
double City::Now() const { return const_cast<Engine&>(engine).time().time; }

void City::Build(StoryShape shape) {
  // Creates an object under the given parent, or at the top of the scene for null, and sets its
  // shown state at once. Components are added afterwards, so on a hidden object they wait for its
  // first showing.
  auto make = [&](const std::string& name, GameObject* parent = nullptr, bool active = true) {
    GameObject* go = engine.CreateObject(name, parent ? &parent->transform() : nullptr);
    go->SetActive(active);
    return go;
  };
  auto label = [&](const std::string& name, GameObject* parent, bool active = true) {
    return make(name, parent, active)->AddComponent<Text>();
  };
  // Returns the source so that a caller can still change it, as is done for the click sounds that
  // must not play by themselves.
  auto sound = [&](GameObject* go, const std::string& clip, bool loop) {
    auto* source = go->AddComponent<AudioSource>();
    source->clip = Clip(clip);
    source->loop = loop;
    return source;
  };

  director = make("Director");
  ui = director->AddComponent<UIManager>();
  gm = director->AddComponent<GameManager>();
  ui->myAudio = sound(director, "gen:click", false);
  ui->myAudio->playOnAwake = false;
  ui->clickSound = Clip("gen:click");

  GameObject* canvas = make("Canvas");
  hud = canvas->AddComponent<Canvas>();
  auto* gameUi = canvas->AddComponent<GameUI>();
  getOut = make("GetOut", canvas);
  playerControl = make("PlayerControls", canvas, false);
  gameUi->panels.playerControl = playerControl;
  gameUi->getOutBtn = getOut;
  gm->mainCanvas = hud;
  gm->gameUiController = gameUi;
  health = make("Health", canvas)->AddComponent<Slider>();
  health->maxValue = 100;
  health->SetValue(100);
  gm->healthSlider = health;
  instructionPanel = make("InstructionPanel", canvas, false);
  gm->objTextBox = label("Text", instructionPanel);

  // The chained assignments give the director and the fixture the same object, so a test sees
  // exactly what the director shows and hides.
  pauseScreen = ui->pauseScreen = make("PauseScreen", canvas, false);
  winScreen = ui->gameWinScreen = make("WinScreen", canvas, false);
  rewardText = ui->cashRewardTxt = label("Reward", winScreen);
  loseScreen = ui->gameLoseScreen = make("LoseScreen", canvas, false);
  resetDialog = ui->resetGameDataDialog = make("ResetDialog", canvas, false);
  rateUs = ui->rateUsScreen = make("RateUs", canvas, true);
  loadingScreen = ui->loadingScreen = make("Loading", canvas, false);
  damage = ui->damageSprite = make("Damage", canvas, false);
  chapters = ui->chaptersObj = make("Chapter", canvas, false);
  // The label has to be the first child, because FirstChildText reads child 0; the same holds for
  // the subtitle and the instruction panel.
  label("Title", chapters);
  subtitle = ui->subtitle = make("Subtitle", canvas, false);
  label("Line", subtitle);
  skipButton = ui->skipStoryButton = make("Skip", canvas);
  phone = ui->mobilePhoneBtn = make("Phone", canvas, false);
  sound(phone, "gen:ring", true);
  arrow = ui->mobilePhoneArrowBtn = make("PhoneArrow", canvas, false);
  shootButton = ui->shootingControlsBtn = make("ShootMode", canvas, false);
  // These controls start hidden, like the shooting button, so a test that finds them shown knows
  // that the running game has shown them.
  for (const char* name : {"Map", "Pause"}) disableBtn.push_back(make(name, canvas, false));
  ui->disableBtn.assign(disableBtn.begin(), disableBtn.end());
  punch = ui->punchbutton = make("Punch", canvas);
  shootingControls = ui->shootingcontroller = make("ShootingControls", canvas, false);
  cashText = ui->cashTextBox = label("Cash", canvas);
  typer = ui->storyTxtBox = label("Story", canvas);
  sound(&typer->gameObject(), "gen:click", false)->playOnAwake = false;

  cool = ui->gameplayCool_SFX = make("MusicCool", nullptr, false);
  flirty = ui->gameplayFlirty_SFX = make("MusicFlirty", nullptr, false);
  action = ui->gameplayInAction_SFX = make("MusicAction", nullptr, false);
  for (GameObject* music : {cool, flirty, action}) sound(music, "gen:music:length=4", true);
  winJingle = ui->winSFX = make("WinJingle", nullptr, false);
  sound(winJingle, "gen:tone:length=1", false);
  loseJingle = ui->loseSFX = make("LoseJingle", nullptr, false);
  sound(loseJingle, "gen:tone:length=1", false);
  cityNoise = make("Traffic");
  sound(cityNoise, "gen:engine", true);

  GameObject* camObject = make("PlayerCamera");
  camera = camObject->AddComponent<Camera>();
  playerCam = camObject->AddComponent<PlayerCamera>();
  gm->mainPlayerCam = playerCam;

  // Both files were copied into the temporary root by SetUp. The three heroes share one controller
  // asset, and so do the two objectives of mission 6.
  auto character = Assets::Load<AnimatorController>("animators/character.json");
  auto objective = Assets::Load<AnimatorController>("animators/objective.json");
  players = gm->mainPlayers = make("Players");
  // All three heroes start hidden, and placing one as the active player is left to the director.
  for (int i = 0; i < 3; ++i) {
    GameObject* hero = make("Hero" + std::to_string(i), players, false);
    hero->tag = "Player";
    hero->AddComponent<Animator>()->runtimeAnimatorController = character;
    hero->AddComponent<PlayerController>()->mobilePhone = make("Phone", hero, false);
  }

  levels = gm->mainLevels = make("Missions");
  for (int n = 0; n < 10; ++n) {
    GameObject* mission = make("Mission" + std::to_string(n), levels, false);
    auto* stats = mission->AddComponent<LevelStats>();
    // Rewards differ by mission, from 100 for mission 0 to 1000 for mission 9, so a payout shows
    // which mission paid it.
    stats->cashReward = 100 * (n + 1);
    for (int k = 0; k < 2; ++k) {
      GameObject* goal = make("Objective" + std::to_string(k), mission, false);
      if (n == 6) goal->AddComponent<Animator>()->runtimeAnimatorController = objective;
      stats->mainObjectives.push_back(goal);
      stats->objectiveInstructions.push_back("Mission " + std::to_string(n) + " goal " + std::to_string(k));
    }
    // The 3 s and 4 s lengths are part of the fixture's contract: with the 2 s lead-in they make
    // the 9 s call that StartMission and the call tests time against.
    stats->voiceOver = {Clip("gen:babble:length=3"), Clip("gen:babble:length=4,seed=2")};
    stats->subtitles = {"Line one of " + std::to_string(n), "Line two of " + std::to_string(n)};
  }

  story = gm->storyAnimScenes = make("Story", nullptr, false);
  for (int i = 0; i < shape.scenes; ++i) {
    GameObject* scene = make("Scene" + std::to_string(i), story, false);
    auto* record = scene->AddComponent<AnimScenes>();
    for (int j = 0; j < shape.shotsPerScene; ++j) {
      GameObject* shot = make("Shot" + std::to_string(j), scene, false);
      shot->AddComponent<ShownLog>();
      record->cameraScenes.push_back(shot);
      record->camSwitchTime.push_back(shape.shotSeconds);
      // Shots are stored scene after scene, so shot j of scene i is at i * shotsPerScene + j: with
      // two shots per scene, the first shot of scene 1 is shots[2].
      shots.push_back(shot);
    }
  }
}

// Uses the default story of one scene, which is never played, so 0.3 s is enough for the director
// to place the character. A failed ASSERT here leaves only this helper; the calling test goes on,
// marked as failed.
void City::BuildInFreeRoam() {
  Build();
  Run(0.3f);
  ASSERT_TRUE(gm->activePlayer);
}

// Needs free roam with no mission loaded, and a mission that still has both of its voice lines,
// because the wait is fixed at 9.2 s for a 9 s call.
void City::StartMission(int level) {
  SetPref("CurrentLevel", level);
  ui->RequestForCall();
  ui->AttendCall();
  Run(9.2f);  // 2 s, then lines of 3 s and 4 s
  ASSERT_EQ(gm->objCount, 0);
}

// Asks for activeLevel first, because levelObjectives may be null when no mission is loaded. The
// loop relies on UpdateObjective either advancing objCount or ending the mission.
void City::FinishAllObjectives() {
  while (gm->activeLevel && gm->objCount >= 0 &&
         gm->objCount < static_cast<int>(gm->levelObjectives->size())) {
    // Set again before each step, so that every pass gets through the gate and not just the first.
    gm->updateOnce = true;
    gm->UpdateObjective();
  }
}

// Swaps only the director's active player; the hero and its state stay as they were, which lets a
// test check that they are ignored.
GameObject* City::Drive() {
  GameObject* car = engine.CreateObject("Car");
  car->tag = "Vehicle";
  gm->activePlayer = car;
  return car;
}

GameObject* City::Mission(int n) const { return &levels->transform().GetChild(n)->gameObject(); }
// Reads the mission's LevelStats without a check, so it can't be used on a mission whose record a
// test has destroyed.
GameObject* City::Objective(int mission, int index) const {
  return Mission(mission)->GetComponent<LevelStats>()->mainObjectives[index];
}
GameObject* City::Character(int n) const { return &players->transform().GetChild(n)->gameObject(); }
PlayerController* City::Controller(int n) const { return Character(n)->GetComponent<PlayerController>(); }
Animator* City::CharacterAnimator(int n) const { return Character(n)->GetComponent<Animator>(); }
AudioSource* City::Source(GameObject* object) const { return object->GetComponent<AudioSource>(); }

std::vector<std::string> City::AnalyticsTexts() const {
  std::vector<std::string> texts;
  for (const AnalyticsEvent& e : Analytics::Client().Events()) {
    // Every recorded event has to be a mission start; another status fails the test, but its text
    // is still collected, so the comparison in the test shows it too.
    EXPECT_EQ(e.status, ProgressionStatus::Start) << e.progression;
    texts.push_back(e.progression);
  }
  return texts;
}

// Needs a first child with a Text, so the texts of the subtitle and chapter can't be read once a
// test has destroyed those labels.
static std::string FirstChildText(GameObject* object) {
  return object->transform().GetChild(0)->gameObject().GetComponent<Text>()->text;
}
std::string City::SubtitleText() const { return FirstChildText(subtitle); }
std::string City::ChapterText() const { return FirstChildText(chapters); }
std::string City::InstructionText() const { return FirstChildText(instructionPanel); }

int City::Pref(const std::string& key) const { return PlayerPrefs::GetInt(key); }
void City::SetPref(const std::string& key, int value) { PlayerPrefs::SetInt(key, value); }

}  // namespace cc::test
