// json_format: writes our JSON files in the house style (short lists on one line).
//   json_format FILE...           re-formats the files in place
//   json_format --check FILE...   changes nothing; lists the files not in the style, exit 1
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/json_style.h"

int main(int argc, char** argv) {
  bool check = false;
  int failures = 0;
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    std::string path = argv[i];
    if (path == "--check") {
      check = true;
      continue;
    }
    ++files;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read\n", path.c_str());
      ++failures;
      continue;
    }
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::string formatted, error;
    if (!cc::FormatJsonText(text.str(), formatted, error)) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
      ++failures;
      continue;
    }
    if (formatted == text.str()) continue;
    if (check) {
      std::fprintf(stderr, "%s: not formatted (run tools/json_format on it)\n", path.c_str());
      ++failures;
      continue;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << formatted;
    if (!out) {
      std::fprintf(stderr, "%s: cannot write\n", path.c_str());
      ++failures;
    }
  }
  if (files == 0) {
    std::fprintf(stderr, "usage: json_format [--check] FILE...\n");
    return 2;
  }
  return failures ? 1 : 0;
}
