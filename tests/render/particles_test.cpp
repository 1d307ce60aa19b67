// Particle systems: play and stop, one-shot effects winding down, switching objects on
// and off, children following their parent effect, and the same particles from the same seed.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/render/render_system.h"

namespace cc {
namespace {

// Sets the fields after AddComponent, which works because playOnAwake is acted on when frames run,
// not while the component is being added. The engine owns the object, so the returned pointer must
// not outlive it.
ParticleSystem* MakeSystem(Engine& engine, float rate, float lifetime, bool playOnAwake = false) {
  GameObject* o = engine.CreateObject("Effect");
  ParticleSystem* p = o->AddComponent<ParticleSystem>();
  p->playOnAwake = playOnAwake;
  p->emission.rateOverTime = rate;
  p->startLifetime = lifetime;
  return p;
}

TEST(Particles, PlayEmitsStopLetsTheLiveOnesDie) {
  Engine engine;
  // 60 a second is one a frame at 60 frames a second.
  ParticleSystem* p = MakeSystem(engine, 60, 0.5f);
  engine.RunFrames(10);
  EXPECT_FALSE(p->isPlaying());
  EXPECT_EQ(p->particleCount(), 0);

  p->Play();
  engine.RunSeconds(1);
  EXPECT_TRUE(p->isPlaying());
  EXPECT_TRUE(p->isEmitting());
  // The run lasts twice the lifetime, so births and deaths balance: 60 a second times 0.5 s is 30.
  // The margin of 1 covers a particle born or dying on the last frame.
  EXPECT_NEAR(p->particleCount(), 30, 1) << "half a second of particles is alive";
  EXPECT_EQ(engine.System<RenderSystem>().Frame().particles.size(), static_cast<size_t>(p->particleCount()));

  p->Stop();
  EXPECT_FALSE(p->isPlaying());
  EXPECT_FALSE(p->isEmitting());
  const int atStop = p->particleCount();
  // Half a lifetime after the stop only the younger half is left, about 15 of 30; the further 0.3
  // s makes 0.55 s, longer than any particle lives. isPlaying turns false at once, isStopped only
  // when the last particle is gone.
  engine.RunSeconds(0.25f);
  EXPECT_GT(p->particleCount(), 0);
  EXPECT_LT(p->particleCount(), atStop);
  EXPECT_FALSE(p->isStopped());
  engine.RunSeconds(0.3f);
  EXPECT_EQ(p->particleCount(), 0);
  EXPECT_TRUE(p->isStopped());

  p->Play();
  engine.RunSeconds(0.5f);
  p->Stop(true, true);
  EXPECT_EQ(p->particleCount(), 0) << "stop and clear";

  // The emission rate set while playing (a boost flame blending to 0) takes effect at once.
  p->Play();
  engine.RunSeconds(0.5f);
  // The 0.6 s outlasts the 0.5 s lifetime, so every particle born before the change is gone, yet
  // without a Stop the system still counts as playing.
  p->emission.rateOverTime = 0;
  engine.RunSeconds(0.6f);
  EXPECT_EQ(p->particleCount(), 0);
  EXPECT_TRUE(p->isPlaying());
}

TEST(Particles, AOneShotEmitsForItsDurationAndThenEnds) {
  Engine engine;
  ParticleSystem* p = MakeSystem(engine, 60, 1);
  p->loop = false;
  p->duration = 0.5f;
  p->Play();
  // Emission ends at 0.5 s with 60 * 0.5 = 30 particles, and at 0.75 s the oldest has not reached
  // its lifetime of 1 s. The last ones die at about 1.5 s, before the check at 1.75 s.
  engine.RunSeconds(0.75f);
  EXPECT_NEAR(p->particleCount(), 30, 1);
  EXPECT_FALSE(p->isEmitting());
  EXPECT_TRUE(p->isPlaying()) << "still playing while its particles live";
  engine.RunSeconds(1);
  EXPECT_EQ(p->particleCount(), 0);
  EXPECT_FALSE(p->isPlaying());

  // Played again (a muzzle flash on every shot), it starts a new cycle.
  p->Play();
  engine.RunSeconds(0.25f);
  EXPECT_TRUE(p->isEmitting());
  EXPECT_GT(p->particleCount(), 0);
}

TEST(Particles, FollowTheirObjectOnAndOffAndTheirParentEffect) {
  Engine engine;
  ParticleSystem* parent = MakeSystem(engine, 60, 1, /*playOnAwake=*/true);
  ParticleSystem* shells = MakeSystem(engine, 60, 1);
  // Starting on awake is each system's own matter: the parent starts by itself and leaves this
  // child quiet, while an explicit Play further down reaches it.
  shells->transform().SetParent(&parent->transform());
  engine.RunFrames(5);
  EXPECT_TRUE(parent->isPlaying()) << "play on awake";
  EXPECT_FALSE(shells->isPlaying());

  // Stopped by its owner before the first frame (a muzzle flash waiting for a shot), a
  // play-on-awake effect stays quiet.
  ParticleSystem* muzzle = MakeSystem(engine, 60, 1, true);
  muzzle->Stop();
  engine.RunFrames(2);
  EXPECT_FALSE(muzzle->isPlaying());
  EXPECT_EQ(muzzle->particleCount(), 0);

  parent->Stop();
  parent->Play();
  EXPECT_TRUE(shells->isPlaying()) << "children play with their parent";
  // The child is still playing from the Play before, so a Stop that wrongly spread to it would
  // show here.
  parent->Play(false);
  parent->Stop(false);
  EXPECT_FALSE(parent->isPlaying());
  EXPECT_TRUE(shells->isPlaying()) << "without children only the system itself stops";

  engine.RunFrames(5);
  // No frame runs between the switch and the checks, so the clearing has to happen inside
  // SetActive, and for children as well.
  parent->gameObject().SetActive(false);
  EXPECT_EQ(shells->particleCount(), 0) << "switching an effect off clears it";
  EXPECT_FALSE(shells->isPlaying());
  parent->Play();
  EXPECT_FALSE(parent->isPlaying()) << "an inactive effect does not start";
  parent->gameObject().SetActive(true);
  engine.RunFrames(1);
  EXPECT_TRUE(parent->isPlaying()) << "on again, it plays on awake";
  EXPECT_FALSE(shells->isPlaying());
}

TEST(Particles, FlyInTheConeAndFreezeWithGameTime) {
  Engine engine;
  ParticleSystem* p = MakeSystem(engine, 120, 5);
  p->transform().SetPosition({3, 1, 0});
  p->transform().SetEulerAngles({0, 90, 0});  // forward is +X
  p->shapeAngle = 20;
  p->startSpeed = 4;
  p->startSize = 0.3f;
  p->startColor = Color::Yellow();
  p->Play();
  engine.RunSeconds(0.5f);
  // 120 a second for 0.5 s gives about 60, and none dies within the 5 s lifetime.
  ASSERT_GT(p->particleCount(), 50);
  for (const Particle& q : p->particles()) {
    EXPECT_NEAR(glm::length(q.velocity), 4, 1e-3f);
    EXPECT_LE(mathf::Angle(q.velocity, {1, 0, 0}), 20.01f);
    EXPECT_GE(q.position.x, 3);
    EXPECT_EQ(q.color, Color::Yellow());
    EXPECT_FLOAT_EQ(q.size, 0.3f);
  }

  // A copy, since the system goes on changing its own list. RunRealSeconds is used because game
  // time stands still at scale 0.
  const std::vector<Particle> before = p->particles();
  Time::SetTimeScale(0);
  engine.RunRealSeconds(0.5f);
  ASSERT_EQ(p->particles().size(), before.size());
  EXPECT_EQ(p->particles().front().position, before.front().position);
  Time::SetTimeScale(1);

  p->gravityModifier = 1;
  const float vy = p->particles().front().velocity.y;
  engine.RunSeconds(0.5f);
  // Gravity takes 9.81 * 0.5 = 4.905 off the upward speed; the tolerance allows for whole frames.
  // The front particle is the same one throughout, being far younger than 5 s.
  EXPECT_NEAR(p->particles().front().velocity.y, vy - 9.81f * 0.5f, 0.05f);
}

TEST(Particles, TheSameSeedMakesTheSameParticles) {
  // Each run builds its own engine, so the seed is the only difference. Particles live 2 s and the
  // run lasts 1 s, so every position emitted is still there to compare, and exactly, without a
  // tolerance.
  auto run = [](uint64_t seed) {
    EngineOptions options;
    options.seed = seed;
    Engine engine(options);
    ParticleSystem* p = MakeSystem(engine, 30, 2);
    p->Play();
    engine.RunSeconds(1);
    std::vector<Vector3> out;
    for (const Particle& q : p->particles()) out.push_back(q.position);
    return out;
  };
  const auto first = run(7);
  EXPECT_EQ(first, run(7));
  EXPECT_NE(first, run(8));
}

}  // namespace
}  // namespace cc
