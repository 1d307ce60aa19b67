/*
 * Turns scene and prefab JSON into live engine objects, and clones objects that already exist. For
 * a file or prefab, a Builder creates the objects, fills their components through the registry and
 * records what it made, so that a failed load can be taken back. Work that needs the whole set to
 * exist, such as moving an object under another by id, is queued and run after building. A scene
 * load then runs the registered checks and tries out the prefabs it noted. Building happens
 * between BeginBuild and EndBuild, and waking comes last.
 */
#include "engine/core/scene_file.h"

#include <algorithm>
#include <list>
#include <map>
#include <set>

#include "engine/core/engine.h"
#include "engine/core/json_file.h"
#include "engine/core/registry.h"

namespace cc {
namespace {

using nlohmann::json;

// The table behind "#id" lookups. A scene shares one with its includes, while each placed prefab
// gets its own, so two copies of a prefab can both hold the id "door".
struct Scope {
  std::map<std::string, GameObject*> ids;
};

// Builds the objects of one load (a scene with its includes, or one prefab instance).
class Builder {
 public:
  explicit Builder(Engine& engine) : engine_(engine) {}

  // Builds the includes before the file's own objects, so included objects come first in roots.
  // `here` names this file in errors; ctx still names the file that included it, which is the one
  // blamed for a cycle or an unreadable include.
  void LoadSceneFile(const std::string& path, LoadContext& ctx, Scope& scope) {
    // visiting_ holds only the files still open. A fragment included from two places is therefore
    // no cycle: it is built twice, and an id on one of its objects then fails as used twice.
    if (!visiting_.insert(path).second) ctx.Fail("includes itself (\"" + path + "\")");
    json j = ReadJson(path, ctx);
    LoadContext here = ctx;
    here.file = path;
    here.objectPath.clear();
    here.field.clear();
    if (!j.is_object()) here.Fail("a scene file holds {\"include\": [...], \"objects\": [...]}");
    for (auto& [key, value] : j.items())
      if (key != "include" && key != "objects" && key != "note") here.Fail("unknown key \"" + key + "\"");
    if (j.contains("include")) {
      if (!j["include"].is_array()) here.Fail("\"include\" must be a list of scene files");
      std::filesystem::path dir = std::filesystem::path(path).parent_path();
      for (auto& inc : j["include"]) {
        if (!inc.is_string()) here.Fail("\"include\" must be a list of scene files");
        // Like every asset path: relative, inside the assets folder (".." is refused when
        // it is read).
        if (inc.get<std::string>().empty() || std::filesystem::path(inc.get<std::string>()).is_absolute())
          here.Fail("an include is a scene file relative to this one, not \"" + inc.get<std::string>() + "\"");
        // Normalising lets visiting_ compare like with like: "../scenes/a.json" included from
        // "scenes/b.json" becomes "scenes/a.json".
        LoadSceneFile((dir / inc.get<std::string>()).lexically_normal().generic_string(), here, scope);
      }
    }
    if (j.contains("objects")) {
      if (!j["objects"].is_array()) here.Fail("\"objects\" must be a list");
      for (auto& o : j["objects"]) roots.push_back(BuildObject(o, nullptr, here, scope));
    }
    visiting_.erase(path);
  }

  // The fresh scope and the Bind on a copy of ctx make "#id" inside the prefab search that
  // prefab's own table, while the caller's ctx keeps the lookup it had.
  GameObject* BuildPrefab(const Prefab& prefab, LoadContext& ctx) {
    Scope& scope = NewScope();
    LoadContext here = ctx;
    Bind(here, scope);
    std::vector<std::string> bases;
    return BuildPrefabIn(prefab, here, scope, bases);
  }

  // A prefab, or a variant of one: a variant names its base prefab ("base") and changes it.
  // The base and its variants share one set of ids, so a variant can name the base's parts.
  // `bases` holds the variants being built on the way down, to refuse a cycle of bases.
  GameObject* BuildPrefabIn(const Prefab& prefab, const LoadContext& outer, Scope& scope,
                            std::vector<std::string>& bases) {
    // Must come before the visiting_ test, since these paths are in visiting_ too and would get
    // its vaguer message. With bases [A, B] and A asked for again, the text reads "A -> B -> A";
    // entries ahead of the first A lead to the cycle but are not part of it, so they are left out.
    if (auto seen = std::find(bases.begin(), bases.end(), prefab.path); seen != bases.end()) {
      if (bases.size() == 1) outer.Fail("a prefab cannot be its own base");
      std::string chain;
      for (auto it = seen; it != bases.end(); ++it) chain += *it + " -> ";
      outer.Fail("the bases form a cycle: " + chain + prefab.path);
    }
    // Catches a prefab that places itself through "prefab", directly or by way of another one.
    // `bases` cannot show that, because BuildPrefab starts each placed prefab with an empty list.
    if (!visiting_.insert(prefab.path).second) outer.Fail("prefab includes itself (\"" + prefab.path + "\")");
    LoadContext here = outer;
    here.file = prefab.path;
    here.objectPath.clear();
    here.field.clear();
    const json& j = prefab.root;
    GameObject* root = nullptr;
    if (j.is_object() && j.contains("base")) {
      here.objectPath = ObjectName(j, "GameObject");
      here.field = "base";
      if (j.contains("prefab")) here.Fail("a variant takes \"base\", not \"prefab\"");
      std::shared_ptr<Prefab> base;
      Codec<std::shared_ptr<Prefab>>::Read(j["base"], base, here);
      if (!base) here.Fail("a variant names its base prefab");
      bases.push_back(prefab.path);
      // The base is complete before this variant's entry is applied. If C is based on B and B on
      // A, A is built first, then B's changes go on, then C's, so the outermost variant has the
      // last word.
      root = BuildPrefabIn(*base, here, scope, bases);
      bases.pop_back();
      here.field.clear();
      here.objectPath = j.contains("name") ? ObjectName(j, "GameObject") : root->name;
      Apply(j, *root, false, here, scope, true);
    } else {
      root = BuildObject(j, nullptr, here, scope);
    }
    visiting_.erase(prefab.path);
    return root;
  }

  // A list, because its elements stay put as more are added. The lookups made by Bind keep a
  // reference to their Scope, and queued work calls them after the build that made the Scope has
  // returned.
  Scope& NewScope() { return scopes_.emplace_back(); }
  static void Bind(LoadContext& ctx, Scope& scope) {
    ctx.lookupId = [&scope](const std::string& id) -> GameObject* {
      auto it = scope.ids.find(id);
      return it == scope.ids.end() ? nullptr : it->second;
    };
  }

  // Works in rounds, because a queued function may queue more and would disturb a loop over the
  // same vector. If one of three functions adds a fourth, the first round runs three and the
  // second runs one. The clear gives the moved-from vector a known empty state.
  void RunDeferred() {
    while (!deferred.empty()) {
      auto batch = std::move(deferred);
      deferred.clear();
      for (auto& f : batch) f();
    }
  }

  std::vector<GameObject*> roots;
  std::vector<std::function<void()>> deferred;
  std::vector<Ref<GameObject>> created;  // everything made, to undo a failed load

  // Discards only objects without a parent; the rest belong to a root that is discarded here. An
  // entry whose object is already gone tests false and is skipped.
  void Undo() {
    for (auto& o : created)
      if (o && !o->transform().parent()) engine_.Discard(*o);
  }

 private:
  json ReadJson(const std::string& path, const LoadContext& ctx) {
    std::string text, error;
    LoadContext here = ctx;
    here.file = path;
    here.objectPath.clear();
    here.field.clear();
    bool ok;
    if (std::filesystem::path(path).is_absolute()) {  // a scene file named on the command line
      // Includes of such a file are joined to its folder, so they come out absolute and take this
      // branch as well.
      std::string why;
      ok = ReadContentFile(path, text, why);
      if (!ok) error = "cannot read the scene file" + Because(why);
    } else {
      ok = Assets::ReadText(path, text, error);
    }
    if (!ok) {
      // With no including file to blame, as for the scene passed to Load, the path itself opens
      // the message. Text that was read but does not parse is reported under its own path in
      // either case.
      if (ctx.file.empty()) throw ContentError(path + ": " + error);
      ctx.Fail(error);
    }
    std::optional<json> j = ParseJsonText(text, error);
    if (!j) throw ContentError(path + ": " + error);
    return std::move(*j);
  }

  // Called before the entry has been checked, so it accepts any JSON value: a non-object, or a
  // name that is not text, gives the fallback.
  static std::string ObjectName(const json& j, const char* fallback) {
    if (j.is_object() && j.contains("name") && j["name"].is_string()) return j["name"].get<std::string>();
    return fallback;
  }

  // Touches only what the entry names, so a placed prefab keeps the rest of its own local pose.
  // ctx.field is set ahead of each read so that a bad value is reported under its key.
  void ReadTransform(const json& j, GameObject& go, LoadContext& ctx) {
    Transform& t = go.transform();
    if (j.contains("position")) {
      ctx.field = "position";
      Vector3 p;
      Codec<Vector3>::Read(j["position"], p, ctx);
      t.SetLocalPosition(p);
    }
    if (j.contains("rotation")) {
      ctx.field = "rotation";
      Quaternion q;
      Codec<Quaternion>::Read(j["rotation"], q, ctx);
      t.SetLocalRotation(q);
    }
    if (j.contains("scale")) {
      ctx.field = "scale";
      Vector3 s;
      Codec<Vector3>::Read(j["scale"], s, ctx);
      t.SetLocalScale(s);
    }
    ctx.field.clear();
  }

  // Fields are set in sorted key order, not file order, because nlohmann::json keeps its object
  // keys sorted. skipType is true for a "components" entry, which carries its own "type"; an
  // override names the type in its key, so "type" inside it counts as an ordinary field.
  void ReadComponentFields(const json& j, Component& c, LoadContext& ctx, bool skipType) {
    const ComponentType& type = c.Type();
    for (auto& [key, value] : j.items()) {
      if (skipType && key == "type") continue;
      ctx.field = type.name + "." + key;
      if (key == "enabled") {
        // Handled ahead of the registered fields, since it goes through SetEnabled and applies
        // only to a Behaviour.
        auto* b = dynamic_cast<Behaviour*>(&c);
        if (!b) ctx.Fail("this component cannot be disabled");
        bool on = true;
        Codec<bool>::Read(value, on, ctx);
        b->SetEnabled(on);
        continue;
      }
      const FieldInfo* f = type.FindField(key);
      if (!f) ctx.Fail("unknown field");
      // The untyped pointer is that of the Component base, so a reader has to turn it back into a
      // Component* before going on to the derived type.
      f->read(static_cast<void*>(&c), value, ctx);
    }
    ctx.field.clear();
  }

  void Register(const json& j, GameObject& go, LoadContext& ctx, Scope& scope) {
    if (!j.contains("id")) return;
    ctx.field = "id";
    if (!j["id"].is_string() || j["id"].get<std::string>().empty()) detail::Expected(ctx, "a text id", j["id"]);
    std::string id = j["id"].get<std::string>();
    if (id.find_first_of("/:#") != std::string::npos) ctx.Fail("an id may not hold '/', ':' or '#'");
    // A variant shares its base's scope: repeating the base's id fails here, while a different id
    // is added beside the old one and both lead to the same object.
    if (!scope.ids.emplace(id, &go).second) ctx.Fail("id \"" + id + "\" is used twice");
    ctx.field.clear();
  }

  // Makes the object, either new or from a prefab, then lets Apply set what the entry says. For a
  // placed prefab the entry's id goes into the outer scope, so the surrounding file can refer to
  // the instance, while ids inside the prefab stay in the prefab's scope.
  GameObject* BuildObject(const json& j, Transform* parent, const LoadContext& outer, Scope& scope) {
    LoadContext ctx = outer;
    std::string name = ObjectName(j, "GameObject");
    ctx.objectPath = outer.objectPath.empty() ? name : outer.objectPath + "/" + name;
    ctx.field.clear();
    if (!j.is_object()) ctx.Fail("an object must be {\"name\": ..., \"components\": [...]}");

    GameObject* go = nullptr;
    bool onBase = j.contains("prefab");
    if (onBase) {
      ctx.field = "prefab";
      std::shared_ptr<Prefab> prefab;
      Codec<std::shared_ptr<Prefab>>::Read(j["prefab"], prefab, ctx);
      if (!prefab) ctx.Fail("a prefab path is needed");
      ctx.field.clear();
      go = BuildPrefab(*prefab, ctx);
      if (parent) go->transform().SetParent(parent, false);
      // An entry without a name takes the prefab's own, known only now, so later errors say
      // "Street/Car" and not "Street/GameObject".
      ctx.objectPath = outer.objectPath.empty() ? (j.contains("name") ? name : go->name)
                                                : outer.objectPath + "/" + (j.contains("name") ? name : go->name);
    } else {
      go = engine_.CreateObject(name, parent);
      created.emplace_back(go);
    }
    Apply(j, *go, parent != nullptr, ctx, scope, onBase);
    return go;
  }

  // Sets what an object entry says on an object. On a built base (a placed prefab, a
  // variant, or a child of either) a component of a type the object already has gets the
  // entry's fields, and a child entry named like an existing child changes that child;
  // anything else is added.
  void Apply(const json& j, GameObject& go, bool nested, LoadContext ctx, Scope& scope, bool onBase) {
    static const std::set<std::string> keys = {"id",    "name",       "tag",      "layer",  "active", "position",
                                               "rotation", "scale",   "components", "children", "prefab",
                                               "override", "note",  "parent",   "base"};
    for (auto& [key, value] : j.items())
      if (!keys.count(key)) ctx.Fail("unknown key \"" + key + "\"");
    // Only the call from BuildPrefabIn passes: not nested, on a base, and without "prefab". A
    // plain object fails on onBase, a child on nested, and a placed prefab on its "prefab" key.
    if (j.contains("base") && (nested || !onBase || j.contains("prefab")))
      ctx.Fail("only a prefab file's root names a \"base\"");
    if (onBase && j.contains("name")) go.name = ObjectName(j, "GameObject");
    Register(j, go, ctx, scope);
    if (j.contains("tag")) {
      ctx.field = "tag";
      Codec<std::string>::Read(j["tag"], go.tag, ctx);
    }
    if (j.contains("layer")) {
      ctx.field = "layer";
      go.layer = ReadLayer(j["layer"], ctx);
    }
    ctx.field.clear();
    ReadTransform(j, go, ctx);

    if (j.contains("components")) {
      if (!j["components"].is_array()) ctx.Fail("\"components\" must be a list");
      for (auto& cj : j["components"]) {
        ctx.field.clear();
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
          ctx.Fail("a component is {\"type\": \"ClassName\", ...fields}");
        std::string typeName = cj["type"].get<std::string>();
        const ComponentType* type = Registry::Find(typeName);
        if (!type) ctx.Fail("unknown component \"" + typeName + "\"");
        // On a new object, two entries of one type add two components. On a base, the second entry
        // finds the component the first one found or added and changes it again.
        Component* c = onBase ? go.GetComponentByTypeName(typeName) : nullptr;
        if (!c) {
          // Checked only when a component must be added, so one that the object already has can
          // still be changed even if its type has no create function.
          if (!type->create) ctx.Fail("component \"" + typeName + "\" cannot be placed in a scene");
          c = go.AddComponent(*type);
        }
        ReadComponentFields(cj, *c, ctx, true);
      }
    }
    if (j.contains("override")) {
      // Runs after "components" and before "children": an override can reach a component added
      // just above, but not a child that this same entry adds.
      const json& o = j["override"];
      if (!o.is_object()) ctx.Fail("\"override\" must be {\"ComponentType\": {fields}, \"child/path:Type\": {...}}");
      for (auto& [target, fields] : o.items()) {
        std::string path, typeName = target;
        // Splits at the last colon: "Body/Wheel:Spin" gives the path "Body/Wheel" and the type
        // "Spin". Without a colon the path stays empty and the object itself is the target.
        if (size_t colon = target.rfind(':'); colon != std::string::npos) {
          path = target.substr(0, colon);
          typeName = target.substr(colon + 1);
        }
        ctx.field = "override." + target;
        GameObject* holder = &go;
        if (!path.empty()) {
          Transform* t = go.transform().Find(path);
          if (!t) ctx.Fail("the prefab has no child \"" + path + "\"");
          holder = &t->gameObject();
        }
        Component* c = holder->GetComponentByTypeName(typeName);
        if (!c) ctx.Fail("the prefab has no " + typeName + " there");
        if (!fields.is_object()) detail::Expected(ctx, "an object of fields", fields);
        ReadComponentFields(fields, *c, ctx, false);
      }
      ctx.field.clear();
    }
    if (j.contains("children")) {
      if (!j["children"].is_array()) ctx.Fail("\"children\" must be a list");
      // Only the children the base brought can be changed; added ones are new.
      std::vector<Transform*> existing;
      // A copy taken before the loop, so children added on the way are not matched. Two entries
      // named "Lamp" on a base that has no "Lamp" add two lamps.
      if (onBase) existing = go.transform().children();
      for (auto& child : j["children"]) {
        Transform* same = nullptr;
        // An entry with "prefab" places a new object even when a base child has the same name.
        if (onBase && child.is_object() && child.contains("name") && child["name"].is_string() &&
            !child.contains("prefab")) {
          const std::string childName = child["name"].get<std::string>();
          for (Transform* t : existing) {
            if (t->gameObject().name != childName) continue;
            if (same) {
              LoadContext here = ctx;
              here.objectPath += "/" + childName;
              here.Fail("two children of the base are named \"" + childName + "\"; rename one to change it");
            }
            same = t;
          }
        }
        if (same) {
          LoadContext here = ctx;
          here.objectPath += "/" + same->gameObject().name;
          // Passing onBase as true carries the same merging down to every depth of the base.
          Apply(child, same->gameObject(), true, here, scope, true);
        } else {
          BuildObject(child, &go.transform(), ctx, scope);
        }
      }
    }
    if (j.contains("parent")) PlaceUnder(j["parent"], go, nested, ctx);
    if (j.contains("active")) {
      ctx.field = "active";
      bool active = true;
      Codec<bool>::Read(j["active"], active, ctx);
      go.SetActive(active);
    }
  }

  // A top-level object of one file may sit under an object of another ("parent": "#hud"),
  // so a fragment can add a panel to a canvas it does not own. The move waits until every
  // object of the load exists; the local pose stays as written.
  void PlaceUnder(const json& reference, GameObject& go, bool nested, LoadContext ctx) {
    ctx.field = "parent";
    if (nested) ctx.Fail("only a top-level object takes \"parent\"; a child already has one");
    if (!reference.is_string() || reference.get<std::string>().rfind('#', 0) != 0)
      detail::Expected(ctx, "a reference \"#id\"", reference);
    const std::string ref = reference.get<std::string>();
    GameObject* object = &go;
    // Captures copies, since this call has returned by the time the function runs. The Scope that
    // ctx looks ids up in belongs to the Builder, so the queue must be run while the Builder is
    // alive.
    ctx.Defer([object, ref, ctx] {
      std::string typeName;
      GameObject* target = ctx.ResolveObject(ref, &typeName);
      if (!typeName.empty()) ctx.Fail("a parent is an object \"#id\", not a component");
      // Tests the hierarchy as earlier moves have left it. If A asks for B as its parent and B
      // asks for A, the first move succeeds; the second then finds A inside B and fails, so no
      // loop is formed.
      if (target->transform().IsChildOf(object->transform()) || target == object)
        ctx.Fail("\"" + ref + "\" is this object or inside it");
      object->transform().SetParent(&target->transform(), false);
    });
  }

  Engine& engine_;
  std::set<std::string> visiting_;
  std::list<Scope> scopes_;
};

}  // namespace

void SceneFile::RegisterAssetLoaders() {
  if (Assets::HasLoader<Prefab>()) return;
  // The loader only parses and checks that the root is an object. Unknown keys, components and
  // fields come to light when a Builder builds the prefab.
  Assets::RegisterLoader<Prefab>([](const std::string& path, std::string& error) -> std::shared_ptr<Prefab> {
    std::string text;
    if (!Assets::ReadText(path, text, error)) return nullptr;
    auto prefab = std::make_shared<Prefab>();
    prefab->path = path;
    std::optional<nlohmann::json> root = ParseJsonText(text, error);
    if (!root) return nullptr;
    if (!root->is_object()) {
      error = "not a prefab (a JSON object)";
      return nullptr;
    }
    prefab->root = std::move(*root);
    return prefab;
  });
}

namespace {

using PrefabUse = std::pair<std::shared_ptr<Prefab>, std::string>;  // the prefab, and who names it

// A prefab that a component makes while the game runs (an effect, a bullet, a traffic car)
// is built once here, while the scene loads, and taken apart again: a broken one stops the
// load like any other content error instead of failing quietly in the middle of play.
void CheckNamedPrefabs(Engine& engine, std::vector<PrefabUse>& uses,
                       const std::function<void(std::type_index, const std::shared_ptr<void>&, const std::string&)>& note) {
  std::set<const Prefab*> checked;
  while (!uses.empty()) {
    // Taken out before the build, because `note` may append to `uses` during it and move the
    // elements. Prefabs named by the one on trial are checked in turn this way, and the `checked`
    // set keeps two that name each other from going round for ever.
    PrefabUse use = std::move(uses.back());
    uses.pop_back();
    if (!checked.insert(use.first.get()).second) continue;
    // A Builder for each trial keeps its own list of created objects, so Undo removes the trial's
    // objects and leaves the scene's alone.
    Builder trial(engine);
    LoadContext ctx;
    ctx.deferred = &trial.deferred;
    ctx.noteAsset = note;
    try {
      trial.BuildPrefab(*use.first, ctx);
      trial.RunDeferred();
    } catch (const ContentError& e) {
      trial.Undo();
      throw ContentError(use.second + ": prefab \"" + use.first->path + "\" is broken: " + e.what());
    }
    trial.Undo();
  }
}

}  // namespace

namespace {
// Created on first call, so AddCheck works from a static initialiser in any source file.
std::vector<SceneFile::SceneCheck>& Checks() {
  static std::vector<SceneFile::SceneCheck> checks;
  return checks;
}
}  // namespace

void SceneFile::AddCheck(SceneCheck check) { Checks().push_back(std::move(check)); }

void SceneFile::Load(Engine& engine, const std::string& assetPath) {
  Builder builder(engine);
  LoadContext ctx;
  ctx.deferred = &builder.deferred;
  std::vector<PrefabUse> named;
  // The type test is what makes the cast from shared_ptr<void> valid. `where` is kept to open the
  // error message if that prefab turns out to be broken.
  ctx.noteAsset = [&named](std::type_index type, const std::shared_ptr<void>& asset, const std::string& where) {
    if (type == typeid(Prefab)) named.emplace_back(std::static_pointer_cast<Prefab>(asset), where);
  };
  Scope& scope = builder.NewScope();
  Builder::Bind(ctx, scope);
  engine.BeginBuild();
  try {
    builder.LoadSceneFile(assetPath, ctx, scope);
    builder.RunDeferred();
    LoadContext whole = ctx;
    whole.file = assetPath;
    // Comes after RunDeferred, so parents are settled. `roots` still lists objects that "parent"
    // has moved under another, so a check must not assume that each of them is parentless.
    for (const SceneCheck& check : Checks()) check(builder.roots, whole);
    CheckNamedPrefabs(engine, named, ctx.noteAsset);
  } catch (...) {
    engine.EndBuild();
    builder.Undo();
    throw;
  }
  engine.EndBuild();
  // An object moved by "parent" is skipped here, as it wakes with the root above it.
  for (GameObject* r : builder.roots)
    if (!r->transform().parent()) engine.Wake(*r);
}

// Unlike Load, a content error is logged and gives null, so callers must test the result.
GameObject* SceneFile::Instantiate(Engine& engine, const Prefab& prefab, Vector3 position, Quaternion rotation,
                                   Transform* parent) {
  Builder builder(engine);
  LoadContext ctx;
  ctx.deferred = &builder.deferred;
  GameObject* root = nullptr;
  engine.BeginBuild();
  try {
    root = builder.BuildPrefab(prefab, ctx);
    builder.RunDeferred();
  } catch (const ContentError& e) {
    engine.EndBuild();
    builder.Undo();
    Log(e.what());
    return nullptr;
  }
  // Attached only once the build has succeeded: Undo passes over objects that have a parent, so a
  // root attached earlier would be left behind. The position and rotation are set afterwards
  // because they are not relative to the parent, unlike the local pose from the file.
  if (parent) root->transform().SetParent(parent, false);
  root->transform().SetPosition(position);
  root->transform().SetRotation(rotation);
  engine.EndBuild();
  engine.Wake(*root);
  return root;
}

GameObject* Engine::Instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation, Transform* parent) {
  return SceneFile::Instantiate(*this, prefab, position, rotation, parent);
}

// Clones in two passes. The first copies the tree and notes in `copies` which new object stands
// for which old one; the second redirects references, which must wait because a field may point at
// an object copied later.
GameObject* Engine::Instantiate(GameObject& original, Vector3 position, Quaternion rotation, Transform* parent) {
  std::map<Object*, Object*> copies;
  std::vector<Component*> made;
  BeginBuild();
  std::function<GameObject*(GameObject&, Transform*, bool)> copy = [&](GameObject& src, Transform* under,
                                                                       bool isRoot) {
    GameObject* dst = CreateObject(isRoot ? src.name + "(Clone)" : src.name, under);
    dst->tag = src.tag;
    dst->layer = src.layer;
    dst->transform().SetLocalPosition(src.transform().localPosition());
    dst->transform().SetLocalRotation(src.transform().localRotation());
    dst->transform().SetLocalScale(src.transform().localScale());
    copies[&src] = dst;
    // The transform is entered as well, since a field may refer to it and not to its object.
    copies[&src.transform()] = &dst->transform();
    for (auto& c : src.components()) {
      // CreateObject has already given the copy its transform, and the pose was copied above.
      // Types without a create function cannot be added and are left out.
      if (c.get() == &src.transform() || !c->Type().create) continue;
      Component* d = dst->AddComponent(c->Type());
      // Only registered fields with a copy function are carried over; other members keep the
      // values the new component starts with.
      for (auto& f : c->Type().fields)
        if (f.copy) f.copy(static_cast<const void*>(c.get()), static_cast<void*>(d));
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) static_cast<Behaviour*>(d)->SetEnabled(b->enabled());
      copies[c.get()] = d;
      made.push_back(d);
    }
    for (Transform* child : src.transform().children()) copy(child->gameObject(), &dst->transform(), false);
    dst->SetActive(src.activeSelf());
    return dst;
  };
  GameObject* root = copy(original, parent, true);
  // A field that pointed at the original's own "Wheel" child ends up at the clone's "Wheel". A
  // target outside the copied tree is not in the map and stays shared by both.
  RefRemap remap = [&](Object* o) -> Object* {
    auto it = copies.find(o);
    return it == copies.end() ? o : it->second;
  };
  for (Component* d : made)
    for (auto& f : d->Type().fields)
      if (f.remap) f.remap(static_cast<void*>(d), remap);
  // Replaces the root pose copied from the original; the copied local scale stays.
  root->transform().SetPosition(position);
  root->transform().SetRotation(rotation);
  EndBuild();
  Wake(*root);
  return root;
}

}  // namespace cc
