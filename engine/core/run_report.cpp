/*
 * Takes a JSON snapshot of a running engine and saves it as indented text. Build counts active
 * objects and registered components, adds the scene, clock and preferences, then asks each
 * registered section for its part. Write puts Build's result into a temporary neighbour and
 * renames that over the target.
 */
#include "engine/core/run_report.h"

#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/prefs.h"

namespace cc {

namespace {

// Created on first call, so a static Registration in another source file can add to it whatever
// order the files are initialised in.
std::vector<std::pair<std::string, RunReport::Section>>& Sections() {
  static std::vector<std::pair<std::string, RunReport::Section>> sections;
  return sections;
}

}  // namespace

RunReport::Registration::Registration(std::string name, Section section) {
  Sections().emplace_back(std::move(name), std::move(section));
}

nlohmann::json RunReport::Build(Engine& engine) {
  using nlohmann::json;
  const TimeState& t = engine.time();
  std::map<std::string, int> byTag, byType;
  for (const auto& object : engine.objects()) {
    if (!object->activeInHierarchy()) continue;
    byTag[object->tag] += 1;
    for (const auto& c : object->components())
      if (c->Type().registered) byType[c->TypeName()] += 1;
  }
  json prefs = json::object();
  for (const PrefEntry& e : engine.prefs().Entries()) prefs[e.key] = e.isInt ? json(e.number) : json(e.text);
  json report = {
      {"scene", engine.activeScene().name},
      {"gameTime", t.time},
      {"frames", t.frameCount},
      {"objectsByTag", byTag},
      {"componentsByType", byType},
      {"prefs", prefs},
  };
  for (auto& [name, section] : Sections()) {
    json part = section(engine);
    // Assignment replaces, so a section named "frames" would overwrite the frame count above.
    if (!part.is_null()) report[name] = std::move(part);
  }
  return report;
}

bool RunReport::Write(Engine& engine, const std::filesystem::path& file, std::string& error) {
  const std::string text = Build(engine).dump(2) + "\n";
  // Written beside the file and moved over it, so a reader never sees half a report.
  std::filesystem::path partial = file;
  // Appends to the file name: "run.json" becomes "run.json.partial" in the same folder.
  partial += ".partial";
  {
    // The inner block closes this stream before the rename below.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out || !(out << text) || !out.flush()) {
      error = "cannot write the run report \"" + file.string() + "\"";
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(partial, file, ec);
  if (ec) {
    std::filesystem::remove(partial, ec);
    error = "cannot write the run report \"" + file.string() + "\": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace cc
