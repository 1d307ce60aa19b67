/*
 * Turns a path into text and text into a JSON value, reporting failure as a false or empty result
 * plus a reason string. ReadContentFile opens, checks and reads through one descriptor.
 * ParseJsonText measures nesting with TooDeepAt before the parser runs, then words the parser's
 * exceptions as reasons. FitsFloat and FitsInt are range tests to make before narrowing a parsed
 * number.
 */
#include "engine/core/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace cc {
namespace {

// The byte where nesting first goes deeper than the limit, or npos. Strings are skipped with
// their escapes, so brackets inside texts do not count.
size_t TooDeepAt(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // The byte after a backslash is skipped whatever it is, so an escaped quote does not end the
      // string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With the limit at 64, the 64th nested opener passes and the 65th is reported.
      if (++depth > kMaxJsonDepth) return i;
    } else if (c == ']' || c == '}') {
      // A stray closer can take this below zero; the parser then rejects the text at that bracket.
      --depth;
    }
  }
  return std::string_view::npos;
}

}  // namespace

bool ReadContentFile(const std::filesystem::path& file, std::string& text, std::string& error, uintmax_t limit) {
  // O_NONBLOCK: opening a pipe must not wait for a writer; it is refused below anyway.
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ENOENT ? "" : std::strerror(errno);
    return false;
  }
  struct stat st {};
  // Asks the open descriptor, not the path, so the file that is checked is the one that is read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
    close(fd);
    return false;
  }
  if (static_cast<uintmax_t>(st.st_size) > limit) {
    error = "larger than " + std::to_string(limit >> 20) + " MB";
    close(fd);
    return false;
  }
  text.clear();
  text.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > limit) {  // it grew while we read
      error = "larger than " + std::to_string(limit >> 20) + " MB";
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

std::optional<nlohmann::json> ParseJsonText(std::string_view text, std::string& error) {
  if (size_t at = TooDeepAt(text); at != std::string_view::npos) {
    error = "lists and objects nested deeper than " + std::to_string(kMaxJsonDepth) + " levels at byte " +
            std::to_string(at);
    return std::nullopt;
  }
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    error = "not valid JSON at byte " + std::to_string(e.byte);
  } catch (const nlohmann::json::out_of_range& e) {
    // "[json.exception.out_of_range.406] number overflow parsing '1e999'"
    std::string what = e.what();
    if (size_t close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
    error = "a number out of range (" + what + ")";
  } catch (const nlohmann::json::exception& e) {
    error = std::string("not valid JSON (") + e.what() + ")";
  }
  return std::nullopt;
}

bool FitsFloat(const nlohmann::json& v) {
  if (!v.is_number()) return false;
  // Compared as a double: 1e39 is finite here but above the float maximum of about 3.4e38, so it
  // does not fit.
  const double d = v.get<double>();
  return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max();
}

bool FitsInt(const nlohmann::json& v) {
  // Unsigned values are tested first because is_number_integer is true for them too:
  // 18446744073709551615 read as int64_t would come out as -1 and pass.
  if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(INT_MAX);
  if (v.is_number_integer()) return v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX;
  return false;
}

}  // namespace cc
