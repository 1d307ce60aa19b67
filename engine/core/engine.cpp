/*
 * Runs a game as a series of frames: each one moves the clock on, calls components and systems in
 * a fixed order, and leaves freeing objects and switching scenes to its end. Objects own their
 * components; the update lists, scheduled calls and sequences only point at them, so these are
 * cleared or checked against a life token when a component goes. RefreshComponent turns changes of
 * state into Awake, OnEnable and OnDisable, while Start follows from a queue. Requests to destroy
 * or to load a scene are queued, so callbacks may make them at any point of a frame. The free
 * functions near the end act on gCurrent.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <fstream>

#include "engine/core/json_file.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/scene_file.h"

namespace cc {
namespace {
Engine* gCurrent = nullptr;
// A function-local static, so a module may register from a static initialiser before the rest of
// this file's globals are set up.
std::vector<std::function<void(Engine&)>>& AutoSystems() {
  static std::vector<std::function<void(Engine&)>> list;
  return list;
}
}  // namespace

// The makers run in the Engine constructor, so an engine that already exists does not get a system
// registered later.
void RegisterAutoSystem(std::function<void(Engine&)> make) { AutoSystems().push_back(std::move(make)); }

// One Invoke or InvokeRepeating entry. The owner pointer may outlive its component, so
// life->object is tested before the owner is used; key holds the bytes of the method pointer,
// which is how CancelCalls finds entries of one method.
struct Engine::Scheduled {
  Component* owner;
  std::shared_ptr<LifeToken> life;
  std::array<unsigned char, 16> key;
  std::function<void()> call;
  double due;
  float period;  // < 0: once
  uint64_t order;
  bool cancelled = false;
};

// A started coroutine and its owner. An empty handle marks an entry that has ended and waits to be
// erased; the running flag tells that the coroutine is on the call stack, where its frame must not
// be destroyed.
struct Engine::RunningSequence {
  Sequence::Handle handle;
  Component* owner;
  std::shared_ptr<LifeToken> life;
  uint64_t id;
  bool stopRequested = false;
  bool running = false;
};

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
  // Engines can nest: the newest becomes current, and its destructor hands the role back to the
  // one before.
  previous_ = gCurrent;
  gCurrent = this;
  if (!options_.assetsDir.empty()) Assets::SetRoot(options_.assetsDir);
  SceneFile::RegisterAssetLoaders();
  Random::InitState(options_.seed);
  if (!options_.dataDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.dataDir, ec);
    SetLogFile(options_.dataDir / "citycall.log");
    prefs();  // open (or set aside) the saved progress before anything reads it
  }
  for (auto& make : AutoSystems()) make(*this);
}

Engine::~Engine() {
  // Tear the scene down with its callbacks, as a quit does, then the services.
  for (auto& o : objects_) o->keepOnLoad_ = false;
  // The systems must still be alive here, since UnloadScene calls SceneUnloading on them; with
  // keepOnLoad_ cleared above, it takes the kept objects too.
  UnloadScene();
  scheduled_.clear();
  for (auto& s : sequences_)
    if (s->handle) s->handle.destroy();
  sequences_.clear();
  // These are raw pointers into systems_, so they go before their owners.
  orderedSystems_.clear();
  systems_.clear();
  if (prefs_) prefs_->Flush();
  prefs_.reset();
  // Comes last so that callbacks and destructors run above can still reach this engine through
  // Current().
  if (gCurrent == this) gCurrent = previous_;
}

Engine& Engine::Current() {
  if (!gCurrent) throw std::logic_error("no engine is running");
  return *gCurrent;
}
Engine* Engine::CurrentOrNull() { return gCurrent; }

PrefsStore& Engine::prefs() {
  if (!prefs_)
    prefs_ = std::make_unique<PrefsStore>(options_.dataDir.empty() ? std::filesystem::path()
                                                                   : options_.dataDir / "prefs.db");
  return *prefs_;
}

void Engine::AddSystem(std::type_index type, std::unique_ptr<EngineSystem> system) {
  // The raw pointer is taken before the move and stays good after it, because moving a unique_ptr
  // does not move the object it owns.
  orderedSystems_.push_back(system.get());
  systems_.emplace_back(type, std::move(system));
  // The stable sort keeps systems with equal Order() in the order they were added.
  std::stable_sort(orderedSystems_.begin(), orderedSystems_.end(),
                   [](EngineSystem* a, EngineSystem* b) { return a->Order() < b->Order(); });
}

// ---- Frame loop: the one place that fixes the order of a frame ----

void Engine::Frame(float realDeltaTime) {
  // An engine may be stepped while another is current; the role goes back to the outer one when
  // the frame is over.
  Engine* outer = gCurrent;
  gCurrent = this;
  TimeState& t = time_;
  ++t.frameCount;
  t.unscaledDeltaTime = realDeltaTime;
  t.unscaledTime += realDeltaTime;
  // The cap comes before the scale: a real delta of 1 s with a maximum of 0.1 and a scale of 0.5
  // moves the game by 0.05 s, while unscaledTime still moves by the full second.
  t.deltaTime = std::min(realDeltaTime, t.maximumDeltaTime) * t.timeScale;
  t.time += t.deltaTime;
  t.timeSinceLevelLoad += t.deltaTime;
  // A running average that goes one fifth of the way to the new delta: from 0.020, a frame of
  // 0.030 gives 0.022. The first frame has nothing to average with and is taken as it is.
  t.smoothDeltaTime = t.frameCount == 1 ? t.deltaTime : t.smoothDeltaTime + (t.deltaTime - t.smoothDeltaTime) * 0.2f;

  // 1. Input.
  for (EngineSystem* s : orderedSystems_) s->PollInput();
  // RunList skips components that have not started, so this lets those woken since the last run
  // take part in this frame's physics steps.
  RunStarts();

  // 2. Physics steps due: FixedUpdate on all, then the systems' step (animation-driven
  //    moves, the physics step, contact and trigger callbacks).
  int steps = 0;
  const float frameDelta = t.deltaTime;
  // With a step of 0.02, fixedTime 0 and time 0.05, two steps run, to 0.02 and 0.04; the remaining
  // 0.01 waits for a later frame. The small margin keeps rounding in the sums from putting off a
  // step that is due exactly now.
  while (t.fixedTime + t.fixedDeltaTime <= t.time + 1e-9 && steps < 8) {
    t.fixedTime += t.fixedDeltaTime;
    t.inFixedStep = true;
    // Code that reads deltaTime in a step gets the step length; the frame's own value is put back
    // after the loop.
    t.deltaTime = t.fixedDeltaTime;
    RunList(kFixedList, [](Component* c) { c->FixedUpdate(); }, "FixedUpdate");
    for (EngineSystem* s : orderedSystems_) s->FixedStep(t.fixedDeltaTime);
    t.inFixedStep = false;
    ++steps;
  }
  // Eight steps of 0.02 cover 0.16 s. If 0.30 s were due, the other 0.14 s is dropped, because
  // carrying it over would make the next frames slower still.
  if (steps == 8 && t.fixedTime + t.fixedDeltaTime <= t.time) t.fixedTime = t.time;  // give up the backlog
  t.deltaTime = frameDelta;
  // Runs again for components woken during the physics steps, so that they start before this
  // frame's Update. One woken in Update itself gets its Start in the next frame.
  RunStarts();

  // 3. Update, 4. scheduled calls, 5. sequences.
  RunList(kUpdateList, [](Component* c) { c->Update(); }, "Update");
  RunScheduled();
  ResumeSequences();

  // 6. Animation and OnAnimatorMove, 7. LateUpdate.
  for (EngineSystem* s : orderedSystems_) s->AnimationUpdate(t.deltaTime);
  RunList(kLateList, [](Component* c) { c->LateUpdate(); }, "LateUpdate");

  // 8. Render, 9. OnGUI.
  for (EngineSystem* s : orderedSystems_) s->Render();
  RunList(kGuiList, [](Component* c) { c->OnGUI(); }, "OnGUI");
  for (EngineSystem* s : orderedSystems_) s->GUI();
  for (EngineSystem* s : orderedSystems_) s->EndFrame();

  // 10. End of frame: destruction and the scene switch.
  EndOfFrame();
  gCurrent = outer ? outer : this;
}

void Engine::RunFrames(int count, float frameTime) {
  // A quit request is seen between frames, so the frame that made it still runs to its end.
  for (int i = 0; i < count && !quitRequested_; ++i) Frame(frameTime);
}

void Engine::RunSeconds(float gameSeconds, float frameTime) {
  // The margin absorbs rounding: fifty frames of 0.02 may add up to slightly less than 1 s, and
  // without it a fifty-first would run.
  double end = time_.time + gameSeconds - 1e-6;
  // A stopped clock would never get there: stop after the same span of real time.
  double realEnd = time_.unscaledTime + gameSeconds + 1e-6;
  while (time_.time < end && time_.unscaledTime < realEnd && !quitRequested_) Frame(frameTime);
}

void Engine::RunRealSeconds(float realSeconds, float frameTime) {
  double end = time_.unscaledTime + realSeconds - 1e-6;
  while (time_.unscaledTime < end && !quitRequested_) Frame(frameTime);
}

void Engine::ReportCallbackError(const Component& c, const char* callback, const std::exception& e) {
  Log(std::string(e.what()) + " in " + c.TypeName() + "." + callback + " on " +
      (c.gameObject_ ? c.gameObject().transform().Path() : std::string("?")));
}

template <class Call>
void Engine::RunList(List list, Call call, const char* name) {
  // A reference to the list with an index into it, not iterators: a callback may enlist
  // components, and growing the vector would leave iterators dangling.
  auto& items = lists_[list];
  // Components enlisted during the walk join it; removed ones leave a null slot. The try
  // block sits outside the loop (it costs nothing until something throws) and the walk picks
  // up after the component that threw.
  size_t i = 0;
  while (i < items.size()) {
    try {
      for (; i < items.size(); ++i) {
        Component* c = items[i];
        // A component is enlisted before its Awake, so its place in the list alone does not mean
        // it may be called: OnEnable and the start step must have come first, and no OnDisable
        // since.
        if (c && c->enabledCalled_ && c->started_) call(c);
      }
    } catch (const std::exception& e) {
      // The slot is read again because the component may have been delisted before it threw, which
      // leaves null here.
      if (Component* c = items[i]) ReportCallbackError(*c, name, e);
      ++i;
    }
  }
}

void Engine::RunStarts() {
  while (!pendingStarts_.empty()) {
    std::vector<Ref<Component>> batch;
    // Swapped out because a Start may wake more components, which join pendingStarts_; the outer
    // loop goes on until no new ones turn up.
    batch.swap(pendingStarts_);
    for (auto& ref : batch) {
      Component* c = ref.Get();
      if (!c || c->started_ || c->destroying_) continue;
      if (!c->enabledCalled_) continue;  // enabled again later: queued again then
      // Set before the call: a component switched off and on again before its start is in the
      // queue twice, and the second entry is then skipped.
      c->started_ = true;
      Guard(*c, "Start", [&] { c->Start(); });
    }
  }
}

void Engine::Enlist(Component& c) {
  // The order must match the list indexes, since bits[l] decides who enters lists_[l]. A slot of 0
  // or more means the component is already in that list, so enlisting twice does nothing.
  static constexpr CallbackBit bits[kListCount] = {kCbUpdate, kCbFixedUpdate, kCbLateUpdate, kCbOnGUI};
  for (int l = 0; l < kListCount; ++l) {
    if (!(c.type_->callbacks & bits[l]) || c.listSlot_[l] >= 0) continue;
    c.listSlot_[l] = static_cast<int>(lists_[l].size());
    lists_[l].push_back(&c);
  }
}

void Engine::Delist(Component& c) {
  for (int l = 0; l < kListCount; ++l) {
    if (c.listSlot_[l] < 0) continue;
    // The slot is emptied, not erased, so a walk in progress keeps its place and the listSlot_
    // values of the others stay right.
    lists_[l][static_cast<size_t>(c.listSlot_[l])] = nullptr;
    c.listSlot_[l] = -1;
    listsDirty_ = true;
  }
}

void Engine::CompactLists() {
  if (!listsDirty_) return;
  listsDirty_ = false;
  for (int l = 0; l < kListCount; ++l) {
    auto& items = lists_[l];
    // Closes the gaps in place and keeps the order: {A, null, C} becomes {A, C}, and the slot
    // stored in C changes from 2 to 1. A stale slot would make a later Delist empty another
    // component's entry.
    size_t w = 0;
    for (size_t r = 0; r < items.size(); ++r) {
      if (!items[r]) continue;
      items[r]->listSlot_[l] = static_cast<int>(w);
      items[w++] = items[r];
    }
    items.resize(w);
  }
}

// Compares what a component should be with what it has been told, and makes the callbacks that
// close the gap; calling it with nothing changed does nothing. While building_ is above 0 it
// returns at once, and a Transform gets no callbacks.
void Engine::RefreshComponent(Component& c) {
  if (building_ > 0 || c.type_ == &TypeOf<Transform>()) return;
  GameObject& go = *c.gameObject_;
  if (go.activeInHierarchy_ && !c.awoken_ && !c.destroying_) {
    // The flags here are set before their callbacks, so a callback that leads back into this
    // method does not run a second time.
    c.awoken_ = true;
    Enlist(c);
    Guard(c, "Awake", [&] { c.Awake(); });
  }
  // Worked out after Awake, which may have disabled the component or deactivated its object; then
  // OnEnable does not run.
  bool live = c.awoken_ && !c.destroying_ && go.activeInHierarchy_ && c.enabled();
  if (live && !c.enabledCalled_) {
    c.enabledCalled_ = true;
    Guard(c, "OnEnable", [&] { c.OnEnable(); });
    // Start happens once in a component's life, so one that is enabled again later is not queued.
    if (!c.started_) pendingStarts_.emplace_back(&c);
  } else if (!live && c.enabledCalled_) {
    c.enabledCalled_ = false;
    Guard(c, "OnDisable", [&] { c.OnDisable(); });
  }
}

void Engine::Wake(GameObject& root) {
  // Parents before children, components in their order.
  std::vector<Component*> comps;
  // Components and children are copied before any callback runs, since a callback may add to
  // either list and break a walk over it.
  for (auto& c : root.components_) comps.push_back(c.get());
  for (Component* c : comps) RefreshComponent(*c);
  std::vector<Transform*> kids = root.transform().children();
  for (Transform* child : kids) Wake(child->gameObject());
}

// Removes a whole tree at once and without OnDisable or OnDestroy, unlike DestroyNow. The tree is
// unhooked from its parent and its components from the update lists before the objects are freed,
// so neither keeps a pointer to freed memory.
void Engine::Discard(GameObject& root) {
  std::vector<GameObject*> doomed;
  std::function<void(GameObject&)> collect = [&](GameObject& o) {
    doomed.push_back(&o);
    for (Transform* child : o.transform().children()) collect(child->gameObject());
  };
  collect(root);
  if (Transform* p = root.transform().parent()) std::erase(p->children_, &root.transform());
  root.transform().parent_ = nullptr;
  HierarchyChanged();
  for (GameObject* o : doomed) {
    for (auto& c : o->components_) Delist(*c);
    o->destroying_ = true;
  }
  std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& o) {
    return std::find(doomed.begin(), doomed.end(), o.get()) != doomed.end();
  });
  CompactLists();
}

// ---- Objects ----

GameObject* Engine::Adopt(std::unique_ptr<GameObject> object) {
  // The rising number records the order in which objects were made.
  object->order_ = nextOrder_++;
  objects_.push_back(std::move(object));
  // The pointer stays good as objects_ grows, since the vector moves only the owning pointers.
  return objects_.back().get();
}

GameObject* Engine::CreateObject(std::string name, Transform* parent) {
  GameObject* o = Adopt(std::make_unique<GameObject>(*this, std::move(name)));
  if (parent) {
    o->transform().SetParent(parent, false);
  }
  return o;
}

void Engine::Destroy(Object* object, float delay) {
  if (!object) return;
  if (auto* t = dynamic_cast<Transform*>(object)) object = &t->gameObject();  // a transform stands for its object
  // The queue holds the life token, not the object, so a request for something already gone is
  // skipped. A delay of 0 or less is due at the end of the current frame.
  destroyQueue_.push_back({object->Life(), time_.time + std::max(0.0f, delay)});
}

void Engine::DontDestroyOnLoad(GameObject& object) {
  // UnloadScene looks for the flag on root objects only, so a mark on a child would have no
  // effect; the whole tree is kept.
  Transform* root = object.transform().root();
  root->gameObject().keepOnLoad_ = true;
}

void Engine::DestroyComponentNow(Component& c) {
  if (c.destroying_) return;
  // Makes the component count as not live, which is what brings the OnDisable from the refresh
  // below; it also turns a second request into a no-op.
  c.destroying_ = true;
  RefreshComponent(c);  // OnDisable when it was live
  // An id of 0 stops all sequences of this owner, and the null key below cancels all its calls.
  // Both come before OnDestroy.
  StopSequences(&c, 0);
  CancelCalls(c, nullptr);
  // A component that never woke, for example on an inactive object, hears no OnDestroy.
  if (c.awoken_) Guard(c, "OnDestroy", [&] { c.OnDestroy(); });
  Delist(c);
  // The memory stays until ProcessDestroyQueue or UnloadScene frees it, so callers further up the
  // stack can still hold the pointer.
  destroyedIn_.push_back(c.gameObject_);
  HierarchyChanged();
}

void Engine::DestroyNow(GameObject& object) {
  if (object.destroying_) return;
  // Children go with their parent; every component hears OnDisable then OnDestroy.
  std::vector<GameObject*> doomed;
  std::function<void(GameObject&)> collect = [&](GameObject& o) {
    doomed.push_back(&o);
    for (Transform* child : o.transform().children()) collect(child->gameObject());
  };
  collect(object);
  // The whole tree is marked before the first callback, so a nested DestroyNow on one of these
  // objects returns at once.
  for (GameObject* o : doomed) o->destroying_ = true;
  destroyedIn_.insert(destroyedIn_.end(), doomed.begin(), doomed.end());
  for (GameObject* o : doomed) {
    std::vector<Component*> comps;
    for (auto& c : o->components_) comps.push_back(c.get());
    for (Component* c : comps) DestroyComponentNow(*c);
    o->activeInHierarchy_ = false;
  }
  // Only the top of the tree is unhooked; the links inside it go when its objects are freed.
  if (Transform* p = object.transform().parent()) std::erase(p->children_, &object.transform());
  object.transform().parent_ = nullptr;
  HierarchyChanged();
}

void Engine::ProcessDestroyQueue() {
  // Due requests, including those made by OnDestroy callbacks on the way.
  for (int round = 0; round < 64; ++round) {
    std::vector<PendingDestroy> due;
    // Requests for later move to the front and stay; those due are taken out before any callback
    // runs, because callbacks may add to destroyQueue_. Both groups keep the order of the
    // requests.
    auto it = std::stable_partition(destroyQueue_.begin(), destroyQueue_.end(),
                                    [&](const PendingDestroy& p) { return p.due > time_.time; });
    due.assign(std::make_move_iterator(it), std::make_move_iterator(destroyQueue_.end()));
    destroyQueue_.erase(it, destroyQueue_.end());
    if (due.empty()) break;
    for (auto& p : due) {
      Object* o = p.life->object;
      if (!o) continue;
      if (auto* go = dynamic_cast<GameObject*>(o))
        DestroyNow(*go);
      else if (auto* c = dynamic_cast<Component*>(o))
        DestroyComponentNow(*c);
    }
  }
  // Free what was destroyed: only the objects that lost a component or themselves are
  // visited, so a frame without destruction costs nothing here.
  if (!destroyedIn_.empty()) {
    bool objectsGone = false;
    // An object can be listed more than once, which does no harm. Whole objects are freed only
    // after this loop, since it still reads their flags.
    for (GameObject* o : destroyedIn_) {
      if (o->destroying_)
        objectsGone = true;
      else
        std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroying_; });
    }
    destroyedIn_.clear();
    HierarchyChanged();  // what was freed may still be in a view built since it was destroyed
    if (objectsGone) std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroying_; });
    std::erase_if(scheduled_, [](const std::unique_ptr<Scheduled>& s) { return s->cancelled || !s->life->object; });
  }
  CompactLists();
}

void Engine::EndOfFrame() {
  ProcessDestroyQueue();
  if (pendingScene_) {
    // Taken out first, so a LoadScene made while the new scene wakes is stored for the next frame
    // instead of replacing the one being handled.
    auto pending = std::move(pendingScene_);
    std::string error;
    if (!LoadSceneNow(pending->scene, error)) Log(error);
    if (pending->op) {
      pending->op->isDone = true;
      pending->op->progress = 1;
    }
    ProcessDestroyQueue();  // objects of the new scene that removed themselves on waking
  }
}

// ---- Scheduled calls ----

void Engine::ScheduleCall(Component& owner, std::array<unsigned char, 16> key, std::function<void()> call,
                          float delay, float period) {
  // Breaks ties between calls with the same due time, so RunScheduled makes them in the order they
  // were scheduled.
  static uint64_t order = 0;
  auto s = std::make_unique<Scheduled>(Scheduled{&owner, owner.Life(), key, std::move(call),
                                                 time_.time + std::max(0.0f, delay), period, ++order});
  scheduled_.push_back(std::move(s));
}

void Engine::CancelCalls(Component& owner, const std::array<unsigned char, 16>* key) {
  for (auto& s : scheduled_)
    if (s->owner == &owner && s->life->object && (!key || s->key == *key)) s->cancelled = true;
}

bool Engine::HasCalls(const Component& owner, const std::array<unsigned char, 16>* key) const {
  for (auto& s : scheduled_)
    if (s->owner == &owner && s->life->object && !s->cancelled && (!key || s->key == *key)) return true;
  return false;
}

void Engine::RunScheduled() {
  // Calls due by now, earliest first; a call scheduled by a call waits for its own time.
  for (;;) {
    Scheduled* next = nullptr;
    // The search starts over after each call, because the call may have added or cancelled
    // entries. Nothing is erased until the end, which keeps `next` valid.
    for (auto& s : scheduled_) {
      if (s->cancelled || !s->life->object || s->due > time_.time) continue;
      if (!next || s->due < next->due || (s->due == next->due && s->order < next->order)) next = s.get();
    }
    if (!next) break;
    // The next time counts from the last due time, not from now, so a repeat does not drift: due
    // at 1.0 with a period of 0.1, it runs three times in a frame that reaches 1.25. A period of 0
    // counts as once, as it would otherwise stay due for ever.
    if (next->period > 0)
      next->due += next->period;
    else
      next->cancelled = true;
    Component* owner = next->owner;
    auto call = next->call;  // the call may cancel or add entries
    Guard(*owner, "scheduled call", call);
  }
  std::erase_if(scheduled_, [](const std::unique_ptr<Scheduled>& s) { return s->cancelled || !s->life->object; });
}

// ---- Sequences ----

void Engine::StartSequence(Component& owner, Sequence::Handle h, SequenceId id) {
  // A child sequence awaited by this one reads its owner from here.
  h.promise().owner = &owner;
  sequences_.push_back(std::make_unique<RunningSequence>(RunningSequence{h, &owner, owner.Life(), id.value}));
  // A sequence may start others and make sequences_ grow; this reference survives because each
  // entry has its own allocation.
  RunningSequence& s = *sequences_.back();
  ResumeOne(s);  // runs to its first wait now
}

// Runs a sequence to its next wait and returns whether it is still alive. An exception was stored
// in the promise during the resume; it is logged if the owner still exists, and it ends the
// sequence. This method also destroys the frame when the sequence is done or was asked to stop
// while it ran.
bool Engine::ResumeOne(RunningSequence& s) {
  s.running = true;
  Sequence::Handle h = s.handle;
  h.resume();
  s.running = false;
  if (h.promise().error) {
    try {
      std::rethrow_exception(h.promise().error);
    } catch (const std::exception& e) {
      if (Component* c = static_cast<Component*>(s.life->object)) ReportCallbackError(*c, "sequence", e);
    }
    s.stopRequested = true;
  }
  if (h.done() || s.stopRequested) {
    h.destroy();
    s.handle = {};
    return false;
  }
  return true;
}

// Ends one sequence of the owner, or all of them for id 0. The entries stay with an empty handle,
// so a walk in ResumeSequences is not upset.
void Engine::StopSequences(Component* owner, uint64_t id) {
  for (auto& s : sequences_) {
    if (!s->handle || s->owner != owner || (id && s->id != id)) continue;
    if (s->running) {
      s->stopRequested = true;  // it is on the stack: end it when it suspends
    } else {
      s->handle.destroy();
      s->handle = {};
    }
  }
}

void Engine::ResumeSequences() {
  // Goes by index because a resumed sequence may append new ones; the walk reaches those too, and
  // the frame check below holds back a wait begun in this frame.
  for (size_t i = 0; i < sequences_.size(); ++i) {
    RunningSequence* s = sequences_[i].get();
    if (!s->handle || s->running) continue;
    if (!s->life->object) {
      s->handle.destroy();
      s->handle = {};
      continue;
    }
    auto& p = s->handle.promise();
    // A wait lasts at least until the next frame, so a Wait of 0 seconds in a loop cannot spin
    // within one pass.
    if (time_.frameCount <= p.suspendFrame) continue;
    bool ready = false;
    switch (p.kind) {
      case Sequence::WaitKind::Started:
      case Sequence::WaitKind::NextFrame: ready = true; break;
      // The margin lets a wait end in the frame that reaches its time even if rounding leaves the
      // clock slightly short.
      case Sequence::WaitKind::GameTime: ready = time_.time >= p.until - 1e-9; break;
      case Sequence::WaitKind::RealTime: ready = time_.unscaledTime >= p.until - 1e-9; break;
      case Sequence::WaitKind::Until: {
        Component* owner = s->owner;
        Guard(*owner, "sequence", [&] { ready = p.predicate(); });
        break;
      }
    }
    if (ready) ResumeOne(*s);
  }
  std::erase_if(sequences_, [](const std::unique_ptr<RunningSequence>& s) { return !s->handle; });
}

// ---- Scenes ----

bool Engine::ReadBuildList(const std::string& assetPath, std::string& error) {
  std::string text;
  if (!Assets::ReadText(assetPath, text, error)) return false;
  // Text that does not parse becomes a null value, which fails the check below and gets the same
  // message as a wrong layout.
  nlohmann::json j = ParseJsonText(text, error).value_or(nlohmann::json());
  if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
    error = assetPath + ": expected {\"scenes\": [{\"name\": ..., \"file\": ...}, ...]}";
    return false;
  }
  std::vector<SceneEntry> list;
  for (auto& s : j["scenes"]) {
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("file") ||
        !s["file"].is_string()) {
      error = assetPath + ": scene " + std::to_string(list.size()) + ": needs a text \"name\" and \"file\"";
      return false;
    }
    list.push_back({static_cast<int>(list.size()), s["name"].get<std::string>(), s["file"].get<std::string>()});
  }
  // The old list is replaced only once every entry has passed, so a bad file leaves it as it was.
  buildList_ = std::move(list);
  return true;
}

const SceneEntry* Engine::FindScene(const std::string& key) const {
  // Names and files are tried before numbers, so a scene named "2" wins over the scene at index 2.
  for (auto& s : buildList_)
    if (s.name == key || s.file == key) return &s;
  if (!key.empty() && std::all_of(key.begin(), key.end(), ::isdigit)) {
    size_t index = std::stoul(key);
    if (index < buildList_.size()) return &buildList_[index];
  }
  return nullptr;
}

// Both forms only make a request; the current scene stays until EndOfFrame.
void Engine::LoadScene(const std::string& nameOrFile) { LoadSceneAsync(nameOrFile); }
void Engine::LoadScene(int buildIndex) { LoadSceneAsync(buildIndex); }

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(const std::string& nameOrFile) {
  auto op = std::make_shared<AsyncOperation>();
  const SceneEntry* scene = FindScene(nameOrFile);
  if (!scene) {
    Log("Scene '" + nameOrFile + "' couldn't be loaded because it is not in the build list");
    return op;
  }
  // There is one slot, so of several requests in a frame the last one decides the scene.
  pendingScene_ = std::make_unique<PendingScene>(PendingScene{*scene, op});
  return op;
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
    Log("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: the build list has " +
        std::to_string(buildList_.size()) + " scenes");
    return std::make_shared<AsyncOperation>();
  }
  return LoadSceneAsync(buildList_[static_cast<size_t>(buildIndex)].name);
}

void Engine::UnloadScene() {
  // The systems are told first, while the objects of the scene still exist.
  for (EngineSystem* s : orderedSystems_) s->SceneUnloading();
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (!o->transform().parent() && !o->keepOnLoad_ && !o->destroying_) roots.push_back(o.get());
  for (GameObject* r : roots) DestroyNow(*r);
  destroyQueue_.erase(std::remove_if(destroyQueue_.begin(), destroyQueue_.end(),
                                     [](const PendingDestroy& p) { return !p.life->object; }),
                      destroyQueue_.end());
  // Kept objects live on, but components destroyed on them earlier must be freed here, because
  // destroyedIn_ is cleared below.
  for (auto& o : objects_)
    if (!o->destroying_)
      std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroying_; });
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroying_; });
  destroyedIn_.clear();
  HierarchyChanged();
  std::erase_if(scheduled_, [](const std::unique_ptr<Scheduled>& s) { return s->cancelled || !s->life->object; });
  std::erase_if(sequences_, [](const std::unique_ptr<RunningSequence>& s) {
    if (s->handle && !s->life->object) {
      // A coroutine handle does not own its frame, so erasing the entry without this would leak
      // it.
      s->handle.destroy();
      return true;
    }
    return !s->handle;
  });
  CompactLists();
}

bool Engine::LoadSceneNow(const SceneEntry& scene, std::string& error) {
  // The old scene goes before the new file is read, so a failed load does not bring it back.
  UnloadScene();
  activeScene_ = scene;
  time_.timeSinceLevelLoad = 0;
  // Makes a scene play the same whether it comes first or after others. If it loads at time
  // 300.013, fixedTime and clockStart both become 300.013, so Time::time() reads 0 and the first
  // step falls at 0.02.
  if (options_.startScenesAlike) {
    Random::InitState(options_.seed);
    time_.fixedTime = time_.time;  // the scene's first physics step 0.02 s after its load
    // The game's clock reads from 0 again: a float of some hundred seconds rounds a
    // cooldown's "now > last + rate" otherwise than one of a few seconds does.
    time_.clockStart = time_.time;
    for (EngineSystem* s : orderedSystems_) s->SceneStartsAlike();
  }
  try {
    SceneFile::Load(*this, scene.file);
  } catch (const ContentError& e) {
    error = e.what();
    return false;
  }
  for (EngineSystem* s : orderedSystems_) s->SceneLoaded();
  Log("Scene " + scene.name + (scene.index >= 0 ? " (build index " + std::to_string(scene.index) + ")" : "") +
      " loaded");
  return true;
}

void Engine::SendApplicationPause(bool paused) {
  // Collected first, because a callback may create objects and so change the lists walked here.
  std::vector<Component*> targets;
  for (auto& o : objects_)
    if (o->activeInHierarchy_ && !o->destroying_)
      for (auto& c : o->components_)
        if (c->Implements(kCbOnApplicationPause) && c->enabledCalled_) targets.push_back(c.get());
  for (Component* c : targets) Guard(*c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
}

// ---- Facades ----

void Destroy(Object* object, float delay) { Engine::Current().Destroy(object, delay); }
GameObject* Instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation, Transform* parent) {
  return Engine::Current().Instantiate(prefab, position, rotation, parent);
}
GameObject* Instantiate(GameObject& original, Vector3 position, Quaternion rotation, Transform* parent) {
  return Engine::Current().Instantiate(original, position, rotation, parent);
}
GameObject* Instantiate(GameObject& original, Transform* parent) {
  // With no place given, the copy takes the position and rotation of the original.
  return Engine::Current().Instantiate(original, original.transform().position(), original.transform().rotation(),
                                       parent);
}
void DontDestroyOnLoad(GameObject& object) { Engine::Current().DontDestroyOnLoad(object); }

void SceneManager::LoadScene(const std::string& name) { Engine::Current().LoadScene(name); }
void SceneManager::LoadScene(int buildIndex) { Engine::Current().LoadScene(buildIndex); }
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  return Engine::Current().LoadSceneAsync(name);
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  return Engine::Current().LoadSceneAsync(buildIndex);
}
const SceneEntry& SceneManager::GetActiveScene() { return Engine::Current().activeScene(); }

void Application::Quit() { Engine::Current().Quit(); }
bool Application::isHeadless() { return Engine::Current().options().headless; }
std::filesystem::path Application::persistentDataPath() { return Engine::Current().options().dataDir; }

// ---- Time ----

float Time::time() {
  const TimeState& t = Engine::Current().time();
  // In a physics step this is the time of the step, not of the frame. The subtraction is done in
  // double before rounding to float: 300.02 less a start of 300 gives 0.02 with little loss.
  return static_cast<float>((t.inFixedStep ? t.fixedTime : t.time) - t.clockStart);
}
float Time::deltaTime() { return Engine::Current().time().deltaTime; }
float Time::fixedDeltaTime() { return Engine::Current().time().fixedDeltaTime; }
float Time::fixedTime() {
  const TimeState& t = Engine::Current().time();
  return static_cast<float>(t.fixedTime - t.clockStart);
}
// Real time is not counted from clockStart, so it runs on across scene loads.
float Time::unscaledTime() { return static_cast<float>(Engine::Current().time().unscaledTime); }
float Time::unscaledDeltaTime() { return Engine::Current().time().unscaledDeltaTime; }
float Time::realtimeSinceStartup() { return static_cast<float>(Engine::Current().time().unscaledTime); }
float Time::timeSinceLevelLoad() { return static_cast<float>(Engine::Current().time().timeSinceLevelLoad); }
float Time::smoothDeltaTime() { return Engine::Current().time().smoothDeltaTime; }
float Time::timeScale() { return Engine::Current().time().timeScale; }
// A negative scale becomes 0, so the game clock can stop but not run backwards.
void Time::SetTimeScale(float scale) { Engine::Current().time().timeScale = std::max(0.0f, scale); }
int64_t Time::frameCount() { return Engine::Current().time().frameCount; }

// ---- Sequence waits ----

void Wait::await_suspend(Sequence::Handle h) const {
  auto& p = h.promise();
  p.kind = Sequence::WaitKind::GameTime;
  // Uses the engine's own clock, because ResumeSequences compares with that one; Time::time() is
  // shifted by clockStart and differs inside a physics step.
  p.until = Engine::Current().time().time + seconds;
  p.suspendFrame = Engine::Current().time().frameCount;
}
void WaitRealtime::await_suspend(Sequence::Handle h) const {
  auto& p = h.promise();
  p.kind = Sequence::WaitKind::RealTime;
  p.until = Engine::Current().time().unscaledTime + seconds;
  p.suspendFrame = Engine::Current().time().frameCount;
}
void NextFrame::await_suspend(Sequence::Handle h) const {
  auto& p = h.promise();
  p.kind = Sequence::WaitKind::NextFrame;
  p.suspendFrame = Engine::Current().time().frameCount;
}
namespace {
// The predicate of the Until being awaited: made, tested and handed over in one expression.
thread_local std::function<bool()> gStagedPredicate;
}  // namespace
// First of three steps: await_ready tests the staged predicate, and await_suspend moves it into
// the promise if it was false. If it is true at once, or empty, the sequence goes on without a
// wait.
void Until::Stage(std::function<bool()> predicate) { gStagedPredicate = std::move(predicate); }
bool Until::await_ready() const {
  if (gStagedPredicate && !gStagedPredicate()) return false;
  gStagedPredicate = nullptr;
  return true;
}
void Until::await_suspend(Sequence::Handle h) const {
  auto& p = h.promise();
  p.kind = Sequence::WaitKind::Until;
  p.predicate = std::move(gStagedPredicate);
  // A moved-from std::function has no promised state, so it is emptied by hand.
  gStagedPredicate = nullptr;
  p.suspendFrame = Engine::Current().time().frameCount;
}
void Sequence::ChildAwaiter::await_suspend(Handle parent) {
  auto& p = parent.promise();
  // The flag is shared because the child's frame, with its promise, is destroyed as soon as the
  // child ends, which is before the parent looks.
  std::shared_ptr<bool> done = child.promise().finished;
  p.kind = WaitKind::Until;
  p.predicate = [done] { return *done; };
  p.suspendFrame = Engine::Current().time().frameCount - 1;  // may go on in this frame's pass
  Component* owner = p.owner;
  Engine& engine = Engine::Current();
  // Comes last: it runs the child to its first wait and may already finish and destroy it, so what
  // the parent needs must be stored by now. The child gets the parent's owner and so stops with
  // it.
  engine.StartSequence(*owner, child, SequenceId{engine.NextSequenceId()});
}

}  // namespace cc
