/*
 * Turns input into one Move call per physics step. Update latches a jump in m_Jump; FixedUpdate
 * reads the axes, builds the direction, hands both over and clears the latch. Both ask for the
 * control mode anew, so the input source can change during play.
 */
#include "player/third_person_user_control.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/input/cross_platform_input_manager.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "gametypes/game_control_base.h"
#include "locomotion/third_person_character.h"

namespace cc {

static const auto registration = Register<ThirdPersonUserControl>("ThirdPersonUserControl");

namespace {

ControlMode Mode() { return GameControlBase::Mode(); }

}  // namespace

void ThirdPersonUserControl::Start() {
  if (Camera* main = Camera::main())
    m_Cam = &main->transform();
  else
    Log("Warning: no main camera found. Third person character needs a Camera tagged \"MainCamera\", for "
        "camera-relative controls.");
  m_Character = GetComponent<ThirdPersonCharacter>();
}

// The jump is sampled each frame, so a press in a frame without a physics step still counts;
// the request then waits for the next step.
void ThirdPersonUserControl::Update() {
  // While a request waits, a touch press stays in the bridge's flag for a later frame, but a
  // button press is lost, since GetButtonDown holds for one frame.
  if (m_Jump) return;
  switch (Mode()) {
    case ControlMode::simple:
      m_Jump = Input::GetButtonDown("Jump");
      break;
    case ControlMode::touch:
      if (GameControlBase::jump) {
        m_Jump = true;
        GameControlBase::jump = false;
      }
      break;
  }
}

void ThirdPersonUserControl::FixedUpdate() {
  switch (Mode()) {
    case ControlMode::simple:
      h = Input::GetAxis("btn_Scissor");
      v = Input::GetAxis("Vertical");
      break;
    case ControlMode::touch:
      h = CrossPlatformInputManager::GetAxis("HorizontalJoystick");
      v = CrossPlatformInputManager::GetAxis("VerticalJoystick");
      break;
  }
  bool crouch = Input::GetKey(KeyCode::C);
  if (m_Cam) {
    // Dropping y and normalizing keeps camera pitch from slowing the walk: forward (0, -0.6, 0.8)
    // becomes (0, 0, 1).
    m_CamForward = mathf::Normalized(Vector3(1, 0, 1) * m_Cam->forward());
    m_Move = v * m_CamForward + h * m_Cam->right();
  } else {
    m_Move = v * Vector3(0, 0, 1) + h * Vector3(1, 0, 0);
  }
  if (m_Character) m_Character->Move(m_Move, crouch, m_Jump);
  m_Jump = false;
}

}  // namespace cc
