#pragma once
// The house style of our JSON files (scenes, prefabs, animators, settings): two-space
// indents, one key or element per line, except that a list of plain values (a vector, a
// colour, a short list of names) stays on one line while it fits in 100 columns. Keys keep
// their order and numbers their exact value, so formatting never changes what a file says.
#include <nlohmann/json.hpp>
#include <string>

namespace cc {

// The text of a JSON value in the house style, ending in a newline.
std::string FormatJson(const nlohmann::ordered_json& value);
// Re-formats JSON text; false (with error set) when it is not valid JSON.
bool FormatJsonText(const std::string& text, std::string& formatted, std::string& error);

}  // namespace cc
