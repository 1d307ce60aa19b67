// Input scripts: parsed, then checked against the game's own input map.
#include <optional>

#include "driver.h"
#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/input/input_script.h"

namespace {
// Stays empty if the map can't be loaded; inputs are then parsed but not validated.
std::optional<cc::InputMap> gMap;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cc::SetLogToStderr(false);
  std::string error;
  gMap = cc::InputMap::LoadFile(CITYCALL_SOURCE_DIR "/assets/input.json", error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto script = cc::InputScript::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.jsonl", error);
  if (script && gMap) script->Validate(*gMap, error);
  // Both steps write to the same string, so a parse error and a validation error each count as an
  // outcome.
  cc::fuzz::FuzzOutcome(error);
  return 0;
}
