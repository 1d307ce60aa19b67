#pragma once
// The city plan written as scene fragments of "GamePlay": the ground, blocks, buildings,
// harbour, edges and street furniture in one, the roads (nodes, junctions, light posts) in
// the other.
#include <nlohmann/json.hpp>
#include <string>

#include "tools/citygen/city_plan.h"

namespace cc::city {

nlohmann::ordered_json CityFragment(const Plan& plan);
nlohmann::ordered_json RoadFragment(const Plan& plan);

// Generates both fragments' text from a layout file's text; false with the reason when the
// layout is bad or cannot be honoured.
bool Generate(const std::string& layoutText, std::string& cityText, std::string& roadText, std::string& error);

}  // namespace cc::city
