#pragma once
// The main menu and the selection shop of "MainSelection": step through the row of
// characters (the names say vehicle; the entries are the player characters of the city),
// buy a locked one with cash, pick one and move on to the chapter list. The camera glides
// between one pose per entry. What is kept: "PlayerSelected", "ModesLevelSelection",
// "Vehicle" n "Unlocked" and the cash in "CashReward".
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/mathf.h"

namespace cc {

class AudioClip;
class AudioSource;
class Button;
class DailyBonus;
class GameObject;
class Text;

class VehicleSelection : public Behaviour {
 public:
  std::shared_ptr<AsyncOperation> asyncScene;  // the load the loading sequence started
  Ref<GameObject> mainCam;
  std::vector<Ref<GameObject>> vehicles;       // shop entries in shop order, each with VehicleStats
  Ref<GameObject> loadingDialog;
  int vehicleCount = 0;                        // the shop index; the scene starts it (at -1)
  Ref<Text> pointsTxt;
  Ref<Text> priceTxt;
  Ref<Button> NextVehicleBtn;                  // dead at the first entry
  Ref<Button> PrevVehicleBtn;                  // dead at the last entry
  LayerMask playerMask;                        // what the camera draws while the next scene loads
  LayerMask everythingMask;                    // what it draws otherwise
  Ref<GameObject> BuyBtn;
  Ref<GameObject> SelectBtn;
  Ref<GameObject> lockedTxt;
  Ref<GameObject> notEnoughPointsTxt;
  bool changeCamNow = false;                   // gliding towards targetCamPoint
  Ref<GameObject> targetCamPoint;
  std::vector<Ref<GameObject>> camPoints;      // one pose per entry
  std::shared_ptr<AudioClip> clickSound;
  Ref<GameObject> mainMenuScreen;
  Ref<GameObject> playerSelectionScreen;
  Ref<DailyBonus> dailyBonus;                  // kept for the scene; the shop does not call it
  std::string rateUsUrl;                       // the game's store page
  std::string moreGamesUrl;                    // the maker's store page

  // True when the application starts; the first banner request on a phone clears it.
  static inline bool counter = true;

  // Button handlers.
  void ShowScreens(std::string request);  // "mainmenu" or "playerselection"
  void NextVehicle();
  void PrevVehicle();
  void BuyVehicleViaPoints();
  void SelectVehicle();
  void BeatEmUP();
  void BackToMain();
  void RateUs();
  void MoreGames();
  void PlayClickSound();

  void Start() override;
  void Update() override;

 private:
  void ShowCash();
  void UpdateVehicleData();
  void DisableTxt();
  void Click();
  void GlideTo(int index);
  void SetCameraMask(LayerMask mask);
  int Price(int index) const;
  Sequence Loading(std::string SceneName);

  int smoothMove = 2;  // camera glide rate per second
  Ref<AudioSource> myAudio;
};

}  // namespace cc
