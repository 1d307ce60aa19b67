#include "frontend/local_date_time.h"

#include <iomanip>
#include <sstream>

namespace cc {

namespace {

std::tm ToTm(const LocalDateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = 0;
  return tm;
}

LocalDateTime FromTm(const std::tm& tm) {
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Seconds of the wall clock counted as if it were UTC: differences between two of these are
// what the clock on the wall shows, whatever the zone does in between.
long long WallSeconds(const LocalDateTime& t) {
  std::tm tm = ToTm(t);
  return static_cast<long long>(timegm(&tm));
}

}  // namespace

LocalDateTime LocalDateTime::Plus(long long seconds) const {
  std::time_t moved = static_cast<std::time_t>(WallSeconds(*this) + seconds);
  std::tm tm{};
  gmtime_r(&moved, &tm);
  return FromTm(tm);
}

LocalDateTime SystemLocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return FromTm(tm);
}

std::locale UserTimeLocale() {
  try {
    return std::locale(std::locale::classic(), std::locale(""), std::locale::time);
  } catch (const std::runtime_error&) {
    return std::locale::classic();
  }
}

std::string FormatGeneralDateTime(const LocalDateTime& when, const std::locale& locale) {
  std::tm tm = ToTm(when);
  std::ostringstream out;
  out.imbue(locale);
  out << std::put_time(&tm, "%x %X");
  return out.str();
}

std::optional<LocalDateTime> ParseGeneralDateTime(const std::string& text, const std::locale& locale) {
  std::tm tm{};
  std::istringstream in(text);
  in.imbue(locale);
  in >> std::get_time(&tm, "%x %X");
  if (in.fail()) return std::nullopt;
  LocalDateTime when = FromTm(tm);
  // The reader is forgiving (a missing time reads as midnight, a 31st of February rolls on),
  // so only a text that the same locale would write for that moment counts as read.
  if (when.Plus(0) != when || FormatGeneralDateTime(when, locale) != text) return std::nullopt;
  return when;
}

long long WholeDaysBetween(const LocalDateTime& from, const LocalDateTime& to) {
  return (WallSeconds(to) - WallSeconds(from)) / 86400;
}

}  // namespace cc
