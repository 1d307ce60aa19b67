#pragma once
// Reads the player's movement each physics step and hands it to the character's mover as a
// direction relative to the camera, with the crouch key and the jump request. On the
// keyboard and pad it reads the engine's axes; on the touch controls the on-screen stick and
// the jump request the action buttons leave in the control bridge.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/transform.h"

namespace cc {

class ThirdPersonCharacter;

class ThirdPersonUserControl : public Behaviour {
 public:
  Ref<Transform> m_Cam;  // the main camera, taken at start; none without one

  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  // The move handed to the character in the last physics step.
  Vector3 LastMove() const { return m_Move; }

 private:
  Ref<ThirdPersonCharacter> m_Character;
  Vector3 m_CamForward{0, 0, 1};
  Vector3 m_Move{0};
  bool m_Jump = false;
  float h = 0, v = 0;
};

}  // namespace cc
