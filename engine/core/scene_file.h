#pragma once
// Scene and prefab files: JSON read through the component registry.
//
// A scene file:   {"include": ["gameplay/hud.json"], "objects": [ <object>, ... ]}
// A prefab file:  <object>
// An object:      {"id": "player", "name": "Player", "tag": "Player", "layer": 8,
//                  "active": true, "position": [0, 0, 0], "rotation": [0, 90, 0],
//                  "scale": [1, 1, 1],
//                  "components": [{"type": "Rigidbody", "mass": 70}, ...],
//                  "children": [ <object>, ... ]}
// A prefab placed in a scene: {"prefab": "prefabs/Car.json", "id": "car1", "position": ...,
//                  "override": {"VehicleControl": {"topSpeed": 120}}}
// Includes are relative to the including file. Ids are unique within one scene (with its
// includes) or one prefab. Everything is checked; the first problem stops the load with one
// line naming the file, the object path and the field.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/mathf.h"

namespace cc {

class Engine;
class GameObject;
class Transform;

class LoadContext;

struct Prefab {
  std::string path;
  nlohmann::json root;
};

class SceneFile {
 public:
  // Builds the objects of a scene file into the engine and wakes them. Throws ContentError;
  // on error nothing of the file is left in the engine.
  static void Load(Engine& engine, const std::string& assetPath);
  static GameObject* Instantiate(Engine& engine, const Prefab& prefab, Vector3 position, Quaternion rotation,
                                 Transform* parent);
  // Registers the prefab asset loader (done by the engine).
  static void RegisterAssetLoaders();

  // A check of a whole scene once every object of it exists and every reference is set,
  // before anything wakes: what one file cannot say alone (a road that ends without a
  // junction). A check reports with ctx.Fail (ctx names the scene file); the load then fails
  // like any other content error. Modules add theirs from a static initialiser.
  using SceneCheck = std::function<void(const std::vector<GameObject*>& roots, LoadContext& ctx)>;
  static void AddCheck(SceneCheck check);
};

}  // namespace cc
