/*
 * Provides scalar, angle, vector and quaternion arithmetic for movement and aiming. Angles go in
 * and come out in degrees and are converted to radians only around the trigonometric calls. The
 * angle functions rest on Repeat and DeltaAngle, which handle the wrap at 360. The SmoothDamp
 * functions keep no state of their own: the caller stores the velocity and passes the same
 * variable back each frame. Degenerate input such as a zero vector gets a fixed answer instead of
 * a division by zero.
 */
#include "engine/core/mathf.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/quaternion.hpp>

namespace cc::mathf {

float Repeat(float t, float length) {
  if (length <= 0) return 0;
  // floor makes negative input wrap upwards: Repeat(-30, 360) is -30 + 360 = 330. The clamp
  // catches rounding that lands just outside the range.
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
  t = Repeat(t, length * 2);
  // Folds the second half of a double-length cycle back: t = 5 with length 3 gives 3 - |5 - 3| =
  // 1.
  return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  // Takes the shorter way round: from 10 to 350 is 340, which becomes -20. An exact half turn
  // stays +180.
  if (d > 180.0f) d -= 360.0f;
  return d;
}

// The result is not wrapped: halfway from 350 to 10 is 360, not 0.
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  // Aims at the unwrapped target, so the step crosses 360 the short way: from 350 to 10 by 5 gives
  // 355.
  return MoveTowards(current, current + delta, maxDelta);
}

Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
  Vector3 d = target - current;
  float len = glm::length(d);
  // The zero test matters for a negative step, which fails the first comparison and would divide
  // by zero below.
  if (len <= maxDistanceDelta || len == 0) return target;
  return current + d / len * maxDistanceDelta;
}

float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

// The spring is the usual critically damped one, integrated with a rational approximation
// of exp(-omega*dt) so that it stays stable for any frame time.
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  // The floor keeps omega finite when smoothTime is zero.
  smoothTime = std::max(0.0001f, smoothTime);
  // Leaves the velocity untouched on a paused frame and keeps deltaTime from being a zero divisor
  // below.
  if (deltaTime <= 0) return current;
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // With smoothTime 0.2 and deltaTime 0.1, x is 1 and decay is 1 / 2.715 = 0.368, close to
  // exp(-1). From rest at 0 towards 10, the output is then 10 - 20 * 0.368, about 2.6.
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTarget = target;
  float maxChange = maxSpeed * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  // Limits speed by pulling the target nearer, which is why the overshoot test needs
  // originalTarget.
  target = current - change;
  float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  if ((originalTarget - current > 0.0f) == (output > originalTarget)) {  // never overshoot
    output = originalTarget;
    currentVelocity = (output - originalTarget) / deltaTime;
  }
  return output;
}

float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
  // Moves the target to within half a turn of current; the result can therefore leave 0 to 360.
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, currentVelocity, smoothTime, deltaTime, maxSpeed);
}

Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime, float deltaTime,
                   float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  if (deltaTime <= 0) return current;
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vector3 change = current - target;
  Vector3 originalTarget = target;
  // Clamps the length as a whole, not each axis, so the speed limit does not bend the direction.
  change = ClampMagnitude(change, maxSpeed * smoothTime);
  target = current - change;
  Vector3 temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * decay;
  Vector3 output = target + (change + temp) * decay;
  // A positive dot means the output lies beyond the target, seen from the starting point.
  if (glm::dot(originalTarget - current, output - originalTarget) > 0) {
    output = originalTarget;
    currentVelocity = (output - originalTarget) / deltaTime;
  }
  return output;
}

Vector3 Normalized(Vector3 v) {
  float len = glm::length(v);
  // Exactly zero for tiny input; AngleAxis, LookRotation and FromToRotation compare against that
  // to return the identity.
  return len > 1e-5f ? v / len : Vector3(0);
}

Vector3 ClampMagnitude(Vector3 v, float maxLength) {
  float sq = glm::dot(v, v);
  if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
  return v;
}

Vector3 ProjectOnPlane(Vector3 v, Vector3 n) {
  float sq = glm::dot(n, n);
  if (sq < Epsilon) return v;
  // Dividing by the squared length means n need not be a unit vector. For a near-zero n this
  // returns v and Project returns zero, so the two still add up to v.
  return v - n * glm::dot(v, n) / sq;
}

Vector3 Project(Vector3 v, Vector3 onNormal) {
  float sq = glm::dot(onNormal, onNormal);
  if (sq < Epsilon) return Vector3(0);
  return onNormal * glm::dot(v, onNormal) / sq;
}

float Angle(Vector3 from, Vector3 to) {
  float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
  if (denom < 1e-15f) return 0;
  // Rounding can push the cosine just past 1, where acos would give NaN.
  return std::acos(Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f)) * Rad2Deg;
}

float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  float a = Angle(from, to);
  // From +Z to +X about +Y, the cross product is +Y, so the angle is +90.
  return glm::dot(axis, glm::cross(from, to)) < 0 ? -a : a;
}

Quaternion AngleAxis(float degrees, Vector3 axis) {
  Vector3 n = Normalized(axis);
  if (n == Vector3(0)) return Identity();
  return glm::angleAxis(degrees * Deg2Rad, n);
}

Quaternion Euler(float x, float y, float z) {
  // Z first, then X, then Y.
  return AngleAxis(y, {0, 1, 0}) * AngleAxis(x, {1, 0, 0}) * AngleAxis(z, {0, 0, 1});
}

Vector3 EulerAngles(Quaternion q) {
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto r = [&](int row, int col) { return m[col][row]; };
  // R = Ry * Rx * Rz: r(1,2) = -sin x; r(0,2) = sin y cos x; r(2,2) = cos y cos x;
  // r(1,0) = cos x sin z; r(1,1) = cos x cos z.
  float sx = Clamp(-r(1, 2), -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Within about 0.26 degrees of vertical, cos x is too small to separate yaw from roll.
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(r(0, 2), r(2, 2));
    z = std::atan2(r(1, 0), r(1, 1));
  } else {  // looking straight up or down: put the whole turn into yaw
    z = 0;
    // With z at 0, r(0,1) is sin y times sx; multiplying by sx, about 1 or -1 here, leaves sin y.
    y = std::atan2(sx * r(0, 1), r(0, 0));
  }
  return {Repeat(x * Rad2Deg, 360.0f), Repeat(y * Rad2Deg, 360.0f), Repeat(z * Rad2Deg, 360.0f)};
}

Quaternion LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = Normalized(forward);
  if (f == Vector3(0)) return Identity();
  Vector3 r = glm::cross(up, f);
  if (glm::dot(r, r) < 1e-10f) {  // forward along up: any right will do
    // Picks an axis that forward is not close to, or this cross product would vanish as well.
    r = glm::cross(std::fabs(f.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(0, 0, 1), f);
  }
  r = glm::normalize(r);
  // Recomputed from the other two axes, so the up passed in need not be perpendicular to forward.
  Vector3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

Quaternion FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = Normalized(from), b = Normalized(to);
  if (a == Vector3(0) || b == Vector3(0)) return Identity();
  return glm::rotation(a, b);
}

float Angle(Quaternion a, Quaternion b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped.
  float d = std::min(std::fabs(glm::dot(a, b)), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Rad2Deg;
}

Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
  float angle = Angle(from, to);
  // Angle reports differences under about 0.16 degrees as 0; these snap to the target and avoid a
  // zero divisor.
  if (angle == 0) return to;
  return Slerp(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

Quaternion Lerp(Quaternion a, Quaternion b, float t) {
  t = Clamp01(t);
  // Flipping b to its equal opposite makes the blend take the shorter arc.
  if (glm::dot(a, b) < 0) b = -b;
  return glm::normalize(Quaternion(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                                   a.z + (b.z - a.z) * t));
}

Quaternion Slerp(Quaternion a, Quaternion b, float t) { return glm::normalize(glm::slerp(a, b, Clamp01(t))); }

Quaternion Inverse(Quaternion q) { return glm::inverse(q); }

}  // namespace cc::mathf
