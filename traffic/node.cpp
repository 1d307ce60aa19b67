/*
 * Wakes and starts the nodes of the road network and lays out a road from the order of its
 * children. In a scene each node first works out `nodeState` from its own next link; later the
 * road spreads the `mode` of its first node over the others. `Refresh` stands apart from that
 * path: it writes the names, marks and links that `Awake` and `Start` then take as given.
 */
#include "traffic/node.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "traffic/ways_control.h"

namespace cc {

static const Enum<TrafficMode> trafficModes{
    {"Go", TrafficMode::Go}, {"Wait", TrafficMode::Wait}, {"Stop", TrafficMode::Stop}};
static const Enum<WayMove> wayMoves{{"Center", WayMove::Center}, {"Right", WayMove::Right}, {"Left", WayMove::Left}};

static const auto nodeRegistration = Register<Node>("Node")
                                         .Field("previousNode", &Node::previousNode)
                                         .Field("nextNode", &Node::nextNode)
                                         .Field("widthDistance", &Node::widthDistance)
                                         .Field("nodeColor", &Node::nodeColor)
                                         .Field("trafficMode", &Node::trafficMode)
                                         .Field("mode", &Node::mode)
                                         .Field("parentPath", &Node::parentPath)
                                         .Field("firistNode", &Node::firistNode)
                                         .Field("lastNode", &Node::lastNode);

static const auto pathRegistration = Register<VehiclePath>("VehiclePath").Field("pathColor", &VehiclePath::pathColor);

void Node::Awake() {
  // Broken links are reported, not repaired: the scene is expected to close every road.
  if (!previousNode) Log("previousNode is missing on : " + parentPath + " Node " + name());
  // Only the next link decides the state; without one, `nodeState` keeps the value it had.
  if (nextNode) {
    nodeState = nextNode->gameObject().GetComponent<WaysControl>() ? "NextPoint" : "PreviousPoint";
  } else {
    Log("NextNode is missing on : " + parentPath + " Node " + name());
  }
}

void VehiclePath::Start() {
  // A whole road takes the one-way/two-way mark of its first node, which a junction may have
  // written while waking.
  const auto& nodes = transform().children();
  if (nodes.empty()) return;
  firstNode = nodes.front();
  Node* first = firstNode->gameObject().GetComponent<Node>();
  // Without a `Node` on the first child there is no mark to copy, so the other nodes keep their
  // own modes.
  if (!first) return;
  for (Transform* child : nodes)
    if (Node* node = child->gameObject().GetComponent<Node>()) node->mode = first->mode;
}

void VehiclePath::Refresh() {
  auto& nodes = transform().children();
  const int count = static_cast<int>(nodes.size());
  for (int k = 1; k <= count; ++k) {
    Transform* child = nodes[static_cast<std::size_t>(k - 1)];
    Node* node = child->gameObject().GetComponent<Node>();
    if (!node) node = child->gameObject().AddComponent<Node>();
    nodeComponent = node;
    node->nodeColor = pathColor;
    node->parentPath = gameObject().name;
    node->firistNode = k == 1;
    node->lastNode = k == count;
    const std::string number = std::to_string(k);
    if (child->gameObject().name != number) child->gameObject().name = number;
  }
  // A second pass, because `Find` goes by name and every child must have its final number first.
  // With three children, child 1 finds "2" but no "0", and child 3 finds "2" but no "4". A link
  // with no match is left alone, so the hand-made links at both ends of the road survive a new
  // run.
  for (int k = 1; k <= count; ++k) {
    Node* node = nodes[static_cast<std::size_t>(k - 1)]->gameObject().GetComponent<Node>();
    if (Transform* after = transform().Find(std::to_string(k + 1))) node->nextNode = after;
    if (Transform* before = transform().Find(std::to_string(k - 1))) node->previousNode = before;
  }
}

}  // namespace cc
