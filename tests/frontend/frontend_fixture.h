#pragma once
// What the front-end tests share: a headless engine whose build list names the six screens
// (each a bare scene in a temp folder, so a test can see which one the flow moved to), and
// quick makers for the widgets a screen is wired to.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "support/temp_dir.h"
#include "support/write_kill.h"

namespace cc::test {

class FrontendTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<Engine> engine;

  void SetUp() override { Fresh(); }
  // A new engine with an empty store (for tables whose every case starts from nothing), or
  // with the store of a data dir.
  void Fresh(const std::filesystem::path& dataDir = {}) {
    engine.reset();
    dir.Write("build.json", R"({"scenes": [
      {"name": "Consent", "file": "bare.json"}, {"name": "MainSelection", "file": "bare.json"},
      {"name": "LevelSelection", "file": "bare.json"}, {"name": "BeatEmUpLevelSelection", "file": "bare.json"},
      {"name": "GamePlay", "file": "bare.json"}, {"name": "BeatEmUp", "file": "bare.json"}]})");
    dir.Write("bare.json", R"({"objects": []})");
    EngineOptions options;
    options.assetsDir = dir.path();
    options.dataDir = dataDir;
    engine = std::make_unique<Engine>(options);
    std::string error;
    ASSERT_TRUE(engine->ReadBuildList("build.json", error)) << error;
  }
  void TearDown() override {
    engine.reset();
    Assets::SetRoot("assets");
  }

  GameObject* Make(const std::string& name, GameObject* parent = nullptr, bool active = true) {
    GameObject* o = engine->CreateObject(name, parent ? &parent->transform() : nullptr);
    o->SetActive(active);
    return o;
  }
  Button* MakeButton(const std::string& name, GameObject* parent = nullptr, bool interactable = true) {
    Button* b = Make(name, parent)->AddComponent<Button>();
    b->interactable = interactable;
    return b;
  }
  Text* MakeText(const std::string& name) { return Make(name)->AddComponent<Text>(); }

  std::string Scene() const { return engine->activeScene().name; }
  static int Int(const std::string& key) { return PlayerPrefs::GetInt(key); }
  static std::string Str(const std::string& key) { return PlayerPrefs::GetString(key); }

  // A data dir whose store holds just these keys (the store's own files removed first).
  static void SeedStore(const std::filesystem::path& dataDir, const std::vector<std::pair<std::string, int>>& ints,
                        const std::vector<std::pair<std::string, std::string>>& texts = {}) {
    std::filesystem::remove_all(dataDir);
    PrefsStore store(dataDir / "prefs.db");
    for (auto& [key, value] : ints) store.SetInt(key, value);
    for (auto& [key, value] : texts) store.SetString(key, value);
  }
};

}  // namespace cc::test
