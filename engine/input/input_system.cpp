#include "engine/input/input_system.h"

#include <filesystem>

#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace cc {
namespace {

AutoSystem<InputSystem> autoSystem;

}  // namespace

InputSystem::InputSystem(Engine& engine) : EngineSystem(engine) {
  state_.SetWarningHandler([](const std::string& warning) { Log(warning); });
  const std::filesystem::path file = Assets::Resolve("input.json");
  std::error_code ec;
  if (!file.empty() && std::filesystem::exists(file, ec)) {
    std::string error;
    if (auto map = InputMap::LoadFile(file.string(), error)) {
      kit_.Configure(*map);
      state_.SetMap(std::move(*map));
    } else {
      engine.SetStartupError(error, 3);  // the shipped map is content
    }
  }
  kit_.SetEngineInput(&state_);

  const auto& script = engine.options().scriptFile;
  if (!script.empty()) {
    std::string error;
    if (!LoadScript(script.string(), error)) engine.SetStartupError(error);
  }
}

InputSystem* InputSystem::Current() {
  Engine* engine = Engine::CurrentOrNull();
  return engine ? engine->FindSystem<InputSystem>() : nullptr;
}

void InputSystem::PlayScript(InputScript script) {
  player_.emplace(std::move(script));
  scriptStart_ = engine_.time().unscaledTime;
}

bool InputSystem::LoadScript(const std::string& path, std::string& error) {
  auto script = InputScript::LoadFile(path, error);
  if (!script || !script->Validate(state_.Map(), error)) return false;
  PlayScript(std::move(*script));
  return true;
}

void InputSystem::PollInput() {
  if (feed_) feed_->Poll(state_);
  if (player_) {
    const double elapsed = engine_.time().unscaledTime - scriptStart_;
    for (const InputEvent& event : player_->Due(elapsed)) {
      const std::string problem =
          ApplyInputEvent(event, player_->Script().Source(), state_, kit_, clickHook_);
      if (!problem.empty()) Log(problem);
    }
  }
  // Input eases in real time, so menus answer while the game is paused.
  const float frameTime = engine_.time().unscaledDeltaTime;
  state_.BeginFrame(frameTime);
  kit_.BeginFrame(frameTime);
}

}  // namespace cc
