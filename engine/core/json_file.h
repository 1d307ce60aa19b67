#pragma once
// Reading the game's content files (scenes, prefabs, animator controllers, input maps and
// scripts) without trusting them: only regular files of a bounded size are read, and JSON
// is parsed with every failure turned into a one-line reason, never an exception or a crash.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cc {

// Far above anything the game ships (its largest file is under 100 kB).
constexpr uintmax_t kMaxContentFileBytes = 16u << 20;
// Lists and objects inside each other, deepest first; the shipped files need under 20.
constexpr int kMaxJsonDepth = 64;

// The whole of a regular file (not a folder, a device or a pipe) of at most `limit` bytes.
// On failure answers false with the reason (without the file's name) in `error`, which
// stays empty for a file that does not exist; Because() words it for a message.
bool ReadContentFile(const std::filesystem::path& file, std::string& text, std::string& error,
                     uintmax_t limit = kMaxContentFileBytes);
inline std::string Because(const std::string& why) { return why.empty() ? std::string() : " (" + why + ")"; }

// Parses a JSON document. Bad text, a number beyond the range of a double or nesting deeper
// than kMaxJsonDepth give nothing, with the reason and its byte offset in `error`.
std::optional<nlohmann::json> ParseJsonText(std::string_view text, std::string& error);

// Whether a JSON number fits a float (finite and within its range), and a whole number an int.
bool FitsFloat(const nlohmann::json& v);
bool FitsInt(const nlohmann::json& v);

}  // namespace cc
