/*
 * Prints a JSON value by walking it recursively and appending to one string. Write adds neither
 * the indent before a value nor the comma and line break after it; its caller does, and passes
 * their widths so that the fit test can count them. FormatJsonText parses into the type that keeps
 * key order, then takes the same path.
 */
#include "engine/core/json_style.h"

namespace cc {
namespace {

using nlohmann::ordered_json;

constexpr size_t kWidth = 100;

bool Plain(const ordered_json& v) { return !v.is_object() && !v.is_array(); }

std::string Scalar(const ordered_json& v) {
  return v.dump(-1, ' ', false, ordered_json::error_handler_t::strict);
}

// `column` is where the value starts on its line; `tail` is what follows it there (a comma).
void Write(const ordered_json& v, int indent, size_t column, size_t tail, std::string& out) {
  // Must come before the empty() test: empty() is also true for null, which would then print as
  // [].
  if (Plain(v)) {
    out += Scalar(v);
    return;
  }
  if (v.empty()) {
    out += v.is_object() ? "{}" : "[]";
    return;
  }
  const std::string inner(static_cast<size_t>(indent + 2), ' ');
  if (v.is_array()) {
    bool plain = true;
    for (const auto& e : v) plain = plain && Plain(e);
    if (plain) {
      std::string line = "[";
      for (size_t i = 0; i < v.size(); ++i) line += (i ? ", " : "") + Scalar(v[i]);
      line += "]";
      // Starting at column 10 with a comma to follow, 89 characters stay on the line (10 + 89 + 1
      // = 100) and 90 are split.
      if (column + line.size() + tail <= kWidth) {
        out += line;
        return;
      }
    }
    out += "[\n";
    for (size_t i = 0; i < v.size(); ++i) {
      out += inner;
      bool last = i + 1 == v.size();
      Write(v[i], indent + 2, inner.size(), last ? 0 : 1, out);
      out += last ? "\n" : ",\n";
    }
  } else {
    out += "{\n";
    size_t i = 0;
    for (auto it = v.begin(); it != v.end(); ++it, ++i) {
      bool last = i + 1 == v.size();
      // Going through Scalar quotes the key and escapes its special characters.
      std::string key = Scalar(ordered_json(it.key())) + ": ";
      out += inner + key;
      Write(it.value(), indent + 2, inner.size() + key.size(), last ? 0 : 1, out);
      out += last ? "\n" : ",\n";
    }
  }
  out += std::string(static_cast<size_t>(indent), ' ') + (v.is_object() ? "}" : "]");
}

}  // namespace

std::string FormatJson(const ordered_json& value) {
  std::string out;
  Write(value, 0, 0, 0, out);
  out += "\n";
  return out;
}

bool FormatJsonText(const std::string& text, std::string& formatted, std::string& error) {
  // The false turns parse exceptions off, so bad text comes back as a discarded value.
  ordered_json j = ordered_json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    error = "not valid JSON";
    return false;
  }
  formatted = FormatJson(j);
  return true;
}

}  // namespace cc
