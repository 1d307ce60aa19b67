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
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/mathf.h"

namespace cc {

class Engine;
class GameObject;
class Transform;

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
};

}  // namespace cc
