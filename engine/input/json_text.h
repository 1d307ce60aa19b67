#pragma once
// Reading the input module's JSON files (the input map, input scripts): whole files, and
// JSON text with the problem worded for the person who wrote it.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cc::input_detail {

// The file's text, or nothing with "<path>: cannot open the <what>".
std::optional<std::string> ReadWholeFile(const std::string& path, const char* what, std::string& error);

// The JSON value of `text`, or nothing with "<where>: not valid JSON: ...".
std::optional<nlohmann::json> ParseJson(std::string_view text, const std::string& where, std::string& error);

}  // namespace cc::input_detail
