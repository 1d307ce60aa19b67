/*
 * Gives each Animator its own AnimatorRuntime and steps it from the engine's loop.
 * AnimatorSystem::Run calls Advance on the enabled Animators of one update mode; Advance steps the
 * runtime, stores its root motion, sends the fired events, calls the OnAnimatorMove handlers and,
 * last, moves the transform when no component handles the motion. The parameter and layer calls go
 * through RuntimeFor or Runtime, which build the runtime on first use. Events and handlers can
 * call back into this code in the middle of a pass, so the events are copied first and the system
 * only nulls the slots of Animators removed meanwhile.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <type_traits>

#include "engine/core/assets.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace cc {

// An animation event carries a plain value (never a scene reference); it travels to the
// bound method as the same alternative of a binding's argument.
static MethodArg ToMethodArg(const AnimationEventArgument& argument) {
  // The lambda is built once per alternative, so a new alternative that MethodArg cannot be made
  // from stops the build here.
  return std::visit([](const auto& value) -> MethodArg { return value; }, argument);
}

namespace {

// Scene files name a controller by its asset path, "animators/hero.json". The scene loader
// already names the asset in its message, so the reason goes without the file again.
const bool kLoaderRegistered = [] {
  // The bool exists only so that its initializer runs, and registers the loader, at program start.
  Assets::RegisterLoader<AnimatorController>(
      [](const std::string& path, std::string& error) -> std::shared_ptr<AnimatorController> {
        std::string text;
        if (!Assets::ReadText(path, text, error)) return nullptr;
        AnimatorControllerLoad load = AnimatorController::Parse(text, path);
        if (!load) {
          // For "animators/hero.json" the text "animators/hero.json: layers: missing" becomes
          // "layers: missing"; a message without that prefix goes through unchanged.
          const std::string prefix = path + ": ";
          error = load.error.rfind(prefix, 0) == 0 ? load.error.substr(prefix.size()) : load.error;
          return nullptr;
        }
        return load.controller;
      });
  return true;
}();

const Enum<AnimatorUpdateMode> kUpdateModes({
    {"Normal", AnimatorUpdateMode::Normal},
    {"AnimatePhysics", AnimatorUpdateMode::AnimatePhysics},
});

const auto kRegistration = Register<Animator>("Animator")
                               .Field("runtimeAnimatorController", &Animator::runtimeAnimatorController)
                               .Field("applyRootMotion", &Animator::applyRootMotion)
                               .Field("speed", &Animator::speed)
                               .Field("updateMode", &Animator::updateMode);

AutoSystem<AnimatorSystem> kAutoSystem;

}  // namespace

// ---- Animator ----

AnimatorRuntime* Animator::Runtime() const {
  // Clearing the controller drops the runtime too, so assigning one later starts from fresh
  // parameters and states.
  if (!runtimeAnimatorController) {
    runtime_.reset();
    return nullptr;
  }
  // Controllers are compared by address: assigning the same object again keeps the playing state,
  // while another object, even one with equal contents, starts a new runtime and loses the
  // parameters set so far.
  if (!runtime_ || runtime_->SharedController().get() != runtimeAnimatorController.get())
    runtime_ = std::make_unique<AnimatorRuntime>(runtimeAnimatorController);
  return runtime_.get();
}

// The whole line is the key, so one missing name asked for as a bool and then as a float is logged
// twice, and the same request every frame only once.
void Animator::Warn(const std::string& line) const {
  if (warned_.insert(line).second) Log(line);
}

// The name of the call is part of the logged line: without a controller, SetBool and Play each get
// their own line. Callers must still handle the null.
AnimatorRuntime* Animator::RuntimeFor(const char* call) const {
  AnimatorRuntime* rt = Runtime();
  if (!rt) Warn("Animator on \"" + transform().Path() + "\" has no controller (" + call + " ignored)");
  return rt;
}

void Animator::ReportMissing(std::string_view name, const char* type) const {
  Warn("Animator on \"" + transform().Path() + "\": no " + type + " parameter \"" + std::string(name) + "\"");
}

void Animator::ReportParameter(bool ok, std::string_view name, const char* type) const {
  if (!ok) ReportMissing(name, type);
}

// After a true result runtime_ is set and belongs to the current controller, which is why callers
// then use runtime_ directly. With two layers, 0 and 1 pass; -1 and 2 are logged and refused.
bool Animator::ValidLayer(int layer, const char* call) const {
  AnimatorRuntime* rt = RuntimeFor(call);
  if (!rt) return false;
  if (layer >= 0 && layer < rt->LayerCount()) return true;
  Warn("Animator on \"" + transform().Path() + "\": no layer " + std::to_string(layer) + " (" + call + ")");
  return false;
}

void Animator::SetBool(std::string_view name, bool value) {
  if (AnimatorRuntime* rt = RuntimeFor("SetBool")) ReportParameter(rt->SetBool(name, value), name, "bool");
}

void Animator::SetFloat(std::string_view name, float value) {
  if (AnimatorRuntime* rt = RuntimeFor("SetFloat")) ReportParameter(rt->SetFloat(name, value), name, "float");
}

void Animator::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
  if (AnimatorRuntime* rt = RuntimeFor("SetFloat"))
    ReportParameter(rt->SetFloat(name, value, dampTime, deltaTime), name, "float");
}

void Animator::SetInteger(std::string_view name, int value) {
  if (AnimatorRuntime* rt = RuntimeFor("SetInteger")) ReportParameter(rt->SetInteger(name, value), name, "int");
}

void Animator::SetTrigger(std::string_view name) {
  if (AnimatorRuntime* rt = RuntimeFor("SetTrigger")) ReportParameter(rt->SetTrigger(name), name, "trigger");
}

void Animator::ResetTrigger(std::string_view name) {
  if (AnimatorRuntime* rt = RuntimeFor("ResetTrigger")) ReportParameter(rt->ResetTrigger(name), name, "trigger");
}

// Reads one parameter, logging (once) a name the controller lacks.
template <class T, class Getter>
static T ReadParameter(const Animator& animator, AnimatorRuntime* rt, std::string_view name, Getter get) {
  // RuntimeFor has already logged the missing controller; the caller gets false or 0.
  if (!rt) return T{};
  bool found = false;
  const T value = (rt->*get)(name, &found);
  if (!found) animator.ReportMissing(name, std::is_same_v<T, bool> ? "bool" : std::is_same_v<T, int> ? "int" : "float");
  return value;
}

bool Animator::GetBool(std::string_view name) const {
  return ReadParameter<bool>(*this, RuntimeFor("GetBool"), name, &AnimatorRuntime::GetBool);
}

float Animator::GetFloat(std::string_view name) const {
  return ReadParameter<float>(*this, RuntimeFor("GetFloat"), name, &AnimatorRuntime::GetFloat);
}

int Animator::GetInteger(std::string_view name) const {
  return ReadParameter<int>(*this, RuntimeFor("GetInteger"), name, &AnimatorRuntime::GetInteger);
}

// Asks Runtime rather than RuntimeFor, so a query without a controller is answered with 0 and logs
// nothing.
int Animator::layerCount() const {
  AnimatorRuntime* rt = Runtime();
  return rt ? rt->LayerCount() : 0;
}

int Animator::GetLayerIndex(std::string_view layerName) const {
  AnimatorRuntime* rt = Runtime();
  return rt ? rt->LayerIndex(layerName) : -1;
}

void Animator::SetLayerWeight(int layer, float weight) {
  // The first layer always plays at full weight; asking otherwise is not worth a log line.
  if (ValidLayer(layer, "SetLayerWeight")) runtime_->SetLayerWeight(layer, weight);
}

float Animator::GetLayerWeight(int layer) const {
  return ValidLayer(layer, "GetLayerWeight") ? runtime_->GetLayerWeight(layer) : 0.0f;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  return ValidLayer(layer, "GetCurrentAnimatorStateInfo") ? runtime_->CurrentStateInfo(layer) : AnimatorStateInfo{};
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  return ValidLayer(layer, "GetNextAnimatorStateInfo") ? runtime_->NextStateInfo(layer) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) const {
  return ValidLayer(layer, "IsInTransition") && runtime_->IsInTransition(layer);
}

// The layer does not go through ValidLayer, because -1 is a legal value here; the runtime judges
// name and layer together, and one message covers both.
void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  AnimatorRuntime* rt = RuntimeFor("Play");
  if (rt && !rt->Play(stateName, layer, normalizedTime))
    Warn("Animator on \"" + transform().Path() + "\": no state \"" + std::string(stateName) + "\"" +
         (layer >= 0 ? " on layer " + std::to_string(layer) : std::string()) + " to play");
}

void Animator::OnEnable() { gameObject().engine().System<AnimatorSystem>().Add(*this); }

// FindSystem may give null, in which case there is no list to leave.
void Animator::OnDisable() {
  if (AnimatorSystem* system = gameObject().engine().FindSystem<AnimatorSystem>()) system->Remove(*this);
}

void Animator::Advance(float deltaTime) {
  AnimatorRuntime* rt = Runtime();
  if (!rt) {
    // Without this, deltaPosition() and deltaRotation() would go on giving the last motion after
    // the controller is taken away.
    deltaPosition_ = Vector3(0.0f);
    deltaRotation_ = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    return;
  }
  // The field is public and a remade runtime does not know it, so it is passed on before each
  // update.
  rt->SetSpeed(speed);
  rt->Update(deltaTime);
  // Both deltas are stored before events and handlers run, so those read this update's motion.
  // With a uniform scale of 2 and no rotation, a clip step of (0, 0, 0.1) becomes (0, 0, 0.2) in
  // the world.
  deltaPosition_ = transform().TransformVector(rt->DeltaPosition());
  deltaRotation_ = rt->DeltaRotation();

  // A handler may swap the controller or play another state: deliver from a copy, keeping
  // the controller (which owns the event records) alive.
  if (!rt->FiredEvents().empty()) {
    const std::shared_ptr<const AnimatorController> keep = rt->SharedController();
    const std::vector<FiredAnimationEvent> events = rt->FiredEvents();
    // A result of 0 means that no component took the call.
    for (const FiredAnimationEvent& e : events)
      if (Registry::SendMessage(gameObject(), e.event->function, ToMethodArg(e.event->argument)) == 0)
        Warn("Animator on \"" + transform().Path() + "\": animation event \"" + e.event->function +
             "\" has no receiver");
  }

  // The handlers are collected before the first is called, so one that adds or removes components
  // does not disturb the walk over the list. A disabled handler sets the flag without being
  // called.
  bool handled = false;
  std::vector<Component*> movers;
  for (const auto& c : gameObject().components())
    if (c->Implements(kCbOnAnimatorMove)) {
      handled = true;
      if (c->isActiveAndEnabled()) movers.push_back(c.get());
    }
  Engine& engine = gameObject().engine();
  for (Component* c : movers) engine.Guard(*c, "OnAnimatorMove", [c] { c->OnAnimatorMove(); });

  if (!handled && applyRootMotion && (deltaPosition_ != Vector3(0.0f) || rt->DeltaYawDegrees() != 0.0f)) {
    Transform& t = transform();
    // The displacement is already in world space and is added; the turn is multiplied on the
    // right, which applies it about the object's own axis.
    t.SetPositionAndRotation(t.position() + deltaPosition_, t.rotation() * deltaRotation_);
  }
}

// ---- AnimatorSystem ----

void AnimatorSystem::Add(Animator& animator) {
  // An Animator is listed once at most, or it would advance twice in a pass.
  if (std::find(animators_.begin(), animators_.end(), &animator) == animators_.end()) animators_.push_back(&animator);
}

void AnimatorSystem::Remove(Animator& animator) {
  auto it = std::find(animators_.begin(), animators_.end(), &animator);
  if (it == animators_.end()) return;
  // Erasing during a pass would shift the later entries: with A, B, C and B removed at index 1, C
  // would slide into slot 1 and the loop would go on at 2, skipping it.
  if (running_ > 0)
    *it = nullptr;
  else
    animators_.erase(it);
}

// running_ is a count, not a flag, so a pass started from within another does not compact the list
// under the outer one.
void AnimatorSystem::Run(AnimatorUpdateMode mode, float dt) {
  ++running_;
  // Animators enabled by a callback during this pass start with the next one.
  const size_t count = animators_.size();
  // Walks by index because a callback may add an Animator and make the vector reallocate. One
  // disabled and enabled again within the pass leaves a null slot and returns at the end, past
  // count.
  for (size_t i = 0; i < count; ++i) {
    Animator* a = animators_[i];
    if (a && a->updateMode == mode) a->Advance(dt);
  }
  // Only the outermost pass drops the nulled slots, keeping the order of the rest.
  if (--running_ == 0) animators_.erase(std::remove(animators_.begin(), animators_.end(), nullptr), animators_.end());
}

}  // namespace cc
