/*
 * Plays an animation controller for one character: it holds parameter values and one playing state
 * per layer, and moves them forward in time. Setters and Play only change stored state; Update
 * does the work, so their effects show up in events, root motion and transitions at the next
 * Update. For each layer, Update turns elapsed time into a window of normalized time, and that
 * same window decides which events fire and whether an exit time has come. Parameter values and
 * layer runs are stored in the controller's order, so an index found in the controller is also
 * valid here.
 */
#include "engine/anim/animator_runtime.h"

#include <algorithm>
#include <cmath>

#include "engine/core/mathf.h"

namespace cc {

namespace {

// A very long frame on a very short looping clip must not spin for ages: an update hands out
// the events of at most this many passes of a state.
constexpr int kMaxLoopsPerUpdate = 8;

}  // namespace

// The full name is compared piece by piece, without building a joined string. For layer "Base" and
// state "Run" the length must be 4 + 1 + 3 = 8, and checking that first keeps the index of the dot
// in range. An info without a state matches nothing, not even an empty name.
bool AnimatorStateInfo::IsName(std::string_view stateName) const {
  if (name.empty()) return false;
  if (stateName == name) return true;
  return stateName.size() == layerName.size() + 1 + name.size() && stateName.substr(0, layerName.size()) == layerName &&
         stateName[layerName.size()] == '.' && stateName.substr(layerName.size() + 1) == name;
}

// The controller must not be null, since it is read straight away.
AnimatorRuntime::AnimatorRuntime(std::shared_ptr<const AnimatorController> controller)
    : controller_(std::move(controller)) {
  for (const AnimatorParameter& p : controller_->parameters) {
    ParameterValue v;
    v.f = p.defaultFloat;
    v.i = p.defaultInt;
    v.b = p.type == AnimatorParameterType::Bool && p.defaultBool;
    values_.push_back(v);
  }
  consumed_.assign(values_.size(), 0);
  for (const AnimatorLayer& layer : controller_->layers) {
    LayerRun run;
    run.current.state = layer.defaultState;
    run.weight = layer.defaultWeight;
    layers_.push_back(run);
  }
}

// A parameter of the right name but another type counts as absent, so a setter can't write a field
// that the conditions on that parameter don't read.
int AnimatorRuntime::Find(std::string_view name, AnimatorParameterType type) const {
  const int index = controller_->ParameterIndex(name);
  if (index < 0 || controller_->parameters[index].type != type) return -1;
  return index;
}

bool AnimatorRuntime::HasParameter(std::string_view name, AnimatorParameterType type) const {
  return Find(name, type) >= 0;
}

bool AnimatorRuntime::SetFloat(std::string_view name, float value) {
  const int i = Find(name, AnimatorParameterType::Float);
  if (i < 0) return false;
  values_[i].f = value;
  // Setting the value outright also drops the damping speed, so a later damped call starts from
  // rest.
  values_[i].dampVelocity = 0.0f;
  return true;
}

bool AnimatorRuntime::SetFloat(std::string_view name, float target, float dampTime, float deltaTime) {
  const int i = Find(name, AnimatorParameterType::Float);
  if (i < 0) return false;
  ParameterValue& v = values_[i];
  // Written as a negation so that a NaN damp time also snaps to the target. A zero or negative
  // deltaTime leaves the value alone but still returns true, because the parameter exists.
  if (!(dampTime > 0.0f)) {
    v.f = target;
    v.dampVelocity = 0.0f;
  } else if (deltaTime > 0.0f) {
    v.f = mathf::SmoothDamp(v.f, target, v.dampVelocity, dampTime, deltaTime);
  }
  return true;
}

bool AnimatorRuntime::SetInteger(std::string_view name, int value) {
  const int i = Find(name, AnimatorParameterType::Int);
  if (i < 0) return false;
  values_[i].i = value;
  return true;
}

bool AnimatorRuntime::SetBool(std::string_view name, bool value) {
  const int i = Find(name, AnimatorParameterType::Bool);
  if (i < 0) return false;
  values_[i].b = value;
  return true;
}

// The trigger stays set across updates until a transition that tests it is taken or ResetTrigger
// clears it.
bool AnimatorRuntime::SetTrigger(std::string_view name) {
  const int i = Find(name, AnimatorParameterType::Trigger);
  if (i < 0) return false;
  values_[i].b = true;
  return true;
}

bool AnimatorRuntime::ResetTrigger(std::string_view name) {
  const int i = Find(name, AnimatorParameterType::Trigger);
  if (i < 0) return false;
  values_[i].b = false;
  return true;
}

float AnimatorRuntime::GetFloat(std::string_view name, bool* found) const {
  const int i = Find(name, AnimatorParameterType::Float);
  if (found) *found = i >= 0;
  return i < 0 ? 0.0f : values_[i].f;
}

int AnimatorRuntime::GetInteger(std::string_view name, bool* found) const {
  const int i = Find(name, AnimatorParameterType::Int);
  if (found) *found = i >= 0;
  return i < 0 ? 0 : values_[i].i;
}

bool AnimatorRuntime::GetBool(std::string_view name, bool* found) const {
  int i = Find(name, AnimatorParameterType::Bool);
  if (i < 0) i = Find(name, AnimatorParameterType::Trigger);
  if (found) *found = i >= 0;
  return i >= 0 && values_[i].b;
}

bool AnimatorRuntime::SetLayerWeight(int layer, float weight) {
  // NaN is refused because clamping would let it through, and a NaN weight would then fail the
  // comparison that decides whether the layer's events are collected.
  if (layer <= 0 || layer >= LayerCount() || std::isnan(weight)) return false;
  layers_[layer].weight = std::clamp(weight, 0.0f, 1.0f);
  return true;
}

float AnimatorRuntime::GetLayerWeight(int layer) const {
  if (layer < 0 || layer >= LayerCount()) return 0.0f;
  return layer == 0 ? 1.0f : layers_[layer].weight;
}

AnimatorStateInfo AnimatorRuntime::Info(int layer, const PlayingState& playing) const {
  AnimatorStateInfo info;
  if (layer < 0 || layer >= LayerCount() || playing.state < 0) return info;
  const AnimatorLayer& l = controller_->layers[layer];
  const AnimatorState& s = l.states[playing.state];
  info.name = s.name;
  info.layerName = l.name;
  info.normalizedTime = static_cast<float>(playing.time);
  info.length = s.length;
  info.speed = EffectiveSpeed(s);
  info.loop = s.loop;
  return info;
}

AnimatorStateInfo AnimatorRuntime::CurrentStateInfo(int layer) const {
  if (layer < 0 || layer >= LayerCount()) return {};
  return Info(layer, layers_[layer].current);
}

AnimatorStateInfo AnimatorRuntime::NextStateInfo(int layer) const {
  if (layer < 0 || layer >= LayerCount()) return {};
  return Info(layer, layers_[layer].next);
}

bool AnimatorRuntime::IsInTransition(int layer) const {
  return layer >= 0 && layer < LayerCount() && layers_[layer].next.state >= 0;
}

float AnimatorRuntime::TransitionProgress(int layer) const {
  if (!IsInTransition(layer)) return 0.0f;
  const LayerRun& run = layers_[layer];
  // The division is sound because a next state is only set together with a duration above zero, in
  // Begin.
  return std::min(1.0f, run.fadeElapsed / run.fadeDuration);
}

bool AnimatorRuntime::Play(std::string_view state, int layer, float normalizedTime) {
  if (layer >= LayerCount() || layer < -1) return false;
  int stateIndex = -1;
  if (state.empty()) {
    if (layer < 0) layer = 0;
    // During a crossfade this is the state being faded out, not the one coming in.
    stateIndex = layers_[layer].current.state;
  } else if (layer >= 0) {
    stateIndex = controller_->layers[layer].StateIndex(state);
  } else {
    for (int l = 0; l < LayerCount() && stateIndex < 0; ++l) {
      stateIndex = controller_->layers[l].StateIndex(state);
      if (stateIndex >= 0) layer = l;
    }
  }
  if (stateIndex < 0) return false;
  LayerRun& run = layers_[layer];
  // A negative or non-finite start time becomes 0. The state is marked fresh, so an event lying
  // exactly at the start time fires in the next Update.
  run.current = PlayingState{stateIndex, std::isfinite(normalizedTime) ? std::max(0.0f, normalizedTime) : 0.0, true};
  run.next = PlayingState{};
  run.fadeElapsed = run.fadeDuration = 0.0f;
  return true;
}

// Speeds multiply: state 1.5, animator 2 and parameter 0.5 give 1.5. A negative or non-finite
// product becomes 0, so time never runs backwards and a window's end is not before its start,
// which the event and exit time tests rely on.
float AnimatorRuntime::EffectiveSpeed(const AnimatorState& state) const {
  float s = state.speed * speed_;
  if (state.speedParameter >= 0) s *= values_[state.speedParameter].f;
  return std::isfinite(s) ? std::max(0.0f, s) : 0.0f;
}

float AnimatorRuntime::BlendInput(int parameter) const {
  // A fixed table has no parameter, and its Evaluate ignores the input, so 0 will do.
  if (parameter < 0) return 0.0f;
  return controller_->parameters[parameter].type == AnimatorParameterType::Int
             ? static_cast<float>(values_[parameter].i)
             : values_[parameter].f;
}

// Time is not wrapped at the end of a loop; its whole part counts the finished passes. With dt
// 0.1, speed 1.5 and length 2 the window grows by 0.075. Clearing the fresh flag here makes the
// next window leave out its start point, which this one has already covered.
AnimatorRuntime::Window AnimatorRuntime::Advance(PlayingState& playing, const AnimatorLayer& layer, float dt) const {
  const AnimatorState& s = layer.states[playing.state];
  Window w{playing.time, playing.time + double(dt) * EffectiveSpeed(s) / s.length, playing.fresh};
  playing.time = w.to;
  playing.fresh = false;
  return w;
}

// A point x of the state's timeline is passed by a window when from < x <= to, or from <= x
// when the window is the first one after the state started (so a point at the start is not
// lost and no point is ever passed twice).
static bool Passes(double x, double from, double to, bool fresh) { return (fresh ? x >= from : x > from) && x <= to; }

void AnimatorRuntime::CollectEvents(int layerIndex, int stateIndex, const Window& w) {
  const AnimatorState& s = controller_->layers[layerIndex].states[stateIndex];
  // A fresh window of zero length still goes through, so an event at the start point fires even
  // when dt is 0.
  if (s.events.empty() || !(w.to > w.from || w.fresh)) return;
  const double firstPass = s.loop ? std::max(0.0, std::floor(w.from)) : 0.0;
  const double lastPass = s.loop ? std::floor(w.to) : 0.0;
  // A looping window from 0.9 to 2.1 covers passes 0, 1 and 2, so an event at 0.5 is tried at 0.5,
  // 1.5 and 2.5 and fires once, at 1.5. When the cap is hit, the earliest passes are the ones
  // kept.
  for (int n = 0; n < kMaxLoopsPerUpdate && firstPass + n <= lastPass; ++n)
    for (const AnimationEvent& e : s.events)
      if (Passes(firstPass + n + double(e.time), w.from, w.to, w.fresh))
        firedEvents_.push_back({layerIndex, stateIndex, &e});
}

// An empty condition list holds, which lets a transition depend on its exit time alone. Numbers
// are compared as double so that large ints are not rounded.
bool AnimatorRuntime::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    const ParameterValue& v = values_[c.parameter];
    const bool isInt = controller_->parameters[c.parameter].type == AnimatorParameterType::Int;
    const double x = isInt ? double(v.i) : double(v.f);
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If:
        ok = v.b;
        break;
      case AnimatorConditionMode::IfNot:
        ok = !v.b;
        break;
      case AnimatorConditionMode::Greater:
        ok = x > c.threshold;
        break;
      case AnimatorConditionMode::Less:
        ok = x < c.threshold;
        break;
      case AnimatorConditionMode::Equals:
        ok = x == c.threshold;
        break;
      case AnimatorConditionMode::NotEqual:
        ok = x != c.threshold;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// On a looping state an exit time below 1 comes round once per pass (at e, 1 + e, 2 + e...);
// otherwise it is reached once the state's time is at or past it, and stays reached.
bool AnimatorRuntime::ExitTimeReached(const AnimatorTransition& t, const AnimatorState& state, const Window& w) const {
  if (!t.hasExitTime) return true;
  const double e = t.exitTime;
  if (!state.loop || e >= 1.0) return w.to >= e;
  // Finds the latest occurrence of the exit point at or before the window's end. With e = 0.75 and
  // a window from 1.7 to 1.8, floor(1.05) = 1 gives 1.75, which is inside. In the next window, 1.8
  // to 1.9, it is 1.75 again and no longer counts, so the transition waits for 2.75.
  const double pass = std::floor(w.to - e);
  if (pass < 0.0) return false;
  return Passes(e + pass, w.from, w.to, w.fresh);
}

const AnimatorTransition* AnimatorRuntime::ChooseTransition(const AnimatorLayer& layer, const LayerRun& run,
                                                            const Window& w) const {
  const AnimatorState& state = layer.states[run.current.state];
  for (const AnimatorTransition& t : layer.anyStateTransitions) {
    if (t.to == run.current.state && !t.canTransitionToSelf) continue;
    if (ExitTimeReached(t, state, w) && ConditionsHold(t)) return &t;
  }
  for (const AnimatorTransition& t : state.transitions)
    if (ExitTimeReached(t, state, w) && ConditionsHold(t)) return &t;
  return nullptr;
}

// Triggers are only marked here; clearing them now would hide them from the layers still to be
// looked at in this update.
void AnimatorRuntime::Begin(LayerRun& run, const AnimatorTransition& t) {
  for (const AnimatorCondition& c : t.conditions)
    if (controller_->parameters[c.parameter].type == AnimatorParameterType::Trigger) consumed_[c.parameter] = 1;
  const PlayingState target{t.to, double(t.offset), true};
  if (t.duration > 0.0f) {
    run.next = target;
    run.fadeElapsed = 0.0f;
    run.fadeDuration = t.duration;
  } else {
    run.current = target;
    run.next = PlayingState{};
  }
}

void AnimatorRuntime::Update(float deltaTime) {
  const float dt = std::isfinite(deltaTime) ? std::max(0.0f, deltaTime) : 0.0f;
  // Crossfades follow the animator speed but not the state speeds: at speed 2 a 0.3 second fade
  // takes 0.15 seconds.
  const float fadeStep = dt * (std::isfinite(speed_) ? std::max(0.0f, speed_) : 0.0f);
  firedEvents_.clear();
  deltaPosition_ = glm::vec3(0.0f);
  deltaYaw_ = 0.0f;
  std::fill(consumed_.begin(), consumed_.end(), 0);

  for (int l = 0; l < LayerCount(); ++l) {
    const AnimatorLayer& layer = controller_->layers[l];
    LayerRun& run = layers_[l];
    // A layer at weight 0 still advances and changes state, so it is in step when its weight is
    // raised; only its events are held back.
    const bool audible = l == 0 || run.weight > 0.0f;

    const Window cur = Advance(run.current, layer, dt);
    if (audible) CollectEvents(l, run.current.state, cur);
    Window nxt;
    float blend = 0.0f;
    if (run.next.state >= 0) {
      nxt = Advance(run.next, layer, dt);
      if (audible) CollectEvents(l, run.next.state, nxt);
      run.fadeElapsed += fadeStep;
      blend = std::min(1.0f, run.fadeElapsed / run.fadeDuration);
    }

    if (l == 0) {
      auto motion = [&](int stateIndex, glm::vec3& disp, float& yaw) {
        const AnimatorState& s = layer.states[stateIndex];
        const float seconds = dt * EffectiveSpeed(s);
        disp = s.rootVelocity.Evaluate(BlendInput(s.rootVelocity.parameter)) * seconds;
        yaw = s.rootAngularVelocity.Evaluate(BlendInput(s.rootAngularVelocity.parameter)) * seconds;
      };
      glm::vec3 disp(0.0f);
      float yaw = 0.0f;
      motion(run.current.state, disp, yaw);
      if (run.next.state >= 0) {
        glm::vec3 nextDisp(0.0f);
        float nextYaw = 0.0f;
        motion(run.next.state, nextDisp, nextYaw);
        disp = disp * (1.0f - blend) + nextDisp * blend;
        yaw = yaw * (1.0f - blend) + nextYaw * blend;
      }
      // Walking while turning follows an arc: take the step along the heading halfway
      // through the turn rather than the heading at the start.
      const glm::vec3 up(0.0f, 1.0f, 0.0f);
      // A 90 degree turn with a step of (0, 0, 1) moves along the 45 degree heading, about (0.71,
      // 0, 0.71).
      deltaPosition_ = glm::angleAxis(glm::radians(yaw * 0.5f), up) * disp;
      deltaYaw_ = yaw;
    }

    // Exit times must be tested against the window of the state that is now current. When a
    // crossfade ends in this update that is the incoming state's window, and its time carries on
    // without a restart.
    Window decide = cur;
    if (run.next.state >= 0) {
      if (run.fadeElapsed < run.fadeDuration) continue;  // a crossfade is not interrupted
      run.current = run.next;
      run.next = PlayingState{};
      decide = nxt;
    }
    if (const AnimatorTransition* t = ChooseTransition(layer, run, decide)) Begin(run, *t);
  }

  for (size_t i = 0; i < consumed_.size(); ++i)
    if (consumed_[i]) values_[i].b = false;
  deltaRotation_ = glm::angleAxis(glm::radians(deltaYaw_), glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace cc
