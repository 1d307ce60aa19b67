#pragma once
// An animation controller as read from an assets/animators/*.json file: the named parameters
// the game drives, the layers with their states, and the transitions between the states. The
// controller is read once and shared by every character that uses it; the run-time side of one
// character lives in AnimatorRuntime. The file format is described in docs/animator-format.md.

#include <filesystem>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cc {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0.0f;  // Float parameters
  int defaultInt = 0;         // Int parameters
  bool defaultBool = false;   // Bool parameters (triggers always start clear)
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
  int parameter = -1;  // index into AnimatorController::parameters
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0.0f;  // compared against Float and Int parameters
};

struct AnimatorTransition {
  int to = -1;                                // state index in the same layer
  std::vector<AnimatorCondition> conditions;  // all must hold
  bool hasExitTime = false;
  float exitTime = 1.0f;             // normalized time of the source state
  float duration = 0.0f;             // crossfade, seconds of animator time
  float offset = 0.0f;               // normalized time the destination starts at
  bool canTransitionToSelf = false;  // any-state transitions only
};

// A value that is either fixed or blended from one float/int parameter through a table of
// (parameter value, value) points; outside the table the end points hold. No points at all
// means "this state declares nothing" (for root motion: the state does not move the root).
template <class T>
struct BlendTable {
  int parameter = -1;       // -1: fixed (keys/values hold exactly one point)
  std::vector<float> keys;  // strictly increasing
  std::vector<T> values;

  bool Empty() const { return values.empty(); }
  T Evaluate(float x) const {
    if (values.empty()) return T{};
    if (parameter < 0 || values.size() == 1 || x <= keys.front()) return values.front();
    if (x >= keys.back()) return values.back();
    size_t hi = 1;
    while (keys[hi] < x) ++hi;
    const float t = (x - keys[hi - 1]) / (keys[hi] - keys[hi - 1]);
    return values[hi - 1] + (values[hi] - values[hi - 1]) * t;
  }
};

using AnimationEventArgument = std::variant<std::monostate, int, float, bool, std::string>;

struct AnimationEvent {
  float time = 0.0f;     // normalized time within one loop of the state
  std::string function;  // method of a component on the animated object
  AnimationEventArgument argument;
};

struct AnimatorState {
  std::string name;
  float length = 1.0f;  // seconds at speed 1
  bool loop = false;
  float speed = 1.0f;
  int speedParameter = -1;                      // float parameter multiplying speed, or -1
  BlendTable<glm::vec3> rootVelocity;           // units per second, character space (Z forward)
  BlendTable<float> rootAngularVelocity;        // degrees per second about Y, positive turns right
  std::vector<AnimationEvent> events;           // sorted by time
  std::vector<AnimatorTransition> transitions;  // evaluated in file order
};

struct AnimatorLayer {
  std::string name;
  float defaultWeight = 1.0f;
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> anyStateTransitions;  // checked before the state's own

  int StateIndex(std::string_view stateName) const;  // -1 when absent
};

class AnimatorController;

// Result of reading a controller: either the controller or one line saying what is wrong,
// naming the file, the layer and state, and the field.
struct AnimatorControllerLoad {
  std::shared_ptr<AnimatorController> controller;
  std::string error;
  explicit operator bool() const { return controller != nullptr; }
};

class AnimatorController {
 public:
  std::string source;  // file the controller came from (for messages)
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;

  int ParameterIndex(std::string_view name) const;  // -1 when absent
  int LayerIndex(std::string_view name) const;      // -1 when absent

  static AnimatorControllerLoad LoadFile(const std::filesystem::path& file);
  // `sourceName` only labels the messages.
  static AnimatorControllerLoad Parse(std::string_view jsonText, std::string_view sourceName);
};

}  // namespace cc
