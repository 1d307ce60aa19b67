#pragma once
// The player's wall clock as the daily bonus sees it: a local date and time, written and read
// back as text in the player's own date-and-time style (the LC_TIME category: its short date,
// a space, its long time). The text is what the save keeps, so it has to read back with the
// same locale that wrote it; a save written under another locale may not read at all, and the
// caller decides what that means.
#include <ctime>
#include <functional>
#include <locale>
#include <optional>
#include <string>

namespace cc {

// A local wall-clock moment, to the second.
struct LocalDateTime {
  int year = 1970;  // e.g. 2026
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;
  int second = 0;
  bool operator==(const LocalDateTime&) const = default;

  // The same wall clock this many seconds later (negative: earlier), calendar carried over.
  LocalDateTime Plus(long long seconds) const;
};

// Where "now" comes from; tests hand in their own.
using LocalClock = std::function<LocalDateTime()>;
// The machine's clock in its own time zone.
LocalDateTime SystemLocalNow();

// The locale whose time category the player runs under (LC_ALL, LC_TIME, LANG); the classic
// "C" locale when the environment names one this machine does not have.
std::locale UserTimeLocale();

// Short date, a space, long time, in the locale's own patterns ("12/23/2026 03:04:05 PM" in
// en_US, "23.12.2026 15:04:05" in de_DE, "12/23/26 15:04:05" in C).
std::string FormatGeneralDateTime(const LocalDateTime& when, const std::locale& locale);
// Reads text written by FormatGeneralDateTime with the same locale. Nothing unless the text is
// exactly what that locale writes for some moment (a date alone, extra characters, another
// locale's order, a day the calendar lacks: all unreadable).
std::optional<LocalDateTime> ParseGeneralDateTime(const std::string& text, const std::locale& locale);

// Whole days from `from` to `to` on the wall clock, truncated towards zero: 24 h up to but not
// including 48 h is 1, a clock set back gives a negative count or 0.
long long WholeDaysBetween(const LocalDateTime& from, const LocalDateTime& to);

}  // namespace cc
