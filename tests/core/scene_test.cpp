// Scene files, the registry, prefabs, copies and scene switches.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/scene_file.h"
#include "support/temp_dir.h"

namespace cc {
namespace {

// Numbered from 1, so a 64-bit 4294967297 cut to 32 bits would pass as simple; one of the broken
// files below relies on that.
enum class Mode { simple = 1, touch = 2 };

// A record nested in a component's fields, alone and in a list. The non-zero topSpeed shows
// whether a field absent from the JSON kept its default.
struct Tuning {
  float topSpeed = 10;
  std::vector<int> gears;
};

// One field for each kind of value the loader reads, with defaults that the tests can tell from
// loaded values. The fields up to onClick are registered and can be set from a file; those after
// it are filled only by the four bindable methods, so they show what an event call delivered.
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
  // No binding in these tests passes -1, so a call that never arrived cannot look like one that
  // did.
  int received = -1;
  std::string said;
  void Take(int n) { received = n; }
  void Say(std::string s) { said = s; }
  Transform* aimed = nullptr;
  Widget* heard = nullptr;
  // Aim and Hear take pointers, which a file writes as a scene reference such as \"#id\". The
  // parameter type decides whether the object's transform or its component is passed.
  void Aim(Transform* t) { aimed = t; }
  void Hear(Widget* w) { heard = w; }
};

// A scene singleton that keeps the first copy across scene switches.
struct Keeper : Component {
  static Keeper* instance;
  // A later copy finds the instance taken and destroys its own object, leaving before it claims
  // the pointer or marks itself to survive. Awake can therefore run again in each newly loaded
  // scene without replacing the first copy.
  void Awake() override {
    if (instance && instance != this) {
      Destroy(&gameObject());
      return;
    }
    instance = this;
    DontDestroyOnLoad(gameObject());
  }
  // Only the holder clears the pointer. Without the test, the destroyed duplicate would wipe out
  // the survivor's entry; without the reset, the next test's Keeper would find a dangling instance
  // and remove itself.
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
};
Keeper* Keeper::instance = nullptr;

// These constants exist for their initializers, which run before the tests and give the loader the
// names it accepts. A field or method left out here is unknown to scene files, whatever the struct
// declares.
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
                                    .Method("Say", &Widget::Say)
                                    .Method("Aim", &Widget::Aim)
                                    .Method("Hear", &Widget::Hear);
const auto keeperRegistration = Register<Keeper>("Keeper");

// Gives each test an engine whose assets folder is a fresh temporary directory. Tests write their
// JSON there first and then load it by a path relative to that folder.
class Scenes : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::unique_ptr<Engine> engine;
  void SetUp() override {
    // The order matters as well as the names: LoadSceneAsync(0) below means First.
    dir.Write("build.json", R"({"scenes": [{"name": "First", "file": "first.json"},
                                           {"name": "Second", "file": "second.json"}]})");
    // Both scenes carry a Keep object, so going from one to the other brings in a second Keeper
    // that has to give way.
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
  // The engine goes first, so its objects are destroyed while the temporary folder is still the
  // asset root. The root is shared by the whole process and must be put back for tests that don't
  // use this fixture.
  void TearDown() override {
    engine.reset();
    Assets::SetRoot("assets");
  }
  // Reads the engine's own list, so the result shows the order of the objects and inactive ones as
  // well.
  std::vector<std::string> Names() {
    std::vector<std::string> n;
    for (auto& o : engine->objects()) n.push_back(o->name);
    return n;
  }
};

TEST_F(Scenes, ReadsEveryKindOfFieldAndResolvesReferences) {
  // References reach across files: \"#other\" is declared in the included file. A path after the
  // id walks down to a child, as in \"#w/Child\", and a type after a colon picks a component, as
  // in \"#other:Widget\".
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
  // The last two hex digits are the alpha: 0x80 is 128 of 255.
  EXPECT_NEAR(c->tint.a, 128 / 255.0f, 1e-6);
  // A list of layer numbers sets one bit for each: 0 and 9 give 1 + 512 = 513.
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
  // Both bindings run on a Widget that is disabled, so an event reaches its target whether or not
  // that component is enabled.
  c->onClick.Invoke();
  EXPECT_EQ(c->peer->received, 5);
  EXPECT_EQ(c->peer->said, "yes");
}

// A button opening one panel and closing another binds the objects themselves.
TEST_F(Scenes, BindingWithoutComponentShowsAndHidesTheObject) {
  // With no type after the id, the method is looked up on the object itself, which offers
  // SetActive.
  dir.Write("s.json", R"({"objects": [
    {"id": "map", "name": "Map", "active": false}, {"id": "hud", "name": "Hud"},
    {"name": "Open", "components": [{"type": "Widget", "onClick": [
      {"target": "#map", "method": "SetActive", "arg": true}, {"target": "#hud", "method": "SetActive", "arg": false}]}]}]})");
  SceneFile::Load(*engine, "s.json");
  GameObject* hud = GameObject::Find("Hud");
  GameObject* map = nullptr;
  // Map starts inactive, so it is picked from the engine's full list, which holds inactive objects
  // too.
  for (auto& o : engine->objects())
    if (o->name == "Map") map = o.get();
  ASSERT_TRUE(map);
  GameObject::Find("Open")->GetComponent<Widget>()->onClick.Invoke();
  EXPECT_TRUE(map->activeSelf());
  EXPECT_FALSE(hud->activeSelf());
}

// A binding's argument may name a scene object: the method gets its transform or the
// component it asks for, and a prefab copy's binding points at the copy's own part.
TEST_F(Scenes, ABindingArgumentCanBeASceneReference) {
  // The binding names the prefab's own root and child by ids local to the file, so each copy has
  // to resolve them afresh.
  dir.Write("prefabs/Stall.json", R"({"id": "root", "name": "Stall", "components": [{"type": "Widget",
    "onClick": [{"target": "#root:Widget", "method": "Aim", "arg": "#root/Till"}]}], "children": [{"name": "Till"}]})");
  // The same kind of argument serves two parameter types: \"#civ/Pocket\" becomes a Transform for
  // Aim, and \"#civ\" becomes the Widget on that object for Hear.
  dir.Write("s.json", R"({"objects": [
    {"id": "civ", "name": "Civilian", "components": [{"type": "Widget"}], "children": [{"name": "Pocket"}]},
    {"name": "Button", "components": [{"type": "Widget", "onClick": [
      {"target": "#civ:Widget", "method": "Aim", "arg": "#civ/Pocket"},
      {"target": "#civ:Widget", "method": "Hear", "arg": "#civ"}]}]},
    {"prefab": "prefabs/Stall.json", "name": "Stall1"}]})");
  SceneFile::Load(*engine, "s.json");
  auto* civilian = GameObject::Find("Civilian")->GetComponent<Widget>();
  GameObject::Find("Button")->GetComponent<Widget>()->onClick.Invoke();
  EXPECT_EQ(civilian->aimed, &GameObject::Find("Civilian/Pocket")->transform());
  EXPECT_EQ(civilian->heard, civilian);

  auto prefab = Assets::Load<Prefab>("prefabs/Stall.json");
  ASSERT_TRUE(prefab);
  GameObject* copy = Instantiate(*prefab, {0, 0, 0}, mathf::Identity());
  auto* stall = copy->GetComponent<Widget>();
  stall->onClick.Invoke();
  ASSERT_TRUE(stall->aimed);
  // The scene already holds Stall1, made from the same prefab. Checking the parent shows that the
  // binding reaches this copy's Till and not the one under Stall1.
  EXPECT_EQ(stall->aimed->parent(), &copy->transform());
}

// A fragment adds a panel to a canvas another file owns; the panel keeps its local pose and
// wakes with the scene.
TEST_F(Scenes, TopLevelObjectPlacedUnderAnObjectOfAnotherFile) {
  // The included file refers to an id that only the including file declares, so ids from both must
  // be known before parents are resolved.
  dir.Write("s.json", R"({"include": ["panel.json"], "objects": [{"id": "hud", "name": "Hud", "position": [10, 0, 0]}]})");
  dir.Write("panel.json", R"({"objects": [{"name": "Panel", "parent": "#hud", "position": [1, 2, 3],
                                           "components": [{"type": "Widget"}]}]})");
  SceneFile::Load(*engine, "s.json");
  GameObject* panel = GameObject::Find("Hud/Panel");
  ASSERT_TRUE(panel);
  // The position in the file is taken as local to the new parent: 10 + 1 = 11 in world x, with
  // local y still 2.
  EXPECT_FLOAT_EQ(panel->transform().position().x, 11);
  EXPECT_FLOAT_EQ(panel->transform().localPosition().y, 2);
}

// Each broken file stops the load with one line naming file, object path and field.
TEST_F(Scenes, BrokenFilesNameFileObjectAndField) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The large whole numbers are chosen to look valid if cut to 32 bits: 4294967304 would become
  // layer 8, and 4294967297 would become mode 1. In the unfinished JSON the 13 bytes end after the
  // bracket, so the error is placed at byte 14, just past the end.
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
          "onClick": [{"target": "#a:Widget", "method": "Aim", "arg": "Pocket"}]}]}]})",
       "b.json: A: Widget.onClick[0]: Widget.Aim takes a scene reference \"#id\", the binding gives \"Pocket\""},
      {R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Widget",
          "onClick": [{"target": "#a:Widget", "method": "Aim", "arg": "#ghost"}]}]}]})",
       "b.json: A: Widget.onClick[0].arg: unknown reference \"#ghost\""},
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
      // Numbers that do not fit are refused, never cut short or made infinite.
      {R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})",
       "b.json: a number out of range (number overflow parsing '1e999')"},
      {R"({"objects": [{"name": "A", "position": [1e300, 0, 0]}]})",
       "b.json: A: position: expected a list of 3 numbers within +-3.4e38, got [1e+300,0,0]"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Widget", "speed": -1e39}]}]})",
       "b.json: A: Widget.speed: expected a number within +-3.4e38, got -1e+39"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Widget", "count": 4294967296}]}]})",
       "b.json: A: Widget.count: expected a whole number from -2147483648 to 2147483647, got 4294967296"},
      {R"({"objects": [{"name": "A", "layer": 4294967304}]})", "b.json: A: layer: a layer is 0 to 31"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Widget", "mask": 4294967296}]}]})",
       "b.json: A: Widget.mask: expected a layer mask of 32 bits, got 4294967296"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Widget", "mode": 4294967297}]}]})",
       "b.json: A: Widget.mode: expected a whole number from -2147483648 to 2147483647, got 4294967297"},
      // Includes stay inside the assets folder, like every asset path.
      {R"({"include": ["/etc/passwd"]})", "b.json: an include is a scene file relative to this one, not \"/etc/passwd\""},
      {R"({"include": ["../../etc/passwd"]})",
       "b.json: asset path \"../../etc/passwd\" must stay inside the assets folder"},
      {R"({"include": ["parts"]})", "b.json: cannot read asset \"parts\" (a folder, not a file)"},
  };
  // Makes \"parts\" an existing folder, which the last case needs to get the message about a
  // folder instead of the one for a missing file.
  dir.Write("parts/x.json", "{}");
  for (const Case& c : cases) {
    dir.Write("b.json", c.text);
    try {
      SceneFile::Load(*engine, "b.json");
      // Reached only when the load did not throw. The catch takes ContentError alone, so an
      // exception of another type fails the test as well.
      ADD_FAILURE() << "loaded: " << c.text;
    } catch (const ContentError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // Many of these files break after some objects could have been made, so the load must take
    // back what it built. It also lets the next case start from an empty engine.
    EXPECT_TRUE(engine->objects().empty()) << "a failed load leaves nothing behind: " << c.text;
  }
}

// Nesting deeper than the loader allows stops the load with a line, not the stack: an
// object 10,000 children deep, and a field holding a list 100,000 deep.
TEST_F(Scenes, DeepNestingIsRefusedWithALine) {
  std::string children = R"({"objects": [)";
  // Each round opens an object and a list, and the next loop closes them in reverse, so the text
  // is well-formed JSON and depth is the only ground for refusing it.
  for (int i = 0; i < 10000; ++i) children += R"({"name": "A", "children": [)";
  for (int i = 0; i < 10000; ++i) children += "]}";
  children += "]}";
  const std::string lists = R"({"objects": [{"name": "A", "components": [{"type": "Widget", "tunings": )" +
                            std::string(100000, '[') + std::string(100000, ']') + "}]}]}";
  // Two different routes to the limit: one through nested objects the loader knows, the other
  // inside the value of a single field.
  for (const std::string& text : {children, lists}) {
    dir.Write("deep.json", text);
    try {
      SceneFile::Load(*engine, "deep.json");
      ADD_FAILURE() << "loaded";
    } catch (const ContentError& e) {
      // rfind with position 0 tests for a prefix. The byte number after it is left open, since it
      // differs between the two texts.
      EXPECT_EQ(std::string(e.what()).rfind("deep.json: lists and objects nested deeper than 64 levels at byte ", 0), 0u)
          << e.what();
    }
  }
}

// Stands for a component that makes its prefab later. The field holds the loaded asset, while the
// file gives just its path.
struct Spawner : Component {
  std::shared_ptr<Prefab> effect;
};
const auto spawnerRegistration = Register<Spawner>("Spawner").Field("effect", &Spawner::effect);

// A prefab that a component makes later (named by a field) is checked while the scene loads:
// a broken one stops the load naming who names it; a sound one leaves nothing behind.
TEST_F(Scenes, PrefabsNamedByFieldsAreCheckedWhenTheSceneLoads) {
  dir.Write("prefabs/Sound.json", R"({"name": "Spark", "components": [{"type": "Widget"}]})");
  dir.Write("prefabs/Broken.json", R"({"name": "Spark", "children": [{"name": "Tip", "components": [{"type": "Nope"}]}]})");
  // Sound in itself, but its Spawner names the broken prefab, so the check has to follow fields
  // inside prefabs and not just those in the scene.
  dir.Write("prefabs/Outer.json", R"({"name": "Outer", "components": [{"type": "Spawner", "effect": "prefabs/Broken.json"}]})");
  dir.Write("sound.json", R"({"objects": [{"name": "Wheel", "components": [{"type": "Spawner", "effect": "prefabs/Sound.json"}]}]})");
  struct Case {
    const char* scene;
    const char* message;
  };
  // The message is built from the outside in: the file and object whose field names the prefab,
  // then the prefab's own error. In the second case it starts at Outer.json, since that is where
  // the broken one is named.
  const Case cases[] = {
      {R"({"objects": [{"name": "Wheel", "components": [{"type": "Spawner", "effect": "prefabs/Broken.json"}]}]})",
       "broken.json: Wheel: Spawner.effect: prefab \"prefabs/Broken.json\" is broken: prefabs/Broken.json: Spark/Tip: "
       "unknown component \"Nope\""},
      // Named by a prefab that is itself only named by a field.
      {R"({"objects": [{"name": "Wheel", "components": [{"type": "Spawner", "effect": "prefabs/Outer.json"}]}]})",
       "prefabs/Outer.json: Outer: Spawner.effect: prefab \"prefabs/Broken.json\" is broken: prefabs/Broken.json: "
       "Spark/Tip: unknown component \"Nope\""},
  };
  for (const Case& c : cases) {
    dir.Write("broken.json", c.scene);
    try {
      SceneFile::Load(*engine, "broken.json");
      ADD_FAILURE() << "loaded: " << c.scene;
    } catch (const ContentError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_TRUE(engine->objects().empty());
  }
  SceneFile::Load(*engine, "sound.json");
  // Checking Sound.json must not leave its Spark in the scene; only the object the file places
  // remains.
  EXPECT_EQ(Names(), std::vector<std::string>{"Wheel"});
}

TEST_F(Scenes, PrefabsInstantiateWithOverridesAndLocalIds) {
  // \"#root\" is local to the prefab. The scene below gives its placement the id \"car1\", and
  // outside objects reach the copy's parts through that id.
  dir.Write("prefabs/Car.json", R"({"id": "root", "name": "Car", "components": [{"type": "Widget", "anchor": "#root/Door"}],
                                    "children": [{"name": "Door"}]})");
  // An override is keyed by component type and changes just the fields it lists, so the anchor set
  // in the prefab stays.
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
  // Back to the Widget default of 3: the override of 42 belonged to the placement and did not
  // alter the shared prefab.
  EXPECT_EQ(second->GetComponent<Widget>()->count, 3);
  // Both cars came from a file that says \"#root/Door\", yet each anchor must lead to the Door
  // under its own root.
  EXPECT_EQ(second->GetComponent<Widget>()->anchor->parent(), &second->transform());
  EXPECT_FLOAT_EQ(second->transform().position().z, 9);
}

TEST_F(Scenes, VariantsChangeTheirBaseByComponentTypeAndChildName) {
  // The bottom of a chain of three: Patrol is based on Jeep, and Jeep on this. Components are
  // matched by type and children by name, so those are what the variants below repeat.
  dir.Write("prefabs/Car.json", R"({"id": "root", "name": "Car", "tag": "Vehicle",
      "components": [{"type": "Widget", "count": 1, "label": "car", "anchor": "#root/Door"}],
      "children": [{"name": "Door", "position": [1, 0, 0],
                    "children": [{"name": "Panel", "components": [{"type": "Widget", "label": "red"}]}]},
                   {"name": "Seat", "position": [0, 1, 0]}]})");
  // The jeep: a field of the root, a child moved, a grandchild's field, a new child, a new
  // component, and a reference to a part of the base by its id.
  dir.Write("prefabs/Jeep.json", R"({"base": "prefabs/Car.json", "name": "Jeep",
      "components": [{"type": "Widget", "count": 2, "target": "#root/Seat"}, {"type": "Light"}],
      "children": [{"name": "Door", "position": [2, 0, 0],
                    "children": [{"name": "Panel", "components": [{"type": "Widget", "label": "green"}]}]},
                   {"name": "RollBar", "position": [0, 2, 0]}]})");
  // A variant of a variant keeps what the middle one changed.
  dir.Write("prefabs/Patrol.json", R"({"base": "prefabs/Jeep.json", "name": "Patrol", "tag": "AIVehicle",
      "children": [{"name": "Seat", "active": false}]})");
  // The placement is one more layer on top: its RollBar matches the child that Jeep added, so it
  // is rescaled and not added again.
  dir.Write("s.json", R"({"objects": [{"prefab": "prefabs/Patrol.json", "id": "p", "position": [0, 0, 5],
      "children": [{"name": "RollBar", "scale": [2, 2, 2]}]}]})");
  SceneFile::Load(*engine, "s.json");

  GameObject* patrol = GameObject::Find("Patrol");
  ASSERT_TRUE(patrol);
  EXPECT_EQ(patrol->tag, "AIVehicle");
  EXPECT_FLOAT_EQ(patrol->transform().position().z, 5);
  ASSERT_EQ(patrol->GetComponents<Widget>().size(), 1u) << "a component of a type the base has is changed, not added";
  auto* w = patrol->GetComponent<Widget>();
  // Car says 1, Jeep says 2 and Patrol says nothing, so the nearest variant that sets the field
  // wins.
  EXPECT_EQ(w->count, 2);
  EXPECT_EQ(w->label, "car") << "fields the variant leaves alone keep the base's values";
  EXPECT_EQ(w->anchor->parent(), &patrol->transform());
  ASSERT_TRUE(w->target);
  // Jeep refers to \"#root/Seat\" although it declares no id of its own; the id comes from Car and
  // is resolved within the finished copy.
  EXPECT_EQ(w->target->name, "Seat");
  EXPECT_TRUE(patrol->GetComponentByTypeName("Light")) << "a new type is added";
  // Door and Seat come from Car and RollBar from Jeep. A higher count would mean that a child
  // meant to change an existing one had been added beside it.
  ASSERT_EQ(patrol->transform().childCount(), 3);
  Transform* door = patrol->transform().Find("Door");
  EXPECT_FLOAT_EQ(door->localPosition().x, 2);
  EXPECT_EQ(door->Find("Panel")->gameObject().GetComponent<Widget>()->label, "green");
  // The Panel named in Jeep was merged into the base's Panel, two levels down, so Door still has a
  // single child.
  EXPECT_EQ(door->childCount(), 1);
  EXPECT_FALSE(patrol->transform().Find("Seat")->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(patrol->transform().Find("RollBar")->localScale().x, 2) << "a placement changes a variant's child";

  // The base itself is untouched by its variants.
  auto car = Assets::Load<Prefab>("prefabs/Car.json");
  // Merging has to work on a copy of the base. If it wrote into Car's data, this plain car would
  // show Jeep's count of 2, its moved Door and a third child.
  ASSERT_TRUE(car);
  GameObject* plain = Instantiate(*car, {0, 0, 0}, mathf::Identity());
  EXPECT_EQ(plain->GetComponent<Widget>()->count, 1);
  EXPECT_FLOAT_EQ(plain->transform().Find("Door")->localPosition().x, 1);
  EXPECT_EQ(plain->transform().childCount(), 2);
}

TEST_F(Scenes, BrokenVariantsNameFileObjectAndField) {
  struct Case {
    // File names and their texts, written before each load. The scene itself is the same each time
    // and just places v.json.
    std::vector<std::pair<const char*, const char*>> files;
    const char* message;
  };
  // Errors name the file that holds the fault, not the scene that places it. The cycle is reported
  // in x.json, the link that leads back to v.json, with the whole path spelled out.
  const Case cases[] = {
      {{{"v.json", R"({"base": "gone.json", "name": "V"})"}},
       "v.json: V: base: asset \"gone.json\": cannot read asset \"gone.json\""},
      {{{"v.json", R"({"base": "v.json", "name": "V"})"}}, "v.json: V: base: a prefab cannot be its own base"},
      {{{"v.json", R"({"base": "w.json", "name": "V"})"}, {"w.json", R"({"base": "x.json", "name": "W"})"},
        {"x.json", R"({"base": "v.json", "name": "X"})"}},
       "x.json: X: base: the bases form a cycle: v.json -> w.json -> x.json -> v.json"},
      {{{"v.json", R"({"base": "w.json", "name": "V", "components": [{"type": "Widget", "count": "many"}]})"},
        {"w.json", R"({"name": "W", "components": [{"type": "Widget"}]})"}},
       "v.json: V: Widget.count: expected a whole number, got \"many\""},
      {{{"v.json", R"({"base": "w.json", "name": "V", "children": [{"name": "Door", "colour": 1}]})"},
        {"w.json", R"({"name": "W", "children": [{"name": "Door"}]})"}},
       "v.json: V/Door: unknown key \"colour\""},
      {{{"v.json", R"({"base": "w.json", "name": "V", "children": [{"name": "Wheel", "scale": [2, 2, 2]}]})"},
        {"w.json", R"({"name": "W", "children": [{"name": "Wheel"}, {"name": "Wheel"}]})"}},
       "v.json: V/Wheel: two children of the base are named \"Wheel\"; rename one to change it"},
      {{{"v.json", R"({"base": "w.json", "name": "V", "children": [{"name": "Door", "base": "w.json"}]})"},
        {"w.json", R"({"name": "W", "children": [{"name": "Door"}]})"}},
       "v.json: V/Door: only a prefab file's root names a \"base\""},
  };
  for (const Case& c : cases) {
    // The cases reuse names such as v.json and w.json with new contents, so a prefab cached from
    // the case before would hide the text just written.
    Assets::ClearCache();
    for (auto& [file, text] : c.files) dir.Write(file, text);
    dir.Write("b.json", R"({"objects": [{"prefab": "v.json"}]})");
    try {
      SceneFile::Load(*engine, "b.json");
      ADD_FAILURE() << "loaded: " << c.files[0].second;
    } catch (const ContentError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_TRUE(engine->objects().empty()) << "a failed load leaves nothing behind: " << c.files[0].second;
  }
}

TEST_F(Scenes, LayersAndMasksByName) {
  dir.Write("layers.json", R"({"layers": {"Default": 0, "Player": 8, "Concrete": 15}})");
  // Names and plain numbers may be mixed in one mask: Default, Player and 9 give bits 0, 8 and 9,
  // or 1 + 256 + 512 = 769.
  dir.Write("s.json", R"({"objects": [{"name": "Wall", "layer": "Concrete",
      "components": [{"type": "Widget", "mask": ["Default", "Player", 9]}]}]})");
  SceneFile::Load(*engine, "s.json");
  GameObject* wall = GameObject::Find("Wall");
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->layer, 15);
  EXPECT_EQ(wall->GetComponent<Widget>()->mask.value, (1u << 0) | (1u << 8) | (1u << 9));
  EXPECT_EQ(Layers::Name(8), "Player");
  EXPECT_EQ(Layers::Mask({"Player", "Concrete"}).value, (1u << 8) | (1u << 15));
  // Get throws for an unknown name, while Find, used below, returns -1 and can fill in an error
  // text.
  EXPECT_THROW(Layers::Get("Sky"), ContentError);

  const std::pair<const char*, const char*> cases[] = {
      {R"({"objects": [{"name": "A", "layer": "Sky"}]})", "b.json: A: layer: no layer named \"Sky\" in layers.json"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Widget", "mask": ["Player", "Sky"]}]}]})",
       "b.json: A: Widget.mask: no layer named \"Sky\" in layers.json"},
      {R"({"objects": [{"name": "A", "layer": true}]})", "b.json: A: layer: expected a layer name or a number 0-31, got true"},
  };
  for (auto& [text, message] : cases) {
    dir.Write("b.json", text);
    try {
      SceneFile::Load(*engine, "b.json");
      ADD_FAILURE() << "loaded: " << text;
    } catch (const ContentError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }

  // A table that names a layer twice is refused, not half read.
  test::TempDir other;
  other.Write("layers.json", R"({"layers": {"Player": 8, "Hero": 8}})");
  // Points the lookup at a folder with a different table, so the names read above must not be
  // reused. TearDown restores the root.
  Assets::SetRoot(other.path());
  std::string error;
  // Player has a proper number in this table, yet it is not found, because the duplicate makes the
  // table fail as a whole.
  EXPECT_EQ(Layers::Find("Player", &error), -1);
  EXPECT_EQ(error, "layers.json: layer 8 has two names, \"Player\" and \"Hero\"");
}

TEST(GameLayers, TheRulesFixedNumbersHaveTheirNames) {
  // Reads the game's own assets from the source tree instead of a temporary folder, so changing
  // one of these numbers in its layer table fails here.
  Assets::SetRoot(std::filesystem::path(CITYCALL_SOURCE_DIR) / "assets");
  const std::pair<const char*, int> fixed[] = {{"Default", 0},  {"GunmanRayIgnore", 9}, {"Vehicle", 10},
                                               {"TrafficVehicle", 11}, {"Dirt", 12},  {"Wood", 13},
                                               {"Metal", 14},    {"Concrete", 15},      {"Robot", 16},
                                               {"Runner", 17},   {"Civilian", 19},      {"Cash", 21}};
  for (auto& [name, number] : fixed) EXPECT_EQ(Layers::Find(name), number) << name;
  // There is no fixture to do this here. The checks above are EXPECTs, which do not leave the test
  // early, so this line is reached even when one of them fails.
  Assets::SetRoot("assets");
}

TEST_F(Scenes, CopiesOfObjectsPointAtTheirOwnParts) {
  GameObject* original = engine->CreateObject("Effect");
  GameObject* child = engine->CreateObject("Spark", &original->transform());
  auto* w = original->AddComponent<Widget>();
  w->count = 9;
  // One reference points inside the copied tree and one outside it; the copy has to treat them
  // differently.
  w->anchor = &child->transform();
  GameObject* outside = engine->CreateObject("Outside");
  w->target = outside;
  // Copying an inactive object must give an inactive copy; Instantiate does not switch it on.
  original->SetActive(false);

  GameObject* copy = Instantiate(*original, {1, 1, 1}, mathf::Identity());
  auto* cw = copy->GetComponent<Widget>();
  EXPECT_EQ(copy->name, "Effect(Clone)");
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(cw->count, 9);
  EXPECT_EQ(cw->anchor->parent(), &copy->transform()) << "inside references follow the copy";
  EXPECT_EQ(cw->target.Get(), outside) << "outside references stay";
}

TEST_F(Scenes, ASeededRunStartsEverySceneLikeTheFirst) {
  // The run with the option off is the control: it shows that the draws and clocks do differ when
  // nothing resets them, so the equalities in the other run mean something.
  for (bool alike : {true, false}) {
    EngineOptions o;
    o.assetsDir = dir.path();
    o.seed = 5;
    o.startScenesAlike = alike;
    engine.reset();  // one engine at a time: the next one must not remember this one as current
    engine = std::make_unique<Engine>(o);
    std::string error;
    ASSERT_TRUE(engine->ReadBuildList("build.json", error)) << error;
    ASSERT_TRUE(engine->LoadSceneNow(*engine->FindScene("First"), error)) << error;
    // Elements of a braced list are evaluated left to right, so the draws are stored in the order
    // they were made and can be compared one by one.
    const int first[] = {Random::Range(0, 1 << 30), Random::Range(0, 1 << 30)};
    engine->RunFrames(4);  // the physics steps of 0.02 s are off the frames of 1/60 s now
    // The switch waits for the end of a frame, so the single frame after it completes the load
    // before the next draws.
    SceneManager::LoadScene("Second");
    engine->RunFrames(1);
    const int second[] = {Random::Range(0, 1 << 30), Random::Range(0, 1 << 30)};
    EXPECT_EQ(first[0] == second[0] && first[1] == second[1], alike) << "startScenesAlike " << alike;
    // The loaded scene's steps fall where a run's first scene has them: none in its first
    // frame, one in its second.
    const double loaded = engine->time().time;
    // Steps of 0.02 s seldom land on frames of 1/60 s, so the step clock normally lags the frame
    // clock. Starting alike moves it up to the moment of the load.
    EXPECT_EQ(engine->time().fixedTime == loaded, alike) << "startScenesAlike " << alike;
    // The engine's own clock runs on across the load; only the time the game sees starts again
    // from zero.
    EXPECT_FLOAT_EQ(Time::time(), alike ? 0.0f : static_cast<float>(loaded)) << "the game's clock from the load";
    // The first frame adds about 0.0167 s, less than one step, so the step clock stays put. The
    // second brings the total to about 0.033 s, enough for one step of 0.02 s.
    engine->RunFrames(1);
    EXPECT_EQ(engine->time().fixedTime == loaded, alike);
    engine->RunFrames(1);
    if (alike) EXPECT_NEAR(engine->time().fixedTime - loaded, 0.02, 1e-6);
  }
}

TEST_F(Scenes, SwitchAtEndOfFrameKeepsTheFirstSurvivor) {
  std::string error;
  ASSERT_TRUE(engine->LoadSceneNow(*engine->FindScene("First"), error)) << error;
  Keeper* first = Keeper::instance;
  ASSERT_TRUE(first);
  SceneManager::LoadScene("Second");
  EXPECT_EQ(GameObject::Find("Local")->name, "Local") << "the switch waits for the end of the frame";
  engine->RunFrames(1);
  // The second scene's Keeper has woken by now, found the instance taken and destroyed its object.
  // That is why the list below holds one Keep, while Local went with its scene.
  EXPECT_EQ(Keeper::instance, first);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Keep", "Other"}));
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Second");

  // The index counts from zero in the build list, so this goes back to First. The returned
  // operation stays unfinished until the frame that makes the switch has ended.
  auto op = SceneManager::LoadSceneAsync(0);
  EXPECT_FALSE(op->isDone);
  engine->RunFrames(1);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Keep", "Local"}));

  // Starts capturing only now, so the count covers just the two bad requests. Each logs one line,
  // and the active scene stays: no scene is called Nowhere, and index 7 is past a list of two.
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
      // The lambda holds its own copy of op, so the condition can be asked again on later frames
      // while the sequence is suspended.
      auto loaded = [op] { return op->isDone; };
      co_await Until(loaded);
      done = true;
    }
  };
  GameObject* go = engine->CreateObject("Loader");
  // The sequence lives on this object, and the switch it waits for would otherwise destroy the
  // object before the line after the await could run.
  DontDestroyOnLoad(*go);
  auto* l = go->AddComponent<Loader>();
  l->StartSequence(l->Go());
  // The first frame ends with the switch, and the second gives the sequence a chance to see isDone
  // and carry on.
  engine->RunFrames(2);
  EXPECT_TRUE(l->done);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Second");
}

}  // namespace
}  // namespace cc
