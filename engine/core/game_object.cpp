/*
 * Implements components, game objects and transforms, with a small memory pool for components. A
 * game object owns its components, the transform first among them, while transforms link to each
 * other through raw parent and child pointers. Work that concerns the frame loop, such as
 * sequences, scheduled calls and enable state, is passed to the engine that the object belongs to.
 * Activity flows down the tree through RefreshActive, and pose changes flow down through Changed,
 * which stamps versions and reports to the TransformWatch objects. Those collect moved transforms
 * until TakeMoved empties the list.
 */
#include "engine/core/game_object.h"

#include <algorithm>
#include <atomic>
#include <cxxabi.h>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace cc {

// ---- Component ----

namespace {
// Free lists by 16-byte size class, refilled 64 KiB at a time; slabs live for the run.
constexpr size_t kGrain = 16, kLargest = 1024, kSlab = 64 * 1024;
// Lives inside the freed block itself, so a free list needs no memory of its own; the smallest
// block of 16 bytes has room for the pointer.
struct FreeNode {
  FreeNode* next;
};
// The arrays are indexed by block size divided by 16. cursor and left describe the unused rest of
// the slab a class is currently cutting from.
struct SizeClassPool {
  FreeNode* free[kLargest / kGrain + 1] = {};
  char* cursor[kLargest / kGrain + 1] = {};
  size_t left[kLargest / kGrain + 1] = {};
};
// Built on first use, so it is ready even for a component made during static initialisation.
// Nothing here locks, so components must not be created or deleted on two threads at once.
SizeClassPool& Pool() {
  static SizeClassPool pool;
  return pool;
}
}  // namespace

void* Component::operator new(size_t size) {
  if (size > kLargest) return ::operator new(size);
  // Rounds up to whole grains: 40 bytes gives (40 + 15) / 16 = 3, a block of 48 bytes.
  size_t cls = (size + kGrain - 1) / kGrain;
  size_t bytes = cls * kGrain;
  SizeClassPool& pool = Pool();
  if (FreeNode* n = pool.free[cls]) {
    pool.free[cls] = n->next;
    return n;
  }
  // The tail of the old slab is given up when it cannot hold one more block. For 48-byte blocks a
  // slab yields 1365 of them and leaves 16 bytes over.
  if (pool.left[cls] < bytes) {
    pool.cursor[cls] = static_cast<char*>(::operator new(kSlab));
    pool.left[cls] = kSlab;
  }
  void* p = pool.cursor[cls];
  pool.cursor[cls] += bytes;
  pool.left[cls] -= bytes;
  return p;
}

// The size must equal the one given to operator new, because it alone decides between the heap and
// a free list, and which list. Pooled blocks go back to their class and not to the system.
void Component::operator delete(void* p, size_t size) noexcept {
  if (!p) return;
  if (size > kLargest) {
    ::operator delete(p);
    return;
  }
  size_t cls = (size + kGrain - 1) / kGrain;
  auto* n = static_cast<FreeNode*>(p);
  n->next = Pool().free[cls];
  Pool().free[cls] = n;
}

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }
bool Component::CompareTag(std::string_view tag) const { return gameObject_->tag == tag; }
const std::string& Component::TypeName() const { return type_->name; }
bool Component::Implements(CallbackBit bit) const { return (type_->callbacks & bit) != 0; }

// Reads a recorded flag instead of combining enabled_ with the object's active state, so the
// answer changes when that flag does, not at the moment either input changes.
bool Component::isActiveAndEnabled() const { return enabledCalled_; }

SequenceId Component::StartSequence(Sequence sequence) {
  Sequence::Handle h = sequence.Release();
  if (!h) return {};
  if (!gameObject_->activeInHierarchy() || destroying_) {
    Log("Sequence couldn't be started because the game object '" + gameObject_->name + "' is inactive!");
    // Release made this function the handle's owner, so a sequence that is refused has to be
    // destroyed here or its frame would leak.
    h.destroy();
    return {};
  }
  Engine& engine = gameObject_->engine();
  // Ids count up from 1, which leaves 0 free to mean "all" in StopSequences.
  SequenceId id{engine.NextSequenceId()};
  engine.StartSequence(*this, h, id);
  return id;
}

void Component::StopSequence(SequenceId id) {
  // Without this test an empty id would reach StopSequences as 0 and stop every sequence of the
  // component.
  if (id) gameObject_->engine().StopSequences(this, id.value);
}
void Component::StopAllSequences() { gameObject_->engine().StopSequences(this, 0); }

void Component::ScheduleCall(MethodKey key, std::function<void()> call, float delay, float period) {
  gameObject_->engine().ScheduleCall(*this, key, std::move(call), delay, period);
}
void Component::CancelCalls(const MethodKey* key) { gameObject_->engine().CancelCalls(*this, key); }
bool Component::HasCalls(const MethodKey* key) const { return gameObject_->engine().HasCalls(*this, key); }
void Component::CancelInvoke() { CancelCalls(nullptr); }
bool Component::IsInvoking() const { return HasCalls(nullptr); }

void Behaviour::SetEnabled(bool on) {
  if (enabled_ == on) return;
  // The flag is stored before the refresh so that the engine, and callbacks it may run, see the
  // new value.
  enabled_ = on;
  gameObject().engine().RefreshComponent(*this);
}

// ---- GameObject ----

GameObject::GameObject(Engine& engine, std::string objectName)
    : name(std::move(objectName)), layer(this), engine_(&engine) {
  // The transform is added directly and not through Attach, so it causes no refresh or hierarchy
  // change. components_ owns it; transform_ is a plain pointer to the same object.
  auto t = std::make_unique<Transform>();
  transform_ = t.get();
  t->gameObject_ = this;
  t->type_ = &TypeOf<Transform>();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

Component* GameObject::Attach(std::unique_ptr<Component> c, const ComponentType& type) {
  Component* raw = c.get();
  // Owner and type must be set before RefreshComponent, since code run from there may use both.
  raw->gameObject_ = this;
  raw->type_ = &type;
  components_.push_back(std::move(c));
  engine_->HierarchyChanged();
  engine_->RefreshComponent(*raw);
  return raw;
}

// Returns null for a type that has no factory.
Component* GameObject::AddComponent(const ComponentType& type) {
  if (!type.create) return nullptr;
  return Attach(type.create(), type);
}

Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
  for (auto& c : components_)
    if (!c->destroying_ && c->TypeName() == typeName) return c.get();
  return nullptr;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Transform* parent = transform_->parent();
  // Under an inactive parent only activeSelf_ changes: RefreshActive finds the effective state
  // still false and stops, and the stored choice takes effect once the parent becomes active.
  RefreshActive(parent ? parent->gameObject().activeInHierarchy() : true);
}

void GameObject::RefreshActive(bool parentActive) {
  bool now = activeSelf_ && parentActive && !destroying_;
  // Children depend on this object only through its effective state, so an unchanged state ends
  // the walk for the whole subtree.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Callbacks may change the lists under us: walk copies.
  std::vector<Component*> comps;
  for (auto& c : components_) comps.push_back(c.get());
  for (Component* c : comps) {
    // Sequences end with the object's activity, before the component itself is refreshed.
    if (!now) engine_->StopSequences(c, 0);
    engine_->RefreshComponent(*c);
  }
  std::vector<Transform*> kids = transform_->children();
  // Passes the member and not `now`, because a callback in the loop above may have switched this
  // object again.
  for (Transform* child : kids) child->gameObject().RefreshActive(activeInHierarchy_);
}

static bool MatchesPath(const GameObject& o, std::string_view path) {
  // "a/b/c" names the object c whose parent is b whose parent is a.
  const Transform* t = &o.transform();
  // Compares from the last part upwards and stops when the path runs out, so "b/c" also matches an
  // object at a/b/c. An empty path matches any object.
  while (!path.empty()) {
    size_t slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!t || t->gameObject().name != last) return false;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    t = t->parent();
  }
  return true;
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
  for (auto& o : Engine::Current().objects())
    if (o->activeInHierarchy_ && !o->destroying_ && MatchesPath(*o, nameOrPath)) return o.get();
  return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view t) {
  for (auto& o : Engine::Current().objects())
    if (o->activeInHierarchy_ && !o->destroying_ && o->tag == t) return o.get();
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view t) {
  std::vector<GameObject*> out;
  for (auto& o : Engine::Current().objects())
    if (o->activeInHierarchy_ && !o->destroying_ && o->tag == t) out.push_back(o.get());
  return out;
}

// ---- Transform ----

static Matrix4 Trs(Vector3 p, Quaternion q, Vector3 s) {
  // Scaling the columns of the rotation gives translation * rotation * scale, so a point is scaled
  // first, then turned, then moved.
  Matrix4 m = glm::mat4_cast(q);
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = Vector4(p, 1);
  return m;
}

// Nothing is cached: each call multiplies up the whole parent chain, so the cost grows with depth.
Matrix4 Transform::localToWorldMatrix() const {
  Matrix4 local = Trs(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}
Matrix4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }
void Transform::SetPosition(Vector3 p) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}
Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }
void Transform::SetRotation(Quaternion q) {
  // Solves parent * local = q for local; normalizing keeps rounding errors from building up.
  SetLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q));
}
// Multiplies the scales axis by axis and ignores rotations, so it is only approximate below a
// rotated parent with uneven scale.
Vector3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::SetLocalPosition(Vector3 p) {
  localPosition_ = p;
  Changed();
}
void Transform::SetLocalRotation(Quaternion q) {
  localRotation_ = glm::normalize(q);
  Changed();
}
void Transform::SetLocalScale(Vector3 s) {
  localScale_ = s;
  Changed();
}
void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  SetPosition(p);
  SetRotation(q);
}

// The fourth component is 1 for points, which applies the translation, and 0 in the vector
// versions below, which drops it.
Vector3 Transform::TransformPoint(Vector3 p) const { return Vector3(localToWorldMatrix() * Vector4(p, 1)); }
Vector3 Transform::InverseTransformPoint(Vector3 p) const { return Vector3(worldToLocalMatrix() * Vector4(p, 1)); }
Vector3 Transform::TransformVector(Vector3 v) const { return Vector3(localToWorldMatrix() * Vector4(v, 0)); }
Vector3 Transform::InverseTransformVector(Vector3 v) const { return Vector3(worldToLocalMatrix() * Vector4(v, 0)); }

void Transform::Translate(Vector3 delta, bool worldSpace) {
  SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}
void Transform::Rotate(Vector3 eulers, bool worldSpace) {
  Quaternion r = mathf::Euler(eulers);
  // Multiplying on the left turns about the world axes, on the right about the object's own axes.
  if (worldSpace)
    SetRotation(r * rotation());
  else
    SetLocalRotation(localRotation_ * r);
}
void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
  Quaternion r = mathf::AngleAxis(degrees, axis);
  // Turns the offset from the point. With point (5,0,0), position (7,0,0) and 180 degrees about y,
  // the offset (2,0,0) becomes (-2,0,0) and the object lands at (3,0,0).
  SetPosition(point + r * (position() - point));
  SetRotation(r * rotation());
}
void Transform::LookAt(Vector3 worldPoint, Vector3 upAxis) {
  Vector3 d = worldPoint - position();
  // A target closer than about 1e-6 units gives no usable direction, so the rotation stays as it
  // is.
  if (glm::dot(d, d) > 1e-12f) SetRotation(mathf::LookRotation(d, upAxis));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // A cycle would make the recursive walks over parents and children endless, so the new parent's
  // ancestors are checked before anything is changed.
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) {
      Log("Cannot parent " + gameObject().name + " under its own child " + parent->gameObject().name);
      return;
    }
  // The world pose has to be read while the old parent is still linked.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  gameObject().engine().HierarchyChanged();
  if (worldPositionStays) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPos) : worldPos;
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * worldRot) : worldRot;
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1);
    // A world scale of 3 under a parent scale of 2 gives a local 1.5. A parent axis of zero gives
    // 0 instead of a division by zero.
    localScale_ = Vector3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                          ps.z != 0 ? worldScale.z / ps.z : 0);
  }
  Changed();
  // Comes last because it can run callbacks, which should find the links and the pose already
  // settled.
  gameObject().RefreshActive(parent_ ? parent_->gameObject().activeInHierarchy() : true);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform* Transform::GetChild(int index) const {
  return index >= 0 && index < childCount() ? children_[static_cast<size_t>(index)] : nullptr;
}

// Matches one level of children per part and takes the first child of that name without going
// back: if two children are called "a", "a/b" looks only in the first. An empty path returns this
// transform, and inactive objects are found too.
Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    const Transform* next = nullptr;
    for (Transform* c : t->children_)
      if (c->gameObject().name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    t = next;
  }
  return const_cast<Transform*>(t);
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetAsLastSibling() {
  if (!parent_) return;
  std::erase(parent_->children_, this);
  parent_->children_.push_back(this);
  // Sibling order does not affect any pose, so only the hierarchy version moves and Changed is not
  // called.
  gameObject().engine().HierarchyChanged();
}

std::string Transform::Path() const {
  std::string p = gameObject().name;
  for (const Transform* t = parent_; t; t = t->parent_) p = t->gameObject().name + "/" + p;
  return p;
}

namespace {
// One counter for all transforms, so a larger version means a later change, even between different
// objects.
uint64_t gTransformClock = 0;
// The live watches by slot; a transform's watchedBy_ bits index this.
TransformWatch* gWatches[32] = {};
}  // namespace

// A change moves everything below as well, so the whole subtree takes the new stamp at once:
// reading a version is then a single load, however deep the object sits and however often it
// is asked. The watches hear of every watched transform in the subtree on the same walk.
void Transform::Changed() {
  const uint64_t stamp = ++gTransformClock;
  // A named functor can call itself for the children, which a plain lambda cannot do directly.
  struct {
    void operator()(Transform& t, uint64_t v) const {
      t.version_ = v;
      // Keeps only watches that have not yet heard of this transform. With watchedBy_ 0b101 and
      // reported_ 0b001, only bit 2 is left and slot 2 is told.
      if (uint32_t news = t.watchedBy_ & ~t.reported_) {
        for (int slot = 0; news; ++slot, news >>= 1)
          if (news & 1u) gWatches[slot]->Report(t);
      }
      for (Transform* child : t.children_) (*this)(*child, v);
    }
  } stampTree;
  stampTree(*this, stamp);
}
uint64_t Transform::version() const { return version_; }

// Reports this transform alone, without a new version stamp and without its children; used for
// changes other than pose, such as the layer.
void Transform::Touched() {
  for (uint32_t news = watchedBy_ & ~reported_, slot = 0; news; ++slot, news >>= 1)
    if (news & 1u) gWatches[slot]->Report(*this);
}

ObjectLayer& ObjectLayer::operator=(int layer) {
  if (layer == value_) return *this;
  value_ = layer;
  if (owner_) owner_->transform().Touched();
  return *this;
}

Transform::~Transform() {
  // Forget clears the watch's bit in watchedBy_, which is what ends this loop. It also keeps the
  // watches from holding a pointer to a dead transform.
  for (int slot = 0; watchedBy_; ++slot)
    if (watchedBy_ & (1u << slot)) gWatches[slot]->Forget(*this);
}

// ---- watches ----

TransformWatch::TransformWatch() {
  // Takes the lowest free slot; the limit of 32 follows from the bits of watchedBy_.
  for (int slot = 0; slot < 32; ++slot)
    if (!gWatches[slot]) {
      gWatches[slot] = this;
      slot_ = slot;
      bit_ = 1u << slot;
      return;
    }
  throw std::runtime_error("more than 32 transform watches at once");
}

TransformWatch::~TransformWatch() {
  // The bits must be cleared before the slot is freed, or a later watch in the same slot would
  // seem to be watching these transforms already.
  for (Transform* t : watched_) {
    t->watchedBy_ &= ~bit_;
    t->reported_ &= ~bit_;
  }
  gWatches[slot_] = nullptr;
}

// Watching does not itself report the transform; it shows up in TakeMoved only after its next
// change.
void TransformWatch::Watch(Transform& t) {
  if (t.watchedBy_ & bit_) return;
  t.watchedBy_ |= bit_;
  watched_.insert(&t);
}

void TransformWatch::Unwatch(Transform& t) {
  if (!(t.watchedBy_ & bit_)) return;
  Forget(t);
}

// Callers test the reported_ bit first; that test is what keeps a transform from being listed
// twice.
void TransformWatch::Report(Transform& t) {
  t.reported_ |= bit_;
  moved_.push_back(&t);
}

void TransformWatch::Forget(Transform& t) {
  if (t.reported_ & bit_) std::erase(moved_, &t);
  t.watchedBy_ &= ~bit_;
  t.reported_ &= ~bit_;
  watched_.erase(&t);
}

// Clearing the bits lets these transforms be reported again. The returned pointers are no longer
// covered by Forget, so use them before any of the transforms can be destroyed.
std::vector<Transform*> TransformWatch::TakeMoved() {
  std::vector<Transform*> moved;
  moved.swap(moved_);
  for (Transform* t : moved) t->reported_ &= ~bit_;
  return moved;
}

// ---- type names ----

int detail::NextCastSlot() {
  static std::atomic<int> next{0};
  return next++;
}

std::string detail::CppTypeName(const std::type_info& info) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
  // Falls back to the raw name if demangling fails. The buffer comes from malloc, hence the free,
  // which accepts null.
  std::string n = status == 0 && demangled ? demangled : info.name();
  std::free(demangled);
  // Only a leading namespace is cut: "cc::Transform" becomes "Transform", while a "cc::" inside
  // template arguments stays.
  if (n.rfind("cc::", 0) == 0) n = n.substr(4);
  return n;
}

void Transform::SetObjectActive(bool active) { gameObject().SetActive(active); }

// The object's own bindable methods live on its transform (a binding "#id" without a type).
static const auto transformRegistration =
    Register<Transform>("Transform").Method("SetActive", &Transform::SetObjectActive);

}  // namespace cc
