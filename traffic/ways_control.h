#pragma once
// Junctions and their lights. A junction (`WaysControl`) joins up to four road ends (the end
// nodes of the roads that meet there) and can run a light cycle over them: each phase has a
// green period of `TrafficTime` seconds for the road ends in its bit mask, then 3 s of amber
// for all of them, then the next phase. A light post (`TrafficLight`) shows one node's state.
// Both stand still while the traffic reference point is far away.
#include <array>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "traffic/node.h"

namespace cc {

class WaysControl : public Behaviour {
 public:
  static constexpr float kAmberTime = 3;      // seconds of amber between two phases
  static constexpr float kActiveRange = 300;  // the cycle runs only this near the reference point

  int ways = 1;               // road ends in use, 1 to 4
  bool TCActive = false;      // runs a light cycle
  int TrafficNumber = 1;      // current phase, from 1
  std::vector<int> trafficNumbers{0, 0, 0};  // per phase: bit j set = road end j+1 is in it
  float TrafficTime = 0;      // green period of a phase, s
  int TrafficWays = 2;        // phases in the cycle
  Ref<Transform> way1, way2, way3, way4;
  int way1Mode = 0, way2Mode = 0, way3Mode = 0, way4Mode = 1;  // 1 two-way, 0 one-way
  std::vector<std::string> trafficMode{"Way1", "Way2", "Way3", "Way4"};  // only its length is used
  float TrafficTimer = 0;        // remaining green time
  float TrafficWaitTimer = kAmberTime;  // remaining amber time; exactly 3 while green
  float stopDistance = 4;        // editor marker radius

  void Awake() override;
  void Start() override;
  void Update() override;

  // Writes the current phase onto the road ends.
  void TrafficController();

  // Road end n (1 .. 4) and its mode; null / 0 outside that range.
  Transform* Way(int n) const;
  int WayMode(int n) const;
  Node* Connected(int slot) const { return waysConnected[static_cast<std::size_t>(slot)].Get(); }

 private:
  std::array<Ref<Node>, 4> waysConnected;
};

class TrafficLight : public Behaviour {
 public:
  static constexpr float kLitRange = 200;  // lamps are dark farther than this from the reference point

  Ref<Transform> currentNode;
  Ref<GameObject> redLight, yellowLight, greenLight;

  void Start() override;
  void Update() override;

 private:
  Ref<Node> nodeComponent;
};

}  // namespace cc
