#pragma once
// Particle systems: muzzle flashes, shells, impact puffs, exhaust. A system emits particles
// from its object's position into a cone around its forward axis; they fly on in world
// space, slowed by nothing, pulled down by gravity times gravityModifier, and die after
// their lifetime. The render phase moves them on with game time (a paused game freezes
// them) and every random draw goes through the engine's random source, so a headless run
// with the same seed makes the same particles.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/mathf.h"

namespace cc {

struct EmissionModule {
  bool enabled = true;
  float rateOverTime = 10;  // particles per second while the system emits
};

struct Particle {
  Vector3 position{0};
  Vector3 velocity{0};  // world units per second
  Color color;
  float size = 1;       // world units across
  float lifetime = 1;   // seconds it lives in all
  float remaining = 1;  // seconds left
};

class ParticleSystem : public Component {
 public:
  bool playOnAwake = true;   // starts in the first render phase after its object comes on
  bool loop = true;          // false: emits for `duration` seconds, then winds down
  float duration = 5;        // seconds of one emission cycle
  float startLifetime = 5;   // seconds
  float startSpeed = 5;      // world units per second
  float startSize = 1;       // world units
  Color startColor = Color::White();
  float gravityModifier = 0; // 1 pulls at 9.81 units/s²
  float shapeAngle = 25;     // degrees from the forward axis to the edge of the emission cone
  int maxParticles = 1000;   // emission stops while this many live
  EmissionModule emission;

  // Starts emitting (a playing system is left as it is). The systems on child objects
  // follow when withChildren is true, as an effect made of several parts expects.
  void Play(bool withChildren = true);
  // Stops emitting; live particles fly on until they die unless clear is true.
  void Stop(bool withChildren = true, bool clear = false);
  void Clear(bool withChildren = true);
  // Emits count particles at once, whether or not the system is playing.
  void Emit(int count);

  // From Play until Stop, or for a system that does not loop, until its duration is over
  // and its last particle has died.
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  bool isStopped() const { return !playing_ && particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  float time() const { return time_; }  // seconds into the current cycle

  // Moves the system on by dt seconds of game time: ages and moves the live particles,
  // then emits what is due. The render phase calls it once a frame.
  void Simulate(float dt);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderSystem;
  void EmitOne();
  template <class F>
  void ForTree(bool withChildren, F&& f);

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  bool awakePending_ = false;  // on, but not yet through a render phase
  float time_ = 0;
  float pending_ = 0;  // fraction of a particle owed to the next frame
  int slot_ = -1;
};

}  // namespace cc
