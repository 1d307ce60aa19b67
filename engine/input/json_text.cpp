#include "engine/input/json_text.h"

#include <fstream>
#include <sstream>

namespace cc::input_detail {

std::optional<std::string> ReadWholeFile(const std::string& path, const char* what, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the " + what;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<nlohmann::json> ParseJson(std::string_view text, const std::string& where, std::string& error) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    error = where + ": not valid JSON: " + e.what();
    return std::nullopt;
  }
}

}  // namespace cc::input_detail
