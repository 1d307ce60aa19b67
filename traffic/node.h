#pragma once
// The road network's stored data: a road (`VehiclePath`) is an object whose children, in
// order, are its nodes (`Node`), named "1", "2", ... Each node links to the one before and
// the one after; a road's two ends are linked by hand to a junction (`WaysControl`) or to
// another road. Traffic drivers follow the links node by node.
#include <string>

#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/transform.h"

namespace cc {

// The light state of a node for the traffic arriving at it.
enum class TrafficMode : int { Go = 1, Wait = 2, Stop = 3 };

// Which way a traffic driver follows a road: `Right` along `nextNode` links, `Left` along
// `previousNode` links; `Center` keeps its current target.
enum class WayMove : int { Center = 1, Right = 2, Left = 3 };

class Node : public Behaviour {
 public:
  Ref<Transform> previousNode;   // the node before, or a junction
  Ref<Transform> nextNode;       // the node after, or a junction
  float widthDistance = 5;       // sideways spread of the traffic placed at or passing this node
  Color nodeColor{0, 1, 0, 1};   // editor drawing only
  TrafficMode trafficMode = TrafficMode::Go;  // only a junction's light cycle changes it
  std::string nodeState;         // "NextPoint": a junction follows along nextNode; else "PreviousPoint"
  std::string mode = "OneWay";   // "OneWay", "TwoWay" or "OnWay"
  std::string parentPath;        // the road's name, for messages
  bool firistNode = false;       // first node of its road (authoring only)
  bool lastNode = false;         // last node of its road (authoring only)
  bool trafficNode = false;      // a junction's light cycle controls this node

  void Awake() override;
};

class VehiclePath : public Behaviour {
 public:
  Color pathColor{1, 0.5f, 0, 1};  // the editor colour given to its nodes

  void Start() override;

  // The authoring step of the road editor: numbers the children "1", "2", ..., gives each a
  // `Node` and links each to its neighbours by name. The game reads the stored result; tools
  // and tests run this to lay out a road.
  void Refresh();

  Transform* FirstNode() const { return firstNode.Get(); }

 private:
  Ref<Transform> firstNode;
  Ref<Node> nodeComponent;
};

}  // namespace cc
