// Scene files, the registry, prefabs, copies and scene switches.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/scene_file.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

enum class Mode { simple = 1, touch = 2 };

struct Tuning {
  float topSpeed = 10;
  std::vector<int> gears;
};

struct Widget : Behaviour {
  int count = 3;
  float speed = 1.5f;
  bool flag = false;
  std::string label;
  Vector3 offset{0};
  Color tint;
  LayerMask mask;
  Mode mode = Mode::simple;
  Tuning tuning;
  std::vector<Tuning> tunings;
  Ref<GameObject> target;
  Ref<Transform> anchor;
  Ref<Widget> peer;
  std::vector<Ref<GameObject>> group;
  Event onClick;
  int received = -1;
  std::string said;
  void Take(int n) { received = n; }
  void Say(std::string s) { said = s; }
};

// A scene singleton that keeps the first copy across scene switches.
struct Keeper : Component {
  static Keeper* instance;
  void Awake() override {
    if (instance && instance != this) {
      Destroy(&gameObject());
      return;
    }
    instance = this;
    DontDestroyOnLoad(gameObject());
  }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
};
Keeper* Keeper::instance = nullptr;

const auto modeNames = Enum<Mode>({{"simple", Mode::simple}, {"touch", Mode::touch}});
const auto tuningRecord = Record<Tuning>("Tuning").Field("topSpeed", &Tuning::topSpeed).Field("gears", &Tuning::gears);
const auto widgetRegistration = Register<Widget>("Widget")
                                    .Field("count", &Widget::count)
                                    .Field("speed", &Widget::speed)
                                    .Field("flag", &Widget::flag)
                                    .Field("label", &Widget::label)
                                    .Field("offset", &Widget::offset)
                                    .Field("tint", &Widget::tint)
                                    .Field("mask", &Widget::mask)
                                    .Field("mode", &Widget::mode)
                                    .Field("tuning", &Widget::tuning)
                                    .Field("tunings", &Widget::tunings)
                                    .Field("target", &Widget::target)
                                    .Field("anchor", &Widget::anchor)
                                    .Field("peer", &Widget::peer)
                                    .Field("group", &Widget::group)
                                    .Field("onClick", &Widget::onClick)
                                    .Method("Take", &Widget::Take)
                                    .Method("Say", &Widget::Say);
const auto keeperRegistration = Register<Keeper>("Keeper");

class Scenes : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::unique_ptr<Engine> engine;
  void SetUp() override {
    dir.Write("build.json", R"({"scenes": [{"name": "First", "file": "first.json"},
                                           {"name": "Second", "file": "second.json"}]})");
    dir.Write("first.json", R"({"objects": [{"name": "Keep", "components": [{"type": "Keeper"}]},
                                            {"name": "Local"}]})");
    dir.Write("second.json", R"({"objects": [{"name": "Keep", "components": [{"type": "Keeper"}]},
                                             {"name": "Other"}]})");
    EngineOptions o;
    o.assetsDir = dir.path();
    engine = std::make_unique<Engine>(o);
    std::string error;
    ASSERT_TRUE(engine->ReadBuildList("build.json", error)) << error;
  }
  void TearDown() override {
    engine.reset();
    Assets::SetRoot("assets");
  }
  std::vector<std::string> Names() {
    std::vector<std::string> n;
    for (auto& o : engine->objects()) n.push_back(o->name);
    return n;
  }
};

TEST_F(Scenes, ReadsEveryKindOfFieldAndResolvesReferences) {
  dir.Write("s.json", R"({"include": ["parts/more.json"], "objects": [
    {"id": "w", "name": "W", "tag": "Player", "layer": 8, "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Widget", "count": 7, "speed": 2, "flag": true, "label": "hi",
       "offset": [1, 0, 0], "tint": "#ff000080", "mask": [0, 9], "mode": "touch",
       "tuning": {"topSpeed": 99, "gears": [1, 2]}, "tunings": [{"topSpeed": 1}, {}],
       "target": "#other", "anchor": "#w/Child", "peer": "#other:Widget", "group": ["#w", "#other/Leaf"],
       "onClick": [{"target": "#other:Widget", "method": "Take", "arg": 5},
                   {"target": "#other:Widget", "method": "Say", "arg": "yes"}]}],
     "children": [{"name": "Child", "active": false}]}]})");
  dir.Write("parts/more.json", R"({"objects": [{"id": "other", "name": "Other",
    "components": [{"type": "Widget", "enabled": false}], "children": [{"name": "Leaf"}]}]})");
  SceneFile::Load(*engine, "s.json");
  GameObject* w = GameObject::Find("W");
  ASSERT_TRUE(w);
  auto* c = w->GetComponent<Widget>();
  EXPECT_EQ(w->tag, "Player");
  EXPECT_EQ(w->layer, 8);
  EXPECT_NEAR(w->transform().eulerAngles().y, 90, 1e-3);
  EXPECT_EQ(c->count, 7);
  EXPECT_FLOAT_EQ(c->speed, 2);
  EXPECT_TRUE(c->flag);
  EXPECT_EQ(c->label, "hi");
  EXPECT_NEAR(c->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(c->mask.value, (1u << 0) | (1u << 9));
  EXPECT_EQ(c->mode, Mode::touch);
  EXPECT_EQ(c->tuning.topSpeed, 99);
  EXPECT_EQ(c->tuning.gears, (std::vector<int>{1, 2}));
  ASSERT_EQ(c->tunings.size(), 2u);
  EXPECT_EQ(c->tunings[1].topSpeed, 10) << "an absent field keeps its default";
  GameObject* other = GameObject::Find("Other");
  EXPECT_EQ(c->target.Get(), other);
  EXPECT_EQ(c->anchor->gameObject().name, "Child");
  EXPECT_FALSE(c->anchor->gameObject().activeSelf());
  EXPECT_EQ(c->peer.Get(), other->GetComponent<Widget>());
  EXPECT_FALSE(c->peer->enabled());
  ASSERT_EQ(c->group.size(), 2u);
  EXPECT_EQ(c->group[1]->name, "Leaf");
  c->onClick.Invoke();
  EXPECT_EQ(c->peer->received, 5);
  EXPECT_EQ(c->peer->said, "yes");
}

// A button opening one panel and closing another binds the objects themselves.
TEST_F(Scenes, BindingWithoutComponentShowsAndHidesTheObject) {
  dir.Write("s.json", R"({"objects": [
    {"id": "map", "name": "Map", "active": false}, {"id": "hud", "name": "Hud"},
    {"name": "Open", "components": [{"type": "Widget", "onClick": [
      {"target": "#map", "method": "SetActive", "arg": true}, {"target": "#hud", "method": "SetActive", "arg": false}]}]}]})");
  SceneFile::Load(*engine, "s.json");
  GameObject* hud = GameObject::Find("Hud");
  GameObject* map = nullptr;
  for (auto& o : engine->objects())
    if (o->name == "Map") map = o.get();
  ASSERT_TRUE(map);
  GameObject::Find("Open")->GetComponent<Widget>()->onClick.Invoke();
  EXPECT_TRUE(map->activeSelf());
  EXPECT_FALSE(hud->activeSelf());
}

// A fragment adds a panel to a canvas another file owns; the panel keeps its local pose and
// wakes with the scene.
TEST_F(Scenes, TopLevelObjectPlacedUnderAnObjectOfAnotherFile) {
  dir.Write("s.json", R"({"include": ["panel.json"], "objects": [{"id": "hud", "name": "Hud", "position": [10, 0, 0]}]})");
  dir.Write("panel.json", R"({"objects": [{"name": "Panel", "parent": "#hud", "position": [1, 2, 3],
                                           "components": [{"type": "Widget"}]}]})");
  SceneFile::Load(*engine, "s.json");
  GameObject* panel = GameObject::Find("Hud/Panel");
  ASSERT_TRUE(panel);
  EXPECT_FLOAT_EQ(panel->transform().position().x, 11);
  EXPECT_FLOAT_EQ(panel->transform().localPosition().y, 2);
}

// Each broken file stops the load with one line naming file, object path and field.
TEST_F(Scenes, BrokenFilesNameFileObjectAndField) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       "b.json: A: unknown component \"Nope\""},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Widget", "count": "x"}]}]}]})",
       "b.json: A/B: Widget.count: expected a whole number, got \"x\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "Widget", "colour": 1}]}]})",
       "b.json: A: Widget.colour: unknown field"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Widget", "target": "#ghost"}]}]})",
       "b.json: A: Widget.target: unknown reference \"#ghost\""},
      {R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Widget", "anchor": "#a/Missing"}]}]})",
       "b.json: A: Widget.anchor: reference \"#a/Missing\": \"A\" has no child \"Missing\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "Widget", "peer": "#b"}]}, {"id": "b", "name": "B"}]})",
       "b.json: A: Widget.peer: object \"#b\" has no Widget"},
      {R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Widget",
          "onClick": [{"target": "#a:Widget", "method": "Take", "arg": "x"}]}]}]})",
       "b.json: A: Widget.onClick[0]: Widget.Take takes an int, the binding gives a text"},
      {R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Widget",
          "onClick": [{"target": "#a:Widget", "method": "Fly"}]}]}]})",
       "b.json: A: Widget.onClick[0]: Widget has no bindable method \"Fly\""},
      {R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Widget",
          "onClick": [{"target": "#a", "method": "Fly"}]}]}]})",
       "b.json: A: Widget.onClick[0]: an object has no bindable method \"Fly\" (name a component: \"#a:Type\")"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Widget", "mode": "fast"}]}]})",
       "b.json: A: Widget.mode: unknown value \"fast\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "Widget", "tuning": {"topSped": 1}}]}]})",
       "b.json: A: Widget.tuning.topSped: unknown field"},
      {R"({"objects": [{"name": "A", "layer": 40}]})", "b.json: A: layer: a layer is 0 to 31"},
      {R"({"objects": [{"name": "A", "parent": "#ghost"}]})", "b.json: A: parent: unknown reference \"#ghost\""},
      {R"({"objects": [{"id": "a", "name": "A", "children": [{"name": "B", "parent": "#a"}]}]})",
       "b.json: A/B: parent: only a top-level object takes \"parent\"; a child already has one"},
      {R"({"objects": [{"id": "a", "name": "A", "parent": "#a"}]})", "b.json: A: parent: \"#a\" is this object or inside it"},
      {R"({"objects": [{"name": "A", "colour": 1}]})", "b.json: A: unknown key \"colour\""},
      {R"({"objects": [{"id": "a", "name": "A"}, {"id": "a", "name": "B"}]})",
       "b.json: B: id: id \"a\" is used twice"},
      {R"({"include": ["missing.json"]})", "b.json: cannot read asset \"missing.json\""},
      {R"({"include": ["b.json"]})", "b.json: includes itself (\"b.json\")"},
      {R"({"objects": [{"prefab": "nope.json"}]})",
       "b.json: GameObject: prefab: asset \"nope.json\": cannot read asset \"nope.json\""},
      {R"({"objects": [{"name": "A", "position": [1, 2]}]})",
       "b.json: A: position: expected a list of 3 numbers, got [1,2]"},
      {R"({"objects": [)", "b.json: not valid JSON at byte 14"},
  };
  for (const Case& c : cases) {
    dir.Write("b.json", c.text);
    try {
      SceneFile::Load(*engine, "b.json");
      ADD_FAILURE() << "loaded: " << c.text;
    } catch (const ContentError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_TRUE(engine->objects().empty()) << "a failed load leaves nothing behind: " << c.text;
  }
}

TEST_F(Scenes, PrefabsInstantiateWithOverridesAndLocalIds) {
  dir.Write("prefabs/Car.json", R"({"id": "root", "name": "Car", "components": [{"type": "Widget", "anchor": "#root/Door"}],
                                    "children": [{"name": "Door"}]})");
  dir.Write("s.json", R"({"objects": [{"prefab": "prefabs/Car.json", "id": "car1", "name": "Car1", "position": [5, 0, 0],
                                       "override": {"Widget": {"count": 42}}},
                                      {"name": "Driver", "components": [{"type": "Widget", "target": "#car1/Door"}]}]})");
  SceneFile::Load(*engine, "s.json");
  GameObject* car = GameObject::Find("Car1");
  ASSERT_TRUE(car);
  EXPECT_EQ(car->GetComponent<Widget>()->count, 42);
  EXPECT_EQ(car->GetComponent<Widget>()->anchor->parent(), &car->transform());
  EXPECT_EQ(GameObject::Find("Driver")->GetComponent<Widget>()->target->name, "Door");

  auto prefab = Assets::Load<Prefab>("prefabs/Car.json");
  ASSERT_TRUE(prefab);
  GameObject* second = Instantiate(*prefab, {0, 0, 9}, mathf::Identity());
  EXPECT_EQ(second->GetComponent<Widget>()->count, 3);
  EXPECT_EQ(second->GetComponent<Widget>()->anchor->parent(), &second->transform());
  EXPECT_FLOAT_EQ(second->transform().position().z, 9);
}

TEST_F(Scenes, CopiesOfObjectsPointAtTheirOwnParts) {
  GameObject* original = engine->CreateObject("Effect");
  GameObject* child = engine->CreateObject("Spark", &original->transform());
  auto* w = original->AddComponent<Widget>();
  w->count = 9;
  w->anchor = &child->transform();
  GameObject* outside = engine->CreateObject("Outside");
  w->target = outside;
  original->SetActive(false);

  GameObject* copy = Instantiate(*original, {1, 1, 1}, mathf::Identity());
  auto* cw = copy->GetComponent<Widget>();
  EXPECT_EQ(copy->name, "Effect(Clone)");
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(cw->count, 9);
  EXPECT_EQ(cw->anchor->parent(), &copy->transform()) << "inside references follow the copy";
  EXPECT_EQ(cw->target.Get(), outside) << "outside references stay";
}

TEST_F(Scenes, SwitchAtEndOfFrameKeepsTheFirstSurvivor) {
  std::string error;
  ASSERT_TRUE(engine->LoadSceneNow(*engine->FindScene("First"), error)) << error;
  Keeper* first = Keeper::instance;
  ASSERT_TRUE(first);
  SceneManager::LoadScene("Second");
  EXPECT_EQ(GameObject::Find("Local")->name, "Local") << "the switch waits for the end of the frame";
  engine->RunFrames(1);
  EXPECT_EQ(Keeper::instance, first);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Keep", "Other"}));
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Second");

  auto op = SceneManager::LoadSceneAsync(0);
  EXPECT_FALSE(op->isDone);
  engine->RunFrames(1);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Keep", "Local"}));

  LogCapture log;
  SceneManager::LoadScene("Nowhere");
  SceneManager::LoadScene(7);
  engine->RunFrames(1);
  EXPECT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "First");
}

TEST_F(Scenes, ASequenceCanAwaitAnAsyncLoad) {
  struct Loader : Component {
    bool done = false;
    Sequence Go() {
      auto op = SceneManager::LoadSceneAsync("Second");
      auto loaded = [op] { return op->isDone; };
      co_await Until(loaded);
      done = true;
    }
  };
  GameObject* go = engine->CreateObject("Loader");
  DontDestroyOnLoad(*go);
  auto* l = go->AddComponent<Loader>();
  l->StartSequence(l->Go());
  engine->RunFrames(2);
  EXPECT_TRUE(l->done);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Second");
}

}  // namespace
}  // namespace cc
