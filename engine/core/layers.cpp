/*
 * Answers name-to-number and number-to-name questions about layers from one cached table. Find and
 * Name go through Read, which loads the table when needed; Get wraps Find and turns its -1 into an
 * exception, and Mask is built on Get. Callers thus choose between testing a result and letting
 * ContentError stop the load.
 */
#include "engine/core/layers.h"

#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/assets.h"
#include "engine/core/registry.h"

namespace cc {
namespace {

constexpr const char* kFile = "layers.json";

struct Table {
  bool loaded = false;
  std::filesystem::path root;  // the assets folder it was read from
  // std::less<> lets find take a string_view without building a string.
  std::map<std::string, int, std::less<>> byName;
  std::string names[32];
};

// Reads the table on first use and again when the assets folder changes; a failed read is
// tried again next time.
const Table* Read(std::string& error) {
  static Table table;
  // A changed root makes the cached table stale, even though it loaded well.
  if (table.loaded && table.root == Assets::Root()) return &table;
  std::string text;
  if (!Assets::ReadText(kFile, text, error)) return nullptr;
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("layers") || !j["layers"].is_object()) {
    error = std::string(kFile) + ": expected {\"layers\": {\"Name\": number, ...}}";
    return nullptr;
  }
  // Filled apart from the cached table, so a bad file never leaves that table half overwritten.
  Table read;
  for (auto& [name, number] : j["layers"].items()) {
    if (!number.is_number_integer() || number.get<int>() < 0 || number.get<int>() > 31) {
      error = std::string(kFile) + ": layer \"" + name + "\" must be a number 0 to 31";
      return nullptr;
    }
    int n = number.get<int>();
    // Two names for one number would leave Name without a single answer, so the whole file is
    // refused.
    if (!read.names[n].empty()) {
      error = std::string(kFile) + ": layer " + std::to_string(n) + " has two names, \"" + read.names[n] +
              "\" and \"" + name + "\"";
      return nullptr;
    }
    read.names[n] = name;
    read.byName.emplace(name, n);
  }
  read.loaded = true;
  read.root = Assets::Root();
  table = std::move(read);
  return &table;
}

}  // namespace

int Layers::Find(std::string_view name, std::string* error) {
  std::string problem;
  const Table* t = Read(problem);
  if (!t) {
    if (error) *error = problem;
    return -1;
  }
  auto it = t->byName.find(name);
  if (it == t->byName.end()) {
    if (error) *error = "no layer named \"" + std::string(name) + "\" in " + kFile;
    return -1;
  }
  return it->second;
}

int Layers::Get(std::string_view name) {
  std::string error;
  int n = Find(name, &error);
  if (n < 0) throw ContentError(error);
  return n;
}

std::string Layers::Name(int layer) {
  std::string error;
  const Table* t = Read(error);
  // An unreadable file also gives an empty name; the reason is dropped here.
  if (!t || layer < 0 || layer > 31) return {};
  return t->names[layer];
}

LayerMask Layers::Mask(std::initializer_list<std::string_view> names) {
  LayerMask mask{0};
  // Layers 0 and 3 give 1 | 8 = 9. The unsigned 1 keeps a shift by 31 well defined.
  for (std::string_view n : names) mask.value |= 1u << Get(n);
  return mask;
}

}  // namespace cc
