#pragma once
// The engine: owns the objects of the running scene, the build list, the preference store
// and the services (systems), and runs the frame loop. Game code reaches it through the
// static facades (Time, SceneManager, PlayerPrefs, Destroy, Instantiate ...); one engine is
// current at a time.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/time.h"

namespace cc {

class Engine;
class PrefsStore;
struct Prefab;

// A service hooked into the frame loop (physics, animation, audio, input, rendering ...).
// Systems are made on first use with Engine::System<T>() and live as long as the engine.
class EngineSystem {
 public:
  explicit EngineSystem(Engine& engine) : engine_(engine) {}
  virtual ~EngineSystem() = default;
  // Systems run in ascending order within each phase.
  virtual int Order() const { return 0; }
  virtual void PollInput() {}
  // Once per physics step, after every FixedUpdate: animation-driven moves, then the
  // physics step and its contact callbacks (order them with Order()).
  virtual void FixedStep(float /*dt*/) {}
  virtual void AnimationUpdate(float /*dt*/) {}
  virtual void Render() {}
  virtual void GUI() {}
  // After OnGUI, before end-of-frame destruction.
  virtual void EndFrame() {}
  virtual void SceneUnloading() {}
  // With EngineOptions::startScenesAlike: the last scene is gone and the next is about to load;
  // a system that keeps state across scenes puts it back as a run starts.
  virtual void SceneStartsAlike() {}
  virtual void SceneLoaded() {}

 protected:
  Engine& engine_;
};

struct AsyncOperation {
  bool isDone = false;
  float progress = 0;
};

struct SceneEntry {
  int index = -1;
  std::string name;
  std::string file;  // asset path of the scene file
};

struct EngineOptions {
  std::filesystem::path dataDir;    // empty: an in-memory store and no log file (tests)
  std::filesystem::path assetsDir;  // empty: Assets::Root() as it is
  std::filesystem::path scriptFile; // an input script driving the run (read by the input system)
  uint64_t seed = 0;
  // Every scene load starts the random source from `seed` again, counts the physics steps
  // from the load, sets the game's clock (Time::time) to 0 and has each system put back what
  // it keeps across scenes (EngineSystem::SceneStartsAlike: the physics world empties Bullet's
  // state), as at the start of a run, so that a scene played with a given seed plays alike
  // whatever came before it in the run (the runner sets it with --seed). The engine's own
  // waits are not moved.
  bool startScenesAlike = false;
  bool headless = true;
};

// Systems every engine starts with: a module registers its own from a static initialiser,
//   static AutoSystem<PhysicsSystem> physicsSystem;
// and the engine makes them, in registration order, when it is constructed.
void RegisterAutoSystem(std::function<void(Engine&)> make);

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static Engine* CurrentOrNull();

  const EngineOptions& options() const { return options_; }

  // ---- Frame loop ----
  // One frame of the given real duration. Headless runs pass a fixed frame time.
  void Frame(float realDeltaTime);
  void RunFrames(int count, float frameTime = 1.0f / 60.0f);
  // Runs frames until the game clock has advanced by this many seconds (or stopped).
  void RunSeconds(float gameSeconds, float frameTime = 1.0f / 60.0f);
  // Frames whose real duration passes while game time may stand still.
  void RunRealSeconds(float realSeconds, float frameTime = 1.0f / 60.0f);
  TimeState& time() { return time_; }

  // ---- Objects ----
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  // Removes an object (with its children) or a component at the end of this frame, or
  // after delay seconds of game time.
  void Destroy(Object* object, float delay = 0);
  GameObject* Instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
  // A copy of an object and its children, with every registered field copied and
  // references inside the copied hierarchy pointing at the copies.
  GameObject* Instantiate(GameObject& original, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
  void DontDestroyOnLoad(GameObject& object);
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  // Called by GameObject when a component's live state (active and enabled) may change.
  void RefreshComponent(Component& c);
  // Counts changes of the object tree: a parent set, a sibling moved, a component added or
  // destroyed, an object destroyed. Services that keep their own view of a tree (the UI's
  // widget lists) rebuild it when this number moves.
  uint64_t hierarchyVersion() const { return hierarchyVersion_; }
  void HierarchyChanged() { ++hierarchyVersion_; }
  // The objects that carry a component of any of the types Ts, active or not, in the order
  // of objects(): looked for again only once the object tree changed, so a walk made every
  // frame over a few kinds of object (the window's figures) skips the rest of the city.
  template <class... Ts>
  const std::vector<GameObject*>& ObjectsWith() const {
    ObjectsWithCache& cache = objectsWith_[typeid(std::tuple<Ts...>)];
    if (cache.version != hierarchyVersion_) {
      cache.objects.clear();
      for (const auto& o : objects_)
        if ((o->GetComponent<Ts>() || ...)) cache.objects.push_back(o.get());
      cache.version = hierarchyVersion_;
    }
    return cache.objects;
  }
  // While a file is being built its objects get no callbacks; Wake then wakes a built
  // hierarchy in order (Awake and OnEnable), and Discard drops one without callbacks.
  void BeginBuild() { ++building_; }
  void EndBuild() { --building_; }
  bool building() const { return building_ > 0; }
  void Wake(GameObject& root);
  void Discard(GameObject& root);

  // ---- Scenes ----
  const std::vector<SceneEntry>& buildList() const { return buildList_; }
  bool ReadBuildList(const std::string& assetPath, std::string& error);
  // The scene entry for a name, a build index or a scene file path; null when unknown.
  const SceneEntry* FindScene(const std::string& nameIndexOrFile) const;
  const SceneEntry& activeScene() const { return activeScene_; }
  // Switches at the end of the frame. Unknown scenes are logged and ignored.
  void LoadScene(const std::string& nameOrFile);
  void LoadScene(int buildIndex);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& nameOrFile);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  // Loads now, replacing the current scene; false with a one-line message on bad content.
  bool LoadSceneNow(const SceneEntry& scene, std::string& error);

  // ---- Services ----
  template <class T>
  T& System() {
    if (T* s = FindSystem<T>()) return *s;
    auto owned = std::make_unique<T>(*this);
    T* raw = owned.get();
    AddSystem(typeid(T), std::move(owned));
    return *raw;
  }
  template <class T>
  T* FindSystem() const {
    for (auto& [type, s] : systems_)
      if (type == typeid(T)) return static_cast<T*>(s.get());
    return nullptr;
  }

  PrefsStore& prefs();

  // The application was sent to the background (true) or came back (false).
  void SendApplicationPause(bool paused);
  void Quit() { quitRequested_ = true; }
  // A system that cannot start says why here; the runner reports it and exits with the code:
  // 2 for a bad command line (an unreadable input script), 3 for broken content.
  void SetStartupError(std::string error, int exitCode = 2) {
    if (!startupError_.empty()) return;
    startupError_ = std::move(error);
    startupExitCode_ = exitCode;
  }
  const std::string& startupError() const { return startupError_; }
  int startupExitCode() const { return startupExitCode_; }
  bool quitRequested() const { return quitRequested_; }

  // ---- Used by the frame loop's parts ----
  void StartSequence(Component& owner, Sequence::Handle h, SequenceId id);
  uint64_t NextSequenceId() { return ++lastSequenceId_; }
  void StopSequences(Component* owner, uint64_t id);  // id 0: all of the owner's
  void ScheduleCall(Component& owner, std::array<unsigned char, 16> key, std::function<void()> call, float delay,
                    float period);
  void CancelCalls(Component& owner, const std::array<unsigned char, 16>* key);
  bool HasCalls(const Component& owner, const std::array<unsigned char, 16>* key) const;
  GameObject* Adopt(std::unique_ptr<GameObject> object);
  // Runs a callback of game code, logging instead of crashing on a null reference.
  template <class F>
  void Guard(const Component& c, const char* callback, F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      ReportCallbackError(c, callback, e);
    }
  }

 private:
  struct Scheduled;
  struct RunningSequence;
  enum List { kUpdateList, kFixedList, kLateList, kGuiList, kListCount };

  void AddSystem(std::type_index type, std::unique_ptr<EngineSystem> system);
  void RunStarts();
  template <class Call>
  void RunList(List list, Call call, const char* name);
  void RunScheduled();
  void ResumeSequences();
  bool ResumeOne(RunningSequence& s);
  void EndOfFrame();
  void ProcessDestroyQueue();
  void DestroyNow(GameObject& object);
  void DestroyComponentNow(Component& c);
  void UnloadScene();
  void CompactLists();
  void ReportCallbackError(const Component& c, const char* callback, const std::exception& e);
  void Enlist(Component& c);
  void Delist(Component& c);

  EngineOptions options_;
  Engine* previous_ = nullptr;
  TimeState time_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  uint64_t nextOrder_ = 0;
  std::vector<Component*> lists_[kListCount];
  bool listsDirty_ = false;
  std::vector<Ref<Component>> pendingStarts_;
  std::vector<std::pair<std::type_index, std::unique_ptr<EngineSystem>>> systems_;
  std::vector<EngineSystem*> orderedSystems_;
  std::vector<std::unique_ptr<Scheduled>> scheduled_;
  std::vector<std::unique_ptr<RunningSequence>> sequences_;
  uint64_t lastSequenceId_ = 0;
  struct PendingDestroy {
    std::shared_ptr<LifeToken> life;
    double due;
  };
  std::vector<PendingDestroy> destroyQueue_;
  uint64_t hierarchyVersion_ = 0;
  struct ObjectsWithCache {
    uint64_t version = ~uint64_t{0};
    std::vector<GameObject*> objects;
  };
  mutable std::unordered_map<std::type_index, ObjectsWithCache> objectsWith_;
  std::vector<GameObject*> destroyedIn_;  // objects that lost a component (or themselves) since the last clean-up
  std::vector<SceneEntry> buildList_;
  SceneEntry activeScene_;
  struct PendingScene {
    SceneEntry scene;
    std::shared_ptr<AsyncOperation> op;
  };
  std::unique_ptr<PendingScene> pendingScene_;
  std::unique_ptr<PrefsStore> prefs_;
  bool quitRequested_ = false;
  int building_ = 0;
  std::string startupError_;
  int startupExitCode_ = 0;
};

template <class T>
struct AutoSystem {
  AutoSystem() {
    RegisterAutoSystem([](Engine& e) { e.System<T>(); });
  }
};

// ---- Static facades for game code ----

void Destroy(Object* object, float delay = 0);
template <class T>
void Destroy(const Ref<T>& object, float delay = 0) {
  Destroy(static_cast<Object*>(object.Get()), delay);
}
GameObject* Instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
GameObject* Instantiate(GameObject& original, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
GameObject* Instantiate(GameObject& original, Transform* parent = nullptr);
void DontDestroyOnLoad(GameObject& object);

class SceneManager {
 public:
  static void LoadScene(const std::string& name);
  static void LoadScene(int buildIndex);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  static const SceneEntry& GetActiveScene();
};

class Application {
 public:
  static void Quit();
  static bool isHeadless();
  static std::filesystem::path persistentDataPath();
};

}  // namespace cc
