// Contact reports: the pairs touching after a step, compared with the step before.

#include <algorithm>

#include "engine/physics/physics_internal.h"

namespace cc {
namespace detail {

namespace {

// Solid contacts count as touching up to this gap; it keeps a body resting on the
// ground from flickering between touching and not. Triggers need a real overlap.
constexpr float kSolidContactGap = 0.01f;

}  // namespace

void WorldImpl::CollectContacts() {
  std::unordered_map<std::uint64_t, PairRec> now;
  std::unordered_map<std::uint64_t, glm::vec3> nearNow;
  int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (!IsOwn(o0) || !IsOwn(o1)) continue;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      ColliderRec* c0 = ColliderOfObject(o0, pt.m_index0);
      ColliderRec* c1 = ColliderOfObject(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      bool swap = c0->serial > c1->serial;
      ColliderRec* a = swap ? c1 : c0;
      ColliderRec* b = swap ? c0 : c1;
      std::uint64_t key = (std::uint64_t(a->serial) << 32) | b->serial;
      auto [near, firstSeen] = nearNow.try_emplace(key);
      if (firstSeen) {
        auto old = approach.find(key);
        near->second = old != approach.end() ? old->second : a->body->velocityBefore - b->body->velocityBefore;
      }
      bool trigger = c0->desc.isTrigger || c1->desc.isTrigger;
      if (pt.getDistance() > (trigger ? 0.0f : kSolidContactGap)) continue;
      auto [it, inserted] = now.try_emplace(key);
      PairRec& pair = it->second;
      if (inserted) {
        pair.a = a->id;
        pair.b = b->id;
        pair.bodyA = a->body->id;
        pair.bodyB = b->body->id;
        pair.userA = a->desc.user;
        pair.userB = b->desc.user;
        pair.bodyUserA = a->body->desc.user;
        pair.bodyUserB = b->body->desc.user;
        pair.trigger = trigger;
        pair.relativeVelocity = a->body->velocityBefore - b->body->velocityBefore;
        if (!pairs.count(key)) pair.relativeVelocity = near->second;
      }
      if (!trigger) {
        ContactSample cp;
        cp.point = 0.5f * (ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB()));
        glm::vec3 n = ToGlm(pt.m_normalWorldOnB);  // from body1 toward body0
        cp.normal = swap ? -n : n;
        cp.separation = pt.getDistance();
        pair.points.push_back(cp);
      }
    }
  }

  std::vector<std::pair<std::uint64_t, ContactEvent>> out;
  out.reserve(now.size() + pairs.size());
  auto toEvent = [](const PairRec& p, ContactPhase phase) {
    ContactEvent e;
    e.phase = phase;
    e.trigger = p.trigger;
    e.colliderA = p.a;
    e.colliderB = p.b;
    e.bodyA = p.bodyA;
    e.bodyB = p.bodyB;
    e.userA = p.userA;
    e.userB = p.userB;
    e.bodyUserA = p.bodyUserA;
    e.bodyUserB = p.bodyUserB;
    e.relativeVelocity = p.relativeVelocity;
    if (phase != ContactPhase::Exit) e.points = p.points;
    return e;
  };
  for (auto& [key, p] : now) {
    auto old = pairs.find(key);
    // A pair that changed from solid to trigger (or back) ends one kind and starts the other.
    if (old != pairs.end() && old->second.trigger != p.trigger) {
      out.emplace_back(key, toEvent(old->second, ContactPhase::Exit));
      old = pairs.end();
    }
    out.emplace_back(key, toEvent(p, old == pairs.end() ? ContactPhase::Enter : ContactPhase::Stay));
  }
  for (auto& [key, p] : pairs)
    if (!now.count(key)) out.emplace_back(key, toEvent(p, ContactPhase::Exit));
  std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
    if (x.first != y.first) return x.first < y.first;
    // An exit of a pair comes before its new start.
    return (x.second.phase == ContactPhase::Exit) > (y.second.phase == ContactPhase::Exit);
  });
  events.clear();
  events.reserve(out.size());
  for (auto& [key, e] : out) events.push_back(std::move(e));
  pairs = std::move(now);
  approach = std::move(nearNow);
}

}  // namespace detail
}  // namespace cc
