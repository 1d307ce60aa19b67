/*
 * Checks a KEY=VALUE command-line assignment against the known saved-progress keys and turns it
 * into a typed SavedPref. ParseSavedPref splits the text, asks SavedKeyIsText whether the key
 * exists and which type it has, then checks the value by that type. On refusal it returns false
 * with a message in error; out may already hold the key by then, so it is complete only after
 * true.
 */
#include "frontend/saved_keys.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace cc {

namespace {

struct Key {
  const char* name;
  bool text;
};

// The size must match the list: with a larger one the last entries would have a null name, which
// the comparison in SavedKeyIsText can't take.
constexpr std::array<Key, 15> kKeys{{{"LevelsDone", false},
                                     {"CurrentLevel", false},
                                     {"GameCompleted", false},
                                     {"CashReward", false},
                                     {"ModesLevelSelection", false},
                                     {"SecretLevel", false},
                                     {"PlayerSelected", false},
                                     {"FirstTime", false},
                                     {"name", true},
                                     {"avatar", false},
                                     {"OneTime", false},
                                     {"LastPlayedDate", true},
                                     {"ContinousDays", false},
                                     {"IsFirstTime", false},
                                     {"CanCallAds", false}}};

bool AllDigits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// An index as the game writes it: decimal, no sign, no leading zeros.
bool IsIndex(const std::string& s) { return AllDigits(s) && s.size() <= 9 && (s == "0" || s[0] != '0'); }

}  // namespace

// The result means something only when known ends up true: false is returned both for a number key
// and for an unknown one.
bool SavedKeyIsText(const std::string& key, bool& known) {
  known = true;
  for (const Key& k : kKeys)
    if (key == k.name) return k.text;
  // "Vehicle" and "Unlocked" take 15 characters, so something must stand between them:
  // "Vehicle12Unlocked" has 17, and the 2 from position 7 on give index 12.
  if (StartsWith(key, "Vehicle") && EndsWith(key, "Unlocked") && key.size() > 15 &&
      IsIndex(key.substr(7, key.size() - 15)))
    return false;
  if (StartsWith(key, "WeaponUnlocked") && IsIndex(key.substr(14))) return false;
  // The player's bindings (the settings screen): a key name per action and device.
  if (StartsWith(key, "Settings.Bind.") && (EndsWith(key, ".Key") || EndsWith(key, ".Pad")) && key.size() > 18)
    return true;
  known = false;
  return false;
}

bool ParseSavedPref(const std::string& assignment, SavedPref& out, std::string& error) {
  // Splits at the first '=', so a text value may contain more of them; an empty key is refused.
  const size_t eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) {
    error = "--set-pref takes KEY=VALUE, not \"" + assignment + "\"";
    return false;
  }
  out.key = assignment.substr(0, eq);
  const std::string value = assignment.substr(eq + 1);
  bool known = false;
  out.isText = SavedKeyIsText(out.key, known);
  if (!known) {
    error = "--set-pref: \"" + out.key + "\" is not a key of the saved progress";
    return false;
  }
  if (out.isText) {
    if (value.size() > 256) {
      error = "--set-pref: the text for \"" + out.key + "\" is longer than 256 characters";
      return false;
    }
    out.text = value;
    return true;
  }
  const bool negative = !value.empty() && value[0] == '-';
  const std::string digits = negative ? value.substr(1) : value;
  errno = 0;
  // Ten digits at most fit a long long, so strtoll can't overflow and the range test decides:
  // 2147483647 passes, 2147483648 doesn't. A lone minus or an empty value fails AllDigits.
  const long long number = AllDigits(digits) && digits.size() <= 10 ? std::strtoll(value.c_str(), nullptr, 10) : 0;
  if (!AllDigits(digits) || digits.size() > 10 || number < INT_MIN || number > INT_MAX) {
    error = "--set-pref: \"" + out.key + "\" takes a whole number within 32 bits, not \"" + value + "\"";
    return false;
  }
  out.number = static_cast<int>(number);
  return true;
}

}  // namespace cc
