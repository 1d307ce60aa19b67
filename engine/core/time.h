#pragma once
// Game time and its clocks, as components read them.
#include <cstdint>

namespace cc {

struct TimeState {
  double time = 0;                 // game time: stands still while timeScale is 0
  double unscaledTime = 0;         // real time since the engine started
  double fixedTime = 0;            // game time of the last physics step
  double timeSinceLevelLoad = 0;
  double clockStart = 0;           // what Time::time() counts from: 0, or the scene's load (see EngineOptions)
  float deltaTime = 0;             // game seconds of this frame (fixed step inside FixedUpdate)
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;
  float smoothDeltaTime = 0;
  float timeScale = 1;
  int64_t frameCount = 0;
  bool inFixedStep = false;
};

class Time {
 public:
  static float time();
  static float deltaTime();
  static float fixedDeltaTime();
  static float fixedTime();
  static float unscaledTime();
  static float unscaledDeltaTime();
  static float realtimeSinceStartup();
  static float timeSinceLevelLoad();
  static float smoothDeltaTime();
  static float timeScale();
  static void SetTimeScale(float scale);
  static int64_t frameCount();
};

}  // namespace cc
