// What the loader checks of a city's roads once the whole scene is read: every node linked
// both ways, every junction's road ends set, and a node for every spawner of traffic to find.
// A city that fails is refused with the object and field at fault.
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/core/scene_file.h"
#include "traffic/create_ai.h"
#include "traffic/node.h"
#include "traffic/ways_control.h"

namespace cc {
namespace {

std::string PathOf(const GameObject& o) {
  std::string path = o.name;
  for (const Transform* t = o.transform().parent(); t; t = t->parent()) path = t->gameObject().name + "/" + path;
  return path;
}

void Collect(GameObject& o, std::vector<Node*>& nodes, std::vector<WaysControl*>& junctions,
             std::vector<CreateAI*>& spawners) {
  if (auto* n = o.GetComponent<Node>()) nodes.push_back(n);
  if (auto* j = o.GetComponent<WaysControl>()) junctions.push_back(j);
  if (auto* s = o.GetComponent<CreateAI>()) spawners.push_back(s);
  for (Transform* child : o.transform().children()) Collect(child->gameObject(), nodes, junctions, spawners);
}

void CheckRoads(const std::vector<GameObject*>& roots, LoadContext& ctx) {
  std::vector<Node*> nodes;
  std::vector<WaysControl*> junctions;
  std::vector<CreateAI*> spawners;
  for (GameObject* root : roots)
    if (!root->transform().parent()) Collect(*root, nodes, junctions, spawners);
  for (Node* n : nodes) {
    for (auto [field, link] : {std::pair{"previousNode", &n->previousNode}, std::pair{"nextNode", &n->nextNode}}) {
      if (*link) continue;
      ctx.objectPath = PathOf(n->gameObject());
      ctx.field = std::string("Node.") + field;
      ctx.Fail("not set: every road runs from a junction to a junction");
    }
  }
  for (WaysControl* j : junctions) {
    const Ref<Transform>* ends[4] = {&j->way1, &j->way2, &j->way3, &j->way4};
    for (int k = 0; k < 4 && k < j->ways; ++k) {
      if (*ends[k]) continue;
      ctx.objectPath = PathOf(j->gameObject());
      ctx.field = "WaysControl.way" + std::to_string(k + 1);
      ctx.Fail("not set, but ways is " + std::to_string(j->ways));
    }
  }
  for (CreateAI* s : spawners) {
    if (!s->createVehicles) continue;
    bool found = false;
    for (Node* n : nodes) found = found || s->nodeMask.Contains(n->gameObject().layer);
    if (found) continue;
    ctx.objectPath = PathOf(s->gameObject());
    ctx.field = "CreateAI.nodeMask";
    ctx.Fail("the spawner finds no node: no road node stands on these layers");
  }
  ctx.objectPath.clear();
  ctx.field.clear();
}

[[maybe_unused]] const bool registered = (SceneFile::AddCheck(CheckRoads), true);

}  // namespace
}  // namespace cc
