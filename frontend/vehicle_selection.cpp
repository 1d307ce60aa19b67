/*
 * Runs two screens that swap within one scene, the main menu and the character shop, and starts
 * the load of the next scene. ShowScreens picks the screen. Stepping, pricing, buying and
 * selecting share vehicleCount, the shop index, and UpdateVehicleData sets the shop's widgets from
 * it and from the stored unlock keys. NextVehicle and PrevVehicle hand the camera a target through
 * GlideTo, and Update moves it there over the following frames. SelectVehicle stores the index and
 * leaves the rest to the Loading sequence.
 */
#include "frontend/vehicle_selection.h"

#include "ads/ads_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/prefs.h"
#include "engine/core/registry.h"
#include "engine/platform/analytics.h"
#include "engine/platform/device.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "frontend/daily_bonus.h"
#include "frontend/vehicle_stats.h"

namespace cc {

// Each string is the name a field or handler is registered under; the oddly spelled ones are part
// of that naming, so a rename has to be made on both sides.
static const auto registration = Register<VehicleSelection>("VehicleSelection")
                                     .Field("mainCam", &VehicleSelection::mainCam)
                                     .Field("vehicles", &VehicleSelection::vehicles)
                                     .Field("loadingDialog", &VehicleSelection::loadingDialog)
                                     .Field("vehicleCount", &VehicleSelection::vehicleCount)
                                     .Field("pointsTxt", &VehicleSelection::pointsTxt)
                                     .Field("priceTxt", &VehicleSelection::priceTxt)
                                     .Field("NextVehicleBtn", &VehicleSelection::NextVehicleBtn)
                                     .Field("PrevVehicleBtn", &VehicleSelection::PrevVehicleBtn)
                                     .Field("playerMask", &VehicleSelection::playerMask)
                                     .Field("everythingMask", &VehicleSelection::everythingMask)
                                     .Field("BuyBtn", &VehicleSelection::BuyBtn)
                                     .Field("SelectBtn", &VehicleSelection::SelectBtn)
                                     .Field("lockedTxt", &VehicleSelection::lockedTxt)
                                     .Field("notEnoughPointsTxt", &VehicleSelection::notEnoughPointsTxt)
                                     .Field("changeCamNow", &VehicleSelection::changeCamNow)
                                     .Field("targetCamPoint", &VehicleSelection::targetCamPoint)
                                     .Field("camPoints", &VehicleSelection::camPoints)
                                     .Field("clickSound", &VehicleSelection::clickSound)
                                     .Field("mainMenuScreen", &VehicleSelection::mainMenuScreen)
                                     .Field("playerSelectionScreen", &VehicleSelection::playerSelectionScreen)
                                     .Field("dailyBonus", &VehicleSelection::dailyBonus)
                                     .Field("rateUsUrl", &VehicleSelection::rateUsUrl)
                                     .Field("moreGamesUrl", &VehicleSelection::moreGamesUrl)
                                     .Method("ShowScreens", &VehicleSelection::ShowScreens)
                                     .Method("NextVehicle", &VehicleSelection::NextVehicle)
                                     .Method("PrevVehicle", &VehicleSelection::PrevVehicle)
                                     .Method("BuyVehicleViaPoints", &VehicleSelection::BuyVehicleViaPoints)
                                     .Method("SelectVehicle", &VehicleSelection::SelectVehicle)
                                     .Method("BeatEmUP", &VehicleSelection::BeatEmUP)
                                     .Method("BackToMain", &VehicleSelection::BackToMain)
                                     .Method("RateUs", &VehicleSelection::RateUs)
                                     .Method("MoreGames", &VehicleSelection::MoreGames)
                                     .Method("PlayClickSound", &VehicleSelection::PlayClickSound);

namespace {
// The row never goes past its third entry, however many the scene lays out.
const int kLastShopIndex = 2;

// UnlockedKey(2) gives "Vehicle2Unlocked". The value 0 counts as locked and anything else as
// owned.
std::string UnlockedKey(int index) { return "Vehicle" + std::to_string(index) + "Unlocked"; }

// The ad calls go through these two helpers so that a run without an ads manager skips them
// quietly.
void RequestBanner() {
  if (AdsManager::Instance) AdsManager::Instance->ShowBanner();
}
void RequestInterstitial() {
  if (AdsManager::Instance) AdsManager::Instance->ShowInterstitial();
}
}  // namespace

void VehicleSelection::Start() {
  // Fetched first, because the click sounds in the handlers go through it.
  myAudio = GetComponent<AudioSource>();
  SetCameraMask(everythingMask);
  ShowScreens("mainmenu");
  // counter is static, so it outlives this object: coming back to the scene in the same run finds
  // it false and skips this block.
  if (Device::IsMobile() && counter) {
    counter = false;
    RequestBanner();
  }
  Device::SetKeepScreenAwake(true);
  RequestBanner();  // a new banner replaces the one shown before
}

// A scene that forgot a piece gets a logged null reference, never a crash: raw component
// pointers go through Ref before use.
void VehicleSelection::SetCameraMask(LayerMask mask) {
  Ref<Camera>(mainCam->GetComponent<Camera>())->cullingMask = mask;
}

// The index must name an existing entry. With -1 the cast gives the largest size_t and at()
// throws, so the shop has to be stepped onto an entry before a price is asked for.
int VehicleSelection::Price(int index) const {
  return Ref<VehicleStats>(vehicles.at(static_cast<size_t>(index))->GetComponent<VehicleStats>())->pointsPrice;
}

void VehicleSelection::Click() { myAudio->PlayOneShot(clickSound); }

// Starts the source's own clip, whereas Click plays clickSound as a one-shot.
void VehicleSelection::PlayClickSound() { myAudio->Play(); }

// The request is compared exactly, upper and lower case included. Any other string only refreshes
// the cash and leaves both screens as they are.
void VehicleSelection::ShowScreens(std::string request) {
  ShowCash();
  if (request == "mainmenu") {
    mainMenuScreen->SetActive(true);
    playerSelectionScreen->SetActive(false);
    Analytics::ProgressionEvent(ProgressionStatus::Start, "MainMenu");
  } else if (request == "playerselection") {
    RequestInterstitial();
    Analytics::ProgressionEvent(ProgressionStatus::Start, "PlayerSelection");
    if (Device::IsMobile()) RequestInterstitial();
    mainMenuScreen->SetActive(false);
    playerSelectionScreen->SetActive(true);
    // Every entry into the panel steps once, so a scene that starts the index at -1 opens on
    // the first entry.
    NextVehicle();
    UpdateVehicleData();
  }
}

void VehicleSelection::ShowCash() { pointsTxt->text = std::to_string(PlayerPrefs::GetInt("CashReward")); }

// Uses one index for both lists, so camPoints needs a pose for each entry that can be reached. The
// entry left behind is not switched off here. Called during a glide, it just replaces the target,
// and the camera turns towards the new pose from wherever it is.
void VehicleSelection::GlideTo(int index) {
  vehicles.at(static_cast<size_t>(index))->SetActive(true);
  targetCamPoint = camPoints.at(static_cast<size_t>(index));
  changeCamNow = true;
}

void VehicleSelection::NextVehicle() {
  Click();
  // From -1 the first step gives 0, then 1, then 2; at 2 the index stays and the same pose is
  // asked for again.
  if (vehicleCount != kLastShopIndex) ++vehicleCount;
  if (vehicleCount >= 0 && vehicleCount < static_cast<int>(vehicles.size())) GlideTo(vehicleCount);
  UpdateVehicleData();
}

// Stops at 0. It expects an index of 0 or more, which entering the shop through ShowScreens
// provides.
void VehicleSelection::PrevVehicle() {
  Click();
  if (vehicleCount != 0) --vehicleCount;
  GlideTo(vehicleCount);
  UpdateVehicleData();
}

void VehicleSelection::UpdateVehicleData() {
  // Has to come before the ownership test below, so that the first entry already reads as owned on
  // a fresh save.
  if (PlayerPrefs::GetInt(UnlockedKey(0)) == 0) PlayerPrefs::SetInt(UnlockedKey(0), 1);  // the first is always owned
  ShowCash();
  priceTxt->text = std::to_string(Price(vehicleCount));
  PrevVehicleBtn->interactable = vehicleCount != static_cast<int>(vehicles.size()) - 1;
  NextVehicleBtn->interactable = vehicleCount != 0;
  bool owned = PlayerPrefs::GetInt(UnlockedKey(vehicleCount)) != 0;
  // Buy and Select swap on the same flag, so just one of them is on offer for an entry.
  BuyBtn->SetActive(!owned);
  SelectBtn->SetActive(owned);
  lockedTxt->SetActive(!owned);
}

void VehicleSelection::Update() {
  if (!changeCamNow) return;
  Transform& cam = mainCam->transform();
  Transform& pose = targetCamPoint->transform();
  // The share of the remaining way covered this frame. At a rate of 2 and 0.02 s a frame it is
  // 0.04, so a gap of 10 shrinks to 9.6, then to about 9.2, and the glide slows as it arrives. The
  // clamp keeps a frame longer than half a second from overshooting.
  float t = mathf::Clamp01(Time::deltaTime() * static_cast<float>(smoothMove));
  Vector3 from = cam.position();
  Vector3 to = mathf::Lerp(from, pose.position(), t);
  // Close in, a fraction of the rest each frame takes less than a float can hold and the
  // camera would hang a hair away from the pose for ever: from there it steps onto it.
  if (to == from) to = pose.position();
  cam.SetPosition(to);
  cam.SetRotation(mathf::Slerp(cam.rotation(), pose.rotation(), t));
  // The distance is squared, so the limit of 1e-10 means 0.00001 units. Clearing the flag stops
  // the work in Update until the next GlideTo.
  if (mathf::SqrMagnitude(cam.position() - pose.position()) < 1e-10f) changeCamNow = false;
}

void VehicleSelection::BuyVehicleViaPoints() {
  Click();
  int price = Price(vehicleCount);
  int cash = PlayerPrefs::GetInt("CashReward");
  // Cash equal to the price is enough: 500 against a price of 500 buys the entry and leaves 0.
  // When it falls short, nothing is stored and the notice is taken down by DisableTxt a second
  // later.
  if (cash < price) {
    notEnoughPointsTxt->SetActive(true);
    Invoke(&VehicleSelection::DisableTxt, 1.0f);
    return;
  }
  {
    // The entry and the price land together: a crash never leaves it owned and unpaid.
    PlayerPrefs::Batch purchase;
    PlayerPrefs::SetInt(UnlockedKey(vehicleCount), 1);
    PlayerPrefs::SetInt("CashReward", cash - price);
    PlayerPrefs::Save();  // bought with real effort: keep it even if the game dies right now
  }
  SetCameraMask(everythingMask);
  // Reads the new unlock and cash back, which replaces Buy with Select for the entry just bought.
  UpdateVehicleData();
}

void VehicleSelection::DisableTxt() { notEnoughPointsTxt->SetActive(false); }

// Does not check the unlock itself; it relies on UpdateVehicleData showing SelectBtn for owned
// entries only. The choice is stored before the load starts, so the next scene can read it.
void VehicleSelection::SelectVehicle() {
  PlayerPrefs::SetInt("ModesLevelSelection", 1);  // career mode
  Click();
  PlayerPrefs::SetInt("PlayerSelected", vehicleCount);
  SetCameraMask(playerMask);
  if (Device::IsMobile()) RequestInterstitial();
  // Returns at the sequence's first wait, and the loading goes on over later frames.
  StartSequence(Loading("LevelSelection"));
  RequestInterstitial();
}

// SceneName is taken by value on purpose: the sequence is suspended after its caller has returned,
// and a reference to the caller's temporary string would dangle by the time the load starts.
Sequence VehicleSelection::Loading(std::string SceneName) {
  loadingDialog->SetActive(true);
  // The dialog stays up for three seconds before the load even begins, so that is the shortest
  // wait the player sees.
  co_await Wait(3.0f);
  asyncScene = SceneManager::LoadSceneAsync(SceneName);
  // The local copy shares ownership, so the condition keeps its operation alive even if asyncScene
  // is assigned again. A null operation counts as finished and does not hold the sequence up.
  std::shared_ptr<AsyncOperation> op = asyncScene;
  auto loaded = [op] { return !op || op->isDone; };
  co_await Until(loaded);
}

// Stores mode 2 where SelectVehicle stores 1, and loads by scene number at once, without the
// dialog. "PlayerSelected" is not written, so an earlier choice stays in force.
void VehicleSelection::BeatEmUP() {
  PlayerPrefs::SetInt("ModesLevelSelection", 2);
  SceneManager::LoadScene(3);
}

// The shop index is kept, and a glide under way carries on, since Update does not look at which
// screen is showing.
void VehicleSelection::BackToMain() {
  Click();
  ShowScreens("mainmenu");
  RequestInterstitial();
}

void VehicleSelection::RateUs() {
  Click();
  Device::OpenAddress(rateUsUrl);
}

void VehicleSelection::MoreGames() {
  Click();
  Device::OpenAddress(moreGamesUrl);
}

}  // namespace cc
