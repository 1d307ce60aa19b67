/*
 * Emits particles into a cone and moves them under gravity until their lifetime runs out. The
 * render phase calls Simulate, which starts a waiting system, ages and moves the live particles,
 * then emits what is due through Emit and EmitOne. emitting_ means the emission cycle is running;
 * playing_ also covers the time a system that does not loop needs for its last particles to die.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/render/render_system.h"

namespace cc {
namespace {

const auto emissionRecord = Record<EmissionModule>("EmissionModule")
                                .Field("enabled", &EmissionModule::enabled)
                                .Field("rateOverTime", &EmissionModule::rateOverTime);

const auto registration = Register<ParticleSystem>("ParticleSystem")
                              .Field("playOnAwake", &ParticleSystem::playOnAwake)
                              .Field("loop", &ParticleSystem::loop)
                              .Field("duration", &ParticleSystem::duration)
                              .Field("startLifetime", &ParticleSystem::startLifetime)
                              .Field("startSpeed", &ParticleSystem::startSpeed)
                              .Field("startSize", &ParticleSystem::startSize)
                              .Field("startColor", &ParticleSystem::startColor)
                              .Field("gravityModifier", &ParticleSystem::gravityModifier)
                              .Field("shapeAngle", &ParticleSystem::shapeAngle)
                              .Field("maxParticles", &ParticleSystem::maxParticles)
                              .Field("emission", &ParticleSystem::emission);

constexpr float kGravity = 9.81f;

}  // namespace

template <class F>
void ParticleSystem::ForTree(bool withChildren, F&& f) {
  if (!withChildren) {
    f(*this);
    return;
  }
  for (ParticleSystem* p : gameObject().GetComponentsInChildren<ParticleSystem>(true)) f(*p);
}

void ParticleSystem::Play(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) {
    if (!p.gameObject().activeInHierarchy()) return;  // an effect that is switched off stays off
    p.awakePending_ = false;
    // Playing an emitting system again does not restart its cycle. One that is winding down begins
    // a new cycle, and its old particles fly on.
    if (!p.emitting_) {
      p.time_ = 0;
      p.pending_ = 0;
      p.emitting_ = true;
    }
    p.playing_ = true;
  });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  ForTree(withChildren, [clear](ParticleSystem& p) {
    p.awakePending_ = false;
    p.emitting_ = false;
    p.playing_ = false;
    p.pending_ = 0;
    if (clear) p.particles_.clear();
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) {
    p.particles_.clear();
    // With no particles left, a system that was only winding down is finished; an emitting one
    // plays on.
    if (!p.emitting_) p.playing_ = false;
  });
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count && particleCount() < maxParticles; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  // A direction inside the cone: a point of the unit disc, stretched to the cone's width
  // one unit ahead.
  const float angle = std::clamp(shapeAngle, 0.0f, 89.0f);
  // At 45 degrees the tangent is 1, so a draw at the disc's rim gives (1, 0, 1), which is 45
  // degrees off forward. The clamp stops short of 90, where the tangent has no bound.
  const Vector2 spread = Random::insideUnitCircle() * std::tan(glm::radians(angle));
  const Vector3 local = glm::normalize(Vector3(spread.x, spread.y, 1));
  const Transform& t = transform();
  Particle p;
  p.position = t.position();
  p.velocity = t.rotation() * local * startSpeed;
  p.color = startColor;
  p.size = startSize;
  p.lifetime = p.remaining = std::max(startLifetime, 1e-3f);
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (awakePending_) {
    awakePending_ = false;
    // Without children, since each system has its own playOnAwake and waits for its own Simulate.
    // This comes before the dt check, so a system starts even in a paused frame.
    if (playOnAwake) Play(false);
  }
  if (dt <= 0) return;

  const float fall = -kGravity * gravityModifier * dt;
  for (Particle& p : particles_) {
    p.remaining -= dt;
    p.velocity.y += fall;
    p.position += p.velocity * dt;
  }
  // Dead particles go before emission, so they free room under maxParticles; new ones are not aged
  // until the next call.
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.remaining <= 0; }),
                   particles_.end());

  if (emitting_) {
    float span = dt;  // the part of this frame inside the emission cycle
    // With duration 5, time_ 4.75 and dt 0.5, only 0.25 s counts: at rate 10 that owes 2.5
    // particles, not 5.
    if (!loop) span = std::clamp(duration - time_, 0.0f, dt);
    time_ += dt;
    if (loop && duration > 0) {
      time_ = std::fmod(time_, duration);
    } else if (!loop && time_ >= duration) {
      time_ = std::max(duration, 0.0f);
      emitting_ = false;
    }
    if (emission.enabled) {
      pending_ += std::max(emission.rateOverTime, 0.0f) * span;
      const int due = static_cast<int>(pending_);
      // The whole part is taken off before Emit runs, so particles refused at maxParticles are
      // dropped rather than saved up for a later burst.
      pending_ -= static_cast<float>(due);
      Emit(due);
    }
  }
  // A system that does not loop has played out once its last particle is gone.
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::OnEnable() {
  gameObject().engine().System<RenderSystem>().Add(*this);
  // Started in the next render phase, so that whoever made or switched on the effect can
  // still set it up, or stop it, first.
  awakePending_ = true;
}

void ParticleSystem::OnDisable() {
  if (auto* r = gameObject().engine().FindSystem<RenderSystem>()) r->Remove(*this);
  // Live particles are cleared as well, so the system comes back on empty; those on child objects
  // are not touched here.
  Stop(false, true);
  awakePending_ = false;
}

}  // namespace cc
