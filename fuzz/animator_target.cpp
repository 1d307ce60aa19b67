// Animator controllers: parsed, then run for a few frames with every parameter poked, so a
// controller that parses but points nowhere shows up too.
#include "driver.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/animator_runtime.h"
#include "engine/core/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cc::SetLogToStderr(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto load = cc::AnimatorController::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
  if (!load) {
    cc::fuzz::FuzzOutcome(load.error);
    return 0;
  }
  cc::AnimatorRuntime runtime(load.controller);
  for (const auto& p : load.controller->parameters) {
    runtime.SetTrigger(p.name);
    runtime.SetBool(p.name, true);
    runtime.SetFloat(p.name, 1.0f);
    runtime.SetInteger(p.name, 1);
  }
  for (int frame = 0; frame < 30; ++frame) runtime.Update(1.0f / 30.0f);
  cc::fuzz::FuzzOutcome("loaded");
  return 0;
}
