#pragma once
// A civilian in the street. It walks only while the player's vehicle is near (the vehicle's
// trigger detector switches it on and off); hurt, it screams and runs for 6 s; run over by a
// fast car or bike, shot or beaten to death, it falls, pays the player its kill cash and is
// gone 2.5 s later. Shots (always 10), melee blows and vehicles all go through GetDamage.
#include <memory>
#include <vector>

#include "engine/core/component.h"

namespace cc {

class AudioClip;
class AudioSource;
class NavMeshAgent;

class CiviliansAI : public Behaviour {
 public:
  Ref<Transform> path;          // parent of the civilian's route points
  int startingPoint = 0;        // index of the first route point
  std::shared_ptr<AudioClip> leftFootStep, rightFootStep;
  std::shared_ptr<AudioClip> scream;  // when hurt
  std::shared_ptr<AudioClip> death;
  Ref<AudioSource> deathAudio;  // the first audio source on the civilian or below it
  float health = 100;
  int killCashPoint = 50;       // paid to the player at its death

  void Start() override;
  void OnCollisionEnter(const Collision& collision) override;

  void GetDamage(float damageAmt);
  void Run();
  void IncreaseSpeed();
  void EndRun();
  void Death();
  void LeftFoot();
  void RightFoot();

  bool isDead() const { return isDead_; }
  Transform* target() const { return target_.Get(); }
  int counter() const { return counter_; }
  const std::vector<Ref<Transform>>& points() const { return points_; }

 private:
  void TakeParts();
  std::vector<Ref<Transform>> points_;
  Ref<NavMeshAgent> agent_;
  int counter_ = 0;
  Ref<Transform> target_;
  bool isDead_ = false;
  Ref<AudioSource> myAudio_;
  bool partsTaken_ = false;
};

}  // namespace cc
