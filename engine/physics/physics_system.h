#pragma once
// The physics service of the engine. At every physics step, after FixedUpdate, it
//   1. brings the world up to date with the scene: rigidbody settings, objects that were
//      moved, parented or re-parented (a moved kinematic body travels there, pushing; a
//      moved dynamic body is put there), collider shapes, sizes, layers and attachment,
//      wheel settings and inputs;
//   2. steps the world;
//   3. writes the dynamic bodies' poses to their objects;
//   4. calls OnCollisionEnter/Stay/Exit and OnTriggerEnter/Stay/Exit on the components of
//      both objects of each pair, and of the Rigidbody's object when a collider sits on a
//      child of it.
// Rigidbodies, colliders and wheels join the world when enabled and leave it when disabled,
// deactivated or destroyed. Contacts with a collider that has left end with an exit
// callback while both components still exist; one destroyed in the meantime is skipped.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"

namespace cc {

class Rigidbody;
class Collider;
class WheelCollider;

class PhysicsSystem : public EngineSystem {
 public:
  explicit PhysicsSystem(Engine& engine);
  ~PhysicsSystem() override;
  int Order() const override { return 200; }  // after the animation system's moves (100)
  void FixedStep(float dt) override;
  void Render() override;    // interpolated poses of bodies that ask for them
  // Changes made during the frame reach the world before the next frame's queries, even
  // when no physics step falls in between.
  void EndFrame() override;
  void SceneStartsAlike() override { world_.StartAfresh(); }

  PhysicsWorld& world() { return world_; }
  const PhysicsWorld& world() const { return world_; }
  // The collider a world handle stands for; null once it has left or been destroyed.
  Collider* ColliderFor(std::uintptr_t user) const;
  bool queriesHitTriggers = true;

  // Brings one body's settings (and a move of its object) to the world now, so that a force
  // or a velocity given right after changing them uses them.
  void Refresh(Rigidbody& body);

  // The enabled rigid bodies of active objects.
  const std::vector<Rigidbody*>& bodies() const { return bodies_; }

  // Membership, from the components' OnEnable / OnDisable.
  void Join(Rigidbody& body);
  void Leave(Rigidbody& body);
  void Join(Collider& collider);
  void Leave(Collider& collider);
  void Join(WheelCollider& wheel);
  void Leave(WheelCollider& wheel);

 private:
  // everything: also the colliders that stand alone (once a frame is enough for those)
  void SyncScene(bool everything);
  void TakeStandingMoves();
  void SyncBody(Rigidbody& body);
  void SyncCollider(Collider& collider, bool force);
  void Attach(Collider& collider);
  void Detach(Collider& collider);
  void SyncWheel(WheelCollider& wheel);
  void WriteBack();
  void Deliver();
  Rigidbody* FindBodyFor(const Transform& t) const;

  PhysicsWorld world_;
  std::vector<Rigidbody*> bodies_;
  std::vector<Collider*> colliders_;  // every joined collider, in the order they joined
  // Of those, the ones riding a body (same order): looked at in every step.
  std::vector<Collider*> riders_;
  // The objects of colliders that stand alone: they are looked at again only once one moves.
  TransformWatch standing_;
  std::uint64_t nextJoin_ = 0;
  std::vector<Collider*> due_;  // what a pass looks at: a copy, as syncing may change the lists
  std::vector<WheelCollider*> wheels_;
  std::unordered_map<std::uint64_t, Ref<Collider>> bySerial_;
  std::vector<std::uint64_t> retiring_;  // left during this step: forgotten after its reports
  std::uint64_t nextSerial_ = 1;
  // The engine's hierarchy version at the last sync of each kind, and whether it moved since
  // (then the body each collider and wheel rides is looked up again).
  std::uint64_t treeSeenByStep_ = 0;
  std::uint64_t treeSeenByFrame_ = 0;
  bool treeChanged_ = true;
};

}  // namespace cc
