/*
 * Keeps one walkable surface and one crowd in step with the registered sources, settings, agents
 * and obstacles. Changing a source or setting only raises dirty_; the next call that needs the
 * surface rebuilds it, makes a new crowd and places the agents again. Each frame then runs in a
 * fixed order: obstacle holes, agent parameters and outside moves into the crowd, the crowd step,
 * and positions and headings back to the transforms. The lists hold plain pointers, so a component
 * has to be removed before it is destroyed.
 */
#include "engine/nav/navigation_system.h"

#include <algorithm>
#include <cmath>

#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_source.h"

namespace cc {
namespace {

// Made with the engine, so that no component has to make it in the middle of another
// system's pass (a trigger that switches a walker on, say).
AutoSystem<NavigationSystem> kAutoSystem;

// Objects the system moved sit exactly where it put them; anything more is someone else's
// doing (physics, game code) and the agent is told.
constexpr float kMovedElsewhere = 1e-4f;
// Below this speed an agent keeps its heading rather than turning toward a jitter.
constexpr float kTurnSpeed = 0.05f;

// How far the farthest corner of a box goes between two placements.
float CornerMove(const NavObstacleBox& a, const NavObstacleBox& b) {
  // The turn counts as arc length at the corner: a 4 by 3 box has a half diagonal of 2.5, so a 90
  // degree turn adds about 3.93. Shift, turn and growth are summed, and equal placements give
  // exactly 0, which UpdateObstacles relies on.
  const float halfDiagonal = 0.5f * std::sqrt(a.size.x * a.size.x + a.size.z * a.size.z);
  const float turn = std::abs(mathf::DeltaAngle(a.yawDegrees, b.yawDegrees)) * mathf::Deg2Rad;
  const Vector3 grown = glm::abs(a.size - b.size) * 0.5f;
  return glm::distance(a.centre, b.centre) + turn * halfDiagonal + std::max({grown.x, grown.y, grown.z});
}

}  // namespace

NavigationSystem::NavigationSystem(Engine& engine) : EngineSystem(engine) {}

NavigationSystem::~NavigationSystem() {
  crowd_.reset();  // the crowd walks on the surface: it goes first
  surface_.reset();
}

template <class T>
void NavigationSystem::Forget(std::vector<T*>& list, T& item) {
  // Keeps the order of the rest, which matters for settings_ because Rebuild uses its front entry.
  // An item that isn't listed changes nothing.
  list.erase(std::remove(list.begin(), list.end(), &item), list.end());
}

std::filesystem::path NavigationSystem::CacheDir() const {
  const std::filesystem::path& data = engine_.options().dataDir;
  return data.empty() ? std::filesystem::path() : data / "navmesh";
}

// The reference is good only until the next rebuild, which replaces the surface object.
NavSurface& NavigationSystem::Surface() {
  if (dirty_ || !surface_) Rebuild();
  return *surface_;
}

void NavigationSystem::SceneLoaded() {
  if (dirty_) Rebuild();
}

void NavigationSystem::Rebuild() {
  // Cleared up front, so a failed build isn't repeated every frame but waits for the next change
  // to sources or settings.
  dirty_ = false;
  NavBuildSettings settings;
  if (!settings_.empty()) {
    // The settings enabled first win; later ones are ignored until those ahead of them are
    // removed.
    settings = settings_.front()->ToBuildSettings();
    if (std::string why = settings.Validate(); !why.empty()) {
      Log("NavMeshBuildSettings on " + settings_.front()->transform().Path() + ": " + why +
          "; the surface is built with the default settings");
      settings = NavBuildSettings{};
    }
  }
  NavGeometry geometry;
  for (NavMeshSource* source : sources_) {
    std::string problem;
    if (!source->AppendTo(geometry, problem)) {
      Log("NavMeshSource on " + source->transform().Path() + ": " + problem +
          "; left out of the walkable surface");
    }
  }
  crowd_.reset();
  std::string error;
  surface_ = NavSurface::Build(std::move(geometry), settings, CacheDir(), error);
  if (!surface_) {
    Log("Navigation surface: " + error + "; the scene has no walkable surface");
    // An empty surface takes its place, because the crowd and the callers of Surface() need an
    // object to work on.
    surface_ = NavSurface::Build(NavGeometry{}, NavBuildSettings{}, {}, error);
  }
  if (!surface_->BuildInfo().cacheProblem.empty()) {
    Log("Navigation surface cache: " + surface_->BuildInfo().cacheProblem);
  }
  crowd_ = std::make_unique<NavCrowd>(*surface_, std::max<int>(64, static_cast<int>(agents_.size())));
  // The holes and the agents belonged to the old surface: cut and place them afresh.
  for (NavMeshObstacle* obstacle : obstacles_) obstacle->carveId_ = 0;
  for (NavMeshAgent* agent : agents_) {
    // Without this reset Place would take the agent as already placed and return early.
    agent->id_ = -1;
    Place(*agent);
  }
}

void NavigationSystem::Place(NavMeshAgent& agent) {
  if (agent.id_ >= 0 || !crowd_) return;
  // What is sent and written here becomes the baseline that AnimationUpdate compares with, so a
  // fresh agent isn't sent twice.
  agent.sent_ = agent.Params();
  agent.written_ = agent.transform().position();
  agent.id_ = crowd_->AddAgent(agent.written_, agent.sent_);
  if (agent.id_ < 0) {
    Log("NavMeshAgent on " + agent.transform().Path() +
        ": the crowd already walks on 16 different area masks; this agent stays put");
    return;
  }
  // The stop flag and destination live on the agent, so they carry over to a new crowd after a
  // rebuild.
  if (agent.stopped_) crowd_->Stop(agent.id_);
  if (agent.hasDestination_) crowd_->SetDestination(agent.id_, agent.wanted_);
}

void NavigationSystem::AddSource(NavMeshSource& source) {
  sources_.push_back(&source);
  // Only marked here, so a scene that enables many sources in a row costs one build.
  dirty_ = true;
}

void NavigationSystem::RemoveSource(NavMeshSource& source) {
  Forget(sources_, source);
  dirty_ = true;
}

void NavigationSystem::AddSettings(NavMeshBuildSettings& settings) {
  settings_.push_back(&settings);
  dirty_ = true;
}

void NavigationSystem::RemoveSettings(NavMeshBuildSettings& settings) {
  Forget(settings_, settings);
  dirty_ = true;
}

void NavigationSystem::AddAgent(NavMeshAgent& agent) {
  agent.joined_ = true;
  agent.id_ = -1;
  agents_.push_back(&agent);
  // On a surface that is up to date the agent stands on it at once; otherwise it is placed
  // when the surface is next built (a scene still loading its sources, for one).
  if (!dirty_) Place(agent);
}

void NavigationSystem::RemoveAgent(NavMeshAgent& agent) {
  if (agent.id_ >= 0 && crowd_) crowd_->RemoveAgent(agent.id_);
  agent.id_ = -1;
  agent.joined_ = false;
  Forget(agents_, agent);
}

void NavigationSystem::AddObstacle(NavMeshObstacle& obstacle) {
  obstacle.carveId_ = 0;
  // A negative time makes the next UpdateObstacles take the current box as the resting place.
  obstacle.restSince_ = -1.0;
  obstacles_.push_back(&obstacle);
}

void NavigationSystem::RemoveObstacle(NavMeshObstacle& obstacle) {
  if (obstacle.carveId_ && surface_) surface_->RemoveObstacle(obstacle.carveId_);
  obstacle.carveId_ = 0;
  Forget(obstacles_, obstacle);
}

NavCrowd* NavigationSystem::CrowdFor(NavMeshAgent& agent) {
  if (!agent.joined_) return nullptr;
  // The surface comes first, since a rebuild replaces the crowd and its ids. The result is also
  // null when the crowd refuses the agent.
  Surface();
  Place(agent);
  return agent.id_ >= 0 ? crowd_.get() : nullptr;
}

void NavigationSystem::UpdateObstacles() {
  const double now = engine_.time().time;
  for (NavMeshObstacle* o : obstacles_) {
    const NavObstacleBox box = o->WorldBox();
    // Movement is measured from the last resting box, not the last frame, so slow drift adds up:
    // with a threshold of 0.1 and steps of 0.03, the fourth step (0.12) restarts the clock.
    if (o->restSince_ < 0 || CornerMove(box, o->rest_) > o->carvingMoveThreshold) {
      o->rest_ = box;
      o->restSince_ = now;
    }
    const bool still = now - o->restSince_ >= o->carvingTimeToStationary - 1e-6;
    if (o->carveOnlyStationary && !still) {
      // A moving obstacle gives up its hole until it has rested long enough again.
      if (o->carveId_) surface_->RemoveObstacle(o->carveId_);
      o->carveId_ = 0;
      continue;
    }
    if (!o->carveId_) {
      o->carveId_ = surface_->AddObstacle(o->rest_);
      o->carved_ = o->rest_;
    } else if (CornerMove(o->carved_, o->rest_) > 0.0f) {
      // The hole follows rest_ rather than the live box, so movement within the threshold leaves
      // it unchanged.
      surface_->MoveObstacle(o->carveId_, o->rest_);
      o->carved_ = o->rest_;
    }
  }
}

void NavigationSystem::AnimationUpdate(float dt) {
  if (agents_.empty() && obstacles_.empty() && !surface_) return;
  Surface();
  UpdateObstacles();
  // Holes go in before the crowd steps, so agents walk on this frame's surface.
  surface_->ApplyObstacleChanges();

  for (NavMeshAgent* agent : agents_) {
    Place(*agent);
    if (agent->id_ < 0) continue;
    const NavAgentParams params = agent->Params();
    if (!(params == agent->sent_)) {
      crowd_->SetParams(agent->id_, params);
      agent->sent_ = params;
    }
    if (agent->updatePosition) {
      const Vector3 at = agent->transform().position();
      // written_ is where the system last left the object, so a larger gap means an outside move.
      // Agents off the surface are offered their position every frame, which lets them join once
      // there is ground for them.
      if (!crowd_->IsOnNavMesh(agent->id_) || glm::distance(at, agent->written_) > kMovedElsewhere) {
        crowd_->MoveAgent(agent->id_, at);
      }
    }
  }
  if (dt > 0.0f) crowd_->Update(dt);

  for (NavMeshAgent* agent : agents_) {
    if (agent->id_ < 0) continue;
    Transform& t = agent->transform();
    if (agent->updatePosition && crowd_->IsOnNavMesh(agent->id_)) {
      agent->written_ = crowd_->Position(agent->id_);
      t.SetPosition(agent->written_);
    } else {
      // The baseline follows the object while the crowd isn't driving it.
      agent->written_ = t.position();
    }
    if (agent->updateRotation && dt > 0.0f) {
      Vector3 v = crowd_->Velocity(agent->id_);
      // Height is dropped so that walking on a slope doesn't tilt the object.
      v.y = 0;
      if (glm::length(v) > kTurnSpeed) {
        // The turn is capped per frame: an angularSpeed of 120 with dt 0.02 allows 2.4 degrees.
        t.SetRotation(mathf::RotateTowards(t.rotation(), mathf::LookRotation(v), agent->angularSpeed * dt));
      }
    }
  }
}

bool NavMesh::SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
  // Going through Surface() means that the first query after a source change pays for the rebuild.
  return Engine::Current().System<NavigationSystem>().Surface().SamplePosition(
      sourcePosition, hit, maxDistance, static_cast<NavAreaMask>(areaMask));
}

bool NavMesh::CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path) {
  return Engine::Current().System<NavigationSystem>().Surface().CalculatePath(
      sourcePosition, targetPosition, static_cast<NavAreaMask>(areaMask), path);
}

NavMeshTriangulation NavMesh::CalculateTriangulation() {
  return Engine::Current().System<NavigationSystem>().Surface().CalculateTriangulation();
}

}  // namespace cc
