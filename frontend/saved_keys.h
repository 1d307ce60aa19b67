#pragma once
// The keys of the saved progress, and `KEY=VALUE` assignments checked against them: a known
// key (or an indexed key such as Vehicle2Unlocked) and a value of the key's type. Used to
// prepare a data dir from the command line (citycall --set-pref).
#include <string>

namespace cc {

struct SavedPref {
  std::string key;
  bool isText = false;
  int number = 0;    // for integer keys
  std::string text;  // for text keys
};

// The key's type: false for an integer key, true for a text key. False (and `known` false)
// for a key the game does not keep.
bool SavedKeyIsText(const std::string& key, bool& known);

// Parses "KEY=VALUE"; false with a one-line reason when the key is unknown or the value is
// not of its type (integers: optional '-' and decimal digits within 32 bits).
bool ParseSavedPref(const std::string& assignment, SavedPref& out, std::string& error);

}  // namespace cc
