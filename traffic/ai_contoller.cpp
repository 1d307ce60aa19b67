/*
 * Publishes a traffic manager through `manager` and runs its once-a-second tick, which reloads the
 * scene on R and measures the frame rate. The tick leaves its result in `fps_`, and OnGUI draws
 * that below the live counts, which the spawner raises and DestroyGameObject lowers. `showStatus`
 * switches off both the drawing and the measuring, but not the reload key.
 */
#include "traffic/ai_contoller.h"

#include <cstdio>

#include "cameras/player_camera.h"
#include "cameras/vehicle_camera.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/gui.h"

namespace cc {

static const auto registration = Register<AIContoller>("AIContoller")
                                     .Field("showStatus", &AIContoller::showStatus)
                                     .Method("ToggleStatus", &AIContoller::ToggleStatus)
                                     .Field("maxVehicles", &AIContoller::maxVehicles)
                                     .Field("maxHumans", &AIContoller::maxHumans)
                                     .Field("vehicleCamera", &AIContoller::vehicleCamera)
                                     .Field("playerCamera", &AIContoller::playerCamera)
                                     .Field("vehiclesPrefabs", &AIContoller::vehiclesPrefabs)
                                     .Field("humansPrefabs", &AIContoller::humansPrefabs)
                                     .Method("repeating", &AIContoller::repeating);

void AIContoller::Awake() {
  // Drivers copy `player` once, in their Start, so it has to be in place by then.
  if (playerCamera) player = &playerCamera->transform();
  manager = this;
  InvokeRepeating(&AIContoller::repeating, 2.0f, 1.0f);
}

void AIContoller::OnDestroy() {
  // Another manager may have taken the slot in its own Awake; clearing it then would leave the
  // traffic without one.
  if (manager.Get() == this) manager = nullptr;
}

void AIContoller::repeating() {
  // Looked at once a second only: a press in any other frame is not seen.
  if (Input::GetKeyDown(KeyCode::R)) SceneManager::LoadScene(SceneManager::GetActiveScene().name);
  if (!showStatus) return;
  // One sample per call, so the figure is the inverse of the mean duration of the frames
  // that were sampled, not of every frame.
  frameCount += 1;
  dt += Time::deltaTime();
  // The threshold is 1 / 10 = 0.1 s of summed frame time. With frames of 0.03 s the first figure
  // comes at the fourth call, 4 / 0.12 = 33.3, and 0.02 stays in `dt`.
  if (dt > 1.0f / updateRate) {
    fps_ = frameCount / dt;
    dt -= 1.0f / updateRate;
    frameCount = 0;
  }
}

std::string AIContoller::VehiclesLine() const {
  return "Max Vehicles: " + std::to_string(currentVehicles) + "/" + std::to_string(maxVehicles);
}

std::string AIContoller::HumansLine() const {
  return "Max Humans: " + std::to_string(currentHumans) + "/" + std::to_string(maxHumans);
}

std::string AIContoller::FpsLine() const {
  char figure[32];
  std::snprintf(figure, sizeof figure, "%.1f", fps_);
  return std::string("FPS: ") + figure;
}

void AIContoller::OnGUI() {
  if (!showStatus) return;
  GUI::color = Color::Black();
  GUI::Label({10, 30, 200, 20}, VehiclesLine());
  GUI::Label({10, 60, 200, 20}, HumansLine());
  GUI::Label({10, 100, 200, 20}, FpsLine());
}

}  // namespace cc
