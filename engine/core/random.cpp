/*
 * Draws all its numbers from one shared, unlocked generator with a fixed starting seed, so the
 * same calls in the same order repeat the same values; InitState restarts the sequence.
 */
#include "engine/core/random.h"

#include <random>

namespace cc {
namespace {
std::mt19937_64& Engine() {
  static std::mt19937_64 gen(0x5eedc17ULL);
  return gen;
}
// 24 random bits give every float of [0, 1] on an even grid, both ends included.
float Unit() { return static_cast<float>(Engine()() >> 40) / static_cast<float>((1u << 24) - 1); }
}  // namespace

void Random::InitState(uint64_t seed) { Engine().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widening before the subtraction keeps the largest int ranges from overflowing. Range(-2, 3)
  // has span 5 and yields -2 to 2.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(minInclusive + static_cast<int64_t>(Engine()() % span));
}

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Unit();
}

float Random::value() { return Unit(); }

Vector3 Random::insideUnitSphere() {
  // Points outside the sphere are redrawn, so the number of draws used varies.
  for (;;) {
    Vector3 p(Unit() * 2 - 1, Unit() * 2 - 1, Unit() * 2 - 1);
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

Vector2 Random::insideUnitCircle() {
  for (;;) {
    Vector2 p(Unit() * 2 - 1, Unit() * 2 - 1);
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

}  // namespace cc
