// Traffic in the real city, headless: cars spawned on the generated roads drive along them
// (far, and never beyond the road's lanes by more than the car's width), a car held at a red light
// stands until green, pedestrians walk, and over ten minutes of game time, with the player
// sent 400 units away and back, far traffic is removed and replaced while the manager's live
// counts always equal the live traffic and stay within the limits.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "missions/game_manager.h"
#include "support/temp_dir.h"
#include "traffic/ai_character_control.h"
#include "traffic/ai_contoller.h"
#include "traffic/ai_vehicle.h"
#include "traffic/destroy_game_object.h"
#include "traffic/node.h"
#include "traffic/ways_control.h"

namespace cc::test {
namespace {

class CityTraffic : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    GameManager::isRestart = false;
    EngineOptions options;
    options.assetsDir = std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets";
    options.dataDir = dir.path() / "data";
    engine = std::make_unique<Engine>(options);
    std::string error;
    ASSERT_TRUE(engine->ReadBuildList("build.json", error)) << error;
    ASSERT_TRUE(engine->LoadSceneNow(*engine->FindScene("GamePlay"), error)) << error;
    ASSERT_TRUE(AIContoller::manager);
    for (auto& object : engine->objects()) {
      if (Node* node = object->GetComponent<Node>(); node && node->nextNode)
        links.push_back({&node->transform(), node->nextNode.Get(), node->widthDistance});
      if (auto* junction = object->GetComponent<WaysControl>())
        for (int n = 1; n <= junction->ways; ++n)
          if (Transform* end = junction->Way(n))
            links.push_back({&junction->transform(), end, end->gameObject().GetComponent<Node>()->widthDistance});
    }
    for (auto& object : engine->objects())
      if (Node* node = object->GetComponent<Node>()) nodes.push_back(node);
    ASSERT_FALSE(links.empty());
  }
  void TearDown() override { SetLogToStderr(true); }

  void Step() { engine->Frame(1.0f / 60.0f); }
  void RunTo(double second) {
    while (Time::time() < second) Step();
  }
  template <class T>
  std::vector<T*> Live() const {
    std::vector<T*> out;
    for (auto& object : engine->objects())
      if (object->activeInHierarchy())
        if (T* c = object->GetComponent<T>()) out.push_back(c);
    return out;
  }
  std::vector<AIVehicle*> Traffic() const {
    std::vector<AIVehicle*> cars;
    for (AIVehicle* car : Live<AIVehicle>())
      if (car->vehicleStatus == VehicleStatus::AI && car->GetComponent<DestroyGameObject>()) cars.push_back(car);
    return cars;
  }
  // How far a point lies from the nearest road link (node to next node, junction to road
  // end), less that link's lane reach (its width, as the drivers clamp it).
  float OffRoad(Vector3 p) const {
    float best = 1e9f;
    p.y = 0;
    for (const Link& link : links) {
      Vector3 a = link.from->position(), b = link.to->position();
      a.y = b.y = 0;
      const Vector3 ab = b - a;
      const float t = mathf::Clamp(mathf::Dot(p - a, ab) / std::max(mathf::Dot(ab, ab), 1e-6f), 0.0f, 1.0f);
      best = std::min(best, mathf::Distance(p, a + ab * t) - mathf::Clamp(link.width, 3.0f, 20.0f));
    }
    return best;
  }
  void ExpectCountsMatchTheLiveTraffic() {
    AIContoller& m = *AIContoller::manager;
    int vehicles = 0, humans = 0;
    for (DestroyGameObject* d : Live<DestroyGameObject>()) vehicles += d->vehicle, humans += d->human;
    EXPECT_EQ(m.currentVehicles, vehicles) << "at " << Time::time();
    EXPECT_EQ(m.currentHumans, humans) << "at " << Time::time();
    EXPECT_LE(m.currentVehicles, m.maxVehicles);
    EXPECT_LE(m.currentHumans, m.maxHumans);
  }

  struct Link {
    Transform* from;
    Transform* to;
    float width;
  };
  TempDir dir;
  std::unique_ptr<Engine> engine;
  std::vector<Node*> nodes;
  std::vector<Link> links;
};

TEST_F(CityTraffic, CarsDriveTheRoadsStopAtRedAndPedestriansWalk) {
  // Every car of the first four spawning cycles is followed for the next minute.
  RunTo(20);
  struct Track {
    Ref<AIVehicle> car;
    float width;
    float travelled = 0, worstOffRoad = -1e9f;
    Vector3 last, worstAt;
  };
  std::vector<Track> tracks;
  for (AIVehicle* car : Traffic()) {
    const Vector3 size = car->GetComponent<BoxCollider>()->size;
    tracks.push_back({car, size.x * car->transform().lossyScale().x, 0, -1e9f, car->transform().position(), {}});
  }
  ASSERT_GE(tracks.size(), 3u);
  std::map<AICharacterControl*, Vector3> walkers;

  // A car held by a light: how long it has been held, and whether it stood and then went.
  Ref<AIVehicle> held;
  float heldFor = 0, speedAfterHeld = 1e9f;
  bool wentOnGreen = false;
  Vector3 heldAt{0.0f};
  for (int frame = 0; Time::time() < 80 || (!wentOnGreen && Time::time() < 200); ++frame) {
    Step();
    for (Track& t : tracks) {
      if (!t.car) continue;
      const Vector3 p = t.car->transform().position();
      t.travelled += mathf::Distance(p, t.last);
      t.last = p;
      if (const float off = OffRoad(p); frame % 30 == 0 && off > t.worstOffRoad) t.worstOffRoad = off, t.worstAt = p;
    }
    if (!held) {
      for (AIVehicle* car : Traffic())
        if (car->trafficStop) {
          held = car, heldFor = 0;
          break;
        }
    } else if (held->trafficStop) {
      heldFor += 1.0f / 60;
      if (heldFor > 4) {
        speedAfterHeld = std::min(speedAfterHeld, mathf::Magnitude(held->GetComponent<Rigidbody>()->velocity()));
        heldAt = held->transform().position();
      }
    } else if (heldFor > 4 && !wentOnGreen) {
      // Released: the light turned green (nothing else clears the hold). It drives on.
      const double until = Time::time() + 10;
      while (held && Time::time() < until && mathf::Distance(held->transform().position(), heldAt) <= 3) Step();
      wentOnGreen = held && mathf::Distance(held->transform().position(), heldAt) > 3;
      if (!wentOnGreen) held = nullptr, heldFor = 0, speedAfterHeld = 1e9f;  // boxed in: watch another
    } else if (heldFor <= 4) {
      held = nullptr;  // a short hold; wait for a longer one
    }
  }
  // Each car got far along the roads, and none left its road by more than one and a half times
  // its own width: the rule that steers right when the left probe sees crossing traffic can put
  // a car's right wheels over the kerb just before a junction.
  int tracked = 0;
  for (const Track& t : tracks) {
    if (!t.car) continue;  // removed far from the player
    ++tracked;
    EXPECT_GT(t.travelled, 50) << t.car->name() << " near " << t.last.x << ", " << t.last.z;
    EXPECT_LT(t.worstOffRoad, 1.5f * t.width) << t.car->name() << " near " << t.worstAt.x << ", " << t.worstAt.z;
  }
  EXPECT_GE(tracked, 2);
  ASSERT_TRUE(wentOnGreen) << "no car held by a light for long went on at green";
  EXPECT_LT(speedAfterHeld, 0.5f) << "held at red, the car stands";

  for (AICharacterControl* w : Live<AICharacterControl>()) walkers[w] = w->transform().position();
  ASSERT_FALSE(walkers.empty());
  RunTo(Time::time() + 20);
  int walked = 0;
  for (auto& [w, from] : walkers)
    for (AICharacterControl* now : Live<AICharacterControl>())
      if (now == w && mathf::Distance(now->transform().position(), from) > 5) ++walked;
  EXPECT_GE(walked, 1);
}

TEST_F(CityTraffic, FarTrafficIsReplacedAndTheCountsHoldForTenMinutes) {
  while (Time::time() < 60 && !GameManager::instance->activePlayer) Step();  // the opening story
  GameObject* player = GameManager::instance->activePlayer.Get();
  ASSERT_TRUE(player);
  const Vector3 home = player->transform().position();
  // A road node about 400 units away to stand on.
  Vector3 away{0.0f};
  for (Node* node : nodes) {
    const float d = mathf::Distance(node->transform().position(), home);
    if (d > 380 && d < 420) {
      away = node->transform().position();
      break;
    }
  }
  ASSERT_NE(away, Vector3(0.0f));
  std::vector<Ref<AIVehicle>> first;
  for (AIVehicle* car : Traffic()) first.push_back(car);
  ASSERT_FALSE(first.empty());

  auto send = [&](Vector3 to) {
    player->transform().SetPosition(to + Vector3(0, 1, 0));
    if (auto* body = player->GetComponent<Rigidbody>()) body->SetVelocity(Vector3(0.0f));
  };
  double nextCheck = Time::time();
  bool sentAway = false, cameBack = false;
  int removed = 0;
  std::vector<Ref<AIVehicle>> nearAway;
  while (Time::time() < 600) {
    Step();
    if (!sentAway && Time::time() > 20) send(away), sentAway = true;
    if (sentAway && !cameBack && Time::time() > 80) {
      for (const auto& car : first) removed += car ? 0 : 1;
      for (AIVehicle* car : Traffic()) nearAway.push_back(car);
      send(home), cameBack = true;
    }
    if (Time::time() >= nextCheck) {
      ExpectCountsMatchTheLiveTraffic();
      nextCheck += 3;
    }
  }
  EXPECT_GT(removed, 0) << "the traffic left behind was removed";
  EXPECT_FALSE(nearAway.empty()) << "traffic was spawned around the player far away";
  int gone = 0;
  for (const auto& car : nearAway) gone += car ? 0 : 1;
  EXPECT_GT(gone, 0) << "and removed again once the player came back";
  EXPECT_FALSE(Traffic().empty());
}

}  // namespace
}  // namespace cc::test
