/*
 * Wraps the engine's content reader and JSON parser: a failure gives nullopt and puts the path or
 * source in front of the reason in error, which a success leaves as it was.
 */
#include "engine/input/json_text.h"

#include "engine/core/json_file.h"

namespace cc::input_detail {

std::optional<std::string> ReadWholeFile(const std::string& path, const char* what, std::string& error) {
  std::string text, why;
  if (!ReadContentFile(path, text, why)) {
    error = path + ": cannot open the " + what + Because(why);
    return std::nullopt;
  }
  return text;
}

std::optional<nlohmann::json> ParseJson(std::string_view text, const std::string& where, std::string& error) {
  std::string why;
  std::optional<nlohmann::json> j = ParseJsonText(text, why);
  if (!j) error = where + ": " + why;
  return j;
}

}  // namespace cc::input_detail
