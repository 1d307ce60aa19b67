// The director's part of the run report: the mission, the objective under way and whether
// the game is over, and the active player: what the player controls, where, which way it faces
// (degrees about the vertical, 0 along +z and 90 along +x), how fast it moves (units a second,
// from its rigid body) and its health.
#include "engine/core/engine.h"
#include "engine/core/run_report.h"
#include "engine/physics/rigidbody.h"
#include "missions/game_manager.h"

namespace cc {

static const RunReport::Registration directorSection{"director", [](Engine&) -> nlohmann::json {
  GameManager* director = GameManager::instance;
  if (!director) return nullptr;
  return {{"mission", director->levelNum},
          {"objective", director->objCount},
          {"missionLoaded", director->levelObjectives.has_value()},
          {"gameOver", director->gameOver},
          {"dead", director->dead}};
}};

static const RunReport::Registration playerSection{"player", [](Engine&) -> nlohmann::json {
  GameManager* director = GameManager::instance;
  if (!director) return nullptr;
  GameObject* active = director->activePlayer.Get();
  nlohmann::json player = {{"health", director->playerHealth}};
  if (active) {
    const Vector3 p = active->transform().position();
    player["object"] = active->name;
    player["position"] = {p.x, p.y, p.z};
    player["heading"] = active->transform().eulerAngles().y;
    const Rigidbody* body = active->GetComponent<Rigidbody>();
    player["speed"] = body ? mathf::Magnitude(body->velocity()) : 0.0f;
  }
  return player;
}};

}  // namespace cc
