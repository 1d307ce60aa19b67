#pragma once
// The run report: one JSON object describing where a run ended, for tests, bots and anyone
// checking a run from outside (`citycall --report FILE`). The engine writes the scene, the
// clock, the active objects by tag, the live components by registered type and the
// preference store; game modules add sections of their own from their source files (the
// traffic manager's counts, the director's mission, the active player), so the engine knows
// nothing of the game:
//
//   static const RunReport::Registration section{"traffic", [](Engine&) { return json{...}; }};
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace cc {

class Engine;

class RunReport {
 public:
  // A section returns null when it has nothing to say in this scene (no traffic manager).
  using Section = std::function<nlohmann::json(Engine&)>;
  struct Registration {
    Registration(std::string name, Section section);
  };

  static nlohmann::json Build(Engine& engine);
  // Writes the report (replacing the file); false with the reason when it cannot.
  static bool Write(Engine& engine, const std::filesystem::path& file, std::string& error);
};

}  // namespace cc
