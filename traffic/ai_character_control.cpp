#include "traffic/ai_character_control.h"

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navigation_system.h"
#include "engine/physics/physics.h"
#include "locomotion/third_person_character.h"
#include "traffic/destroy_game_object.h"

namespace cc {

static const auto registration = Register<AICharacterControl>("AICharacterControl")
                                     .Field("playerRoot", &AICharacterControl::playerRoot)
                                     .Field("deathSoundClips", &AICharacterControl::deathSoundClips);

void AICharacterControl::Start() {
  agent_ = GetComponentInChildren<NavMeshAgent>();
  character_ = GetComponent<ThirdPersonCharacter>();
  if (NavMeshAgent* a = agent_.Get()) {
    a->updateRotation = false;  // the locomotion turns the body
    a->updatePosition = true;
  }
}

void AICharacterControl::FixedUpdate() {
  NavMeshAgent* a = agent_.Get();
  if (!a || !a->enabled()) return;
  if (a->pathPending()) return;
  MuckAbout();
  ThirdPersonCharacter* c = character_.Get();
  if (!c) return;
  if (a->remainingDistance() > a->stoppingDistance)
    c->Move(a->desiredVelocity() / 2.0f, false, false);
  else
    c->Move(Vector3(0.0f), false, false);
}

void AICharacterControl::MuckAbout() {
  NavMeshAgent* a = agent_.Get();
  if (mathf::Magnitude(a->desiredVelocity()) >= 0.1f) return;
  // Nothing walkable near the drawn point: no destination, and the next step draws again.
  if (std::optional<Vector3> target = GetRandomTargetPoint()) a->SetDestination(*target);
}

std::optional<Vector3> AICharacterControl::GetRandomTargetPoint() {
  if (boundsSize < 0) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    minBoundsPoint = Vector3(inf);
    maxBoundsPoint = Vector3(-inf);
    for (const Vector3& v : NavMesh::CalculateTriangulation().vertices) {
      minBoundsPoint = glm::min(minBoundsPoint, v);
      maxBoundsPoint = glm::max(maxBoundsPoint, v);
    }
    boundsSize = mathf::Distance(minBoundsPoint, maxBoundsPoint);
    if (!std::isfinite(boundsSize)) {
      // No surface yet: measure again next time.
      boundsSize = -inf;
      return std::nullopt;
    }
  }
  const Vector3 drawn(Random::Range(minBoundsPoint.x, maxBoundsPoint.x), Random::Range(minBoundsPoint.y, maxBoundsPoint.y),
                      Random::Range(minBoundsPoint.z, maxBoundsPoint.z));
  // Snapped onto the areas the agent walks on: the city marks its pavements with an area type
  // of their own, so a fixed mask of the first area would find nothing there.
  NavMeshHit hit;
  const int areas = agent_ ? agent_->areaMask : NavMesh::AllAreas;
  if (!NavMesh::SamplePosition(drawn, hit, boundsSize / 100, areas)) return std::nullopt;
  return hit.position;
}

void AICharacterControl::OnCollisionEnter(const Collision& collision) {
  if (!collision.collider || !collision.collider->CompareTag("Vehicle")) return;
  if (!collision.rigidbody || mathf::Magnitude(collision.rigidbody->velocity()) <= kRunOverSpeed) return;

  // 1. Nothing of the walk runs again.
  Destroy(this);
  // 2. The standing body gives way to the limbs.
  GameObject& self = gameObject();
  if (Rigidbody* body = self.GetComponent<Rigidbody>()) body->isKinematic = true;
  if (Collider* own = self.GetComponent<Collider>()) own->isTrigger = true;
  if (Animator* animator = self.GetComponent<Animator>()) {
    // The figure would stand on in its held pose: a "Gone" state, where the controller has
    // one, leaves the fallen limbs alone on the street.
    const auto& controller = animator->runtimeAnimatorController;
    if (controller && !controller->layers.empty() && controller->layers[0].StateIndex("Gone") >= 0)
      animator->Play("Gone", 0);
    animator->SetEnabled(false);
  }
  if (NavMeshAgent* a = agent_.Get()) Destroy(a);
  if (ThirdPersonCharacter* c = character_.Get()) c->SetEnabled(false);
  // 3.
  DisableRagdoll(true);
  // 4. A scream.
  if (AudioSource* voice = self.GetComponent<AudioSource>(); voice && !deathSoundClips.empty()) {
    voice->clip = deathSoundClips[static_cast<std::size_t>(Random::Range(0, static_cast<int>(deathSoundClips.size())))];
    voice->Play();
  }
  // 5. Gone 10 s later; a pedestrian of the traffic gives its place back then, once.
  if (DestroyGameObject* cleanup = self.GetComponent<DestroyGameObject>())
    cleanup->RemoveAfter(kRemoveDelay);
  else
    Destroy(&self, kRemoveDelay);
}

void AICharacterControl::DisableRagdoll(bool active) {
  if (!playerRoot) return;
  for (Rigidbody* limb : playerRoot->gameObject().GetComponentsInChildren<Rigidbody>()) limb->isKinematic = !active;
  for (Collider* limb : playerRoot->gameObject().GetComponentsInChildren<Collider>()) limb->SetEnabled(active);
}

}  // namespace cc
