#pragma once
// Position, rotation and scale of a game object, local to its parent, and the hierarchy.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/mathf.h"

namespace cc {

class TransformWatch;

class Transform final : public Component {
 public:
  // World pose.
  Vector3 position() const;
  void SetPosition(Vector3 p);
  Quaternion rotation() const;
  void SetRotation(Quaternion q);
  Vector3 eulerAngles() const { return mathf::EulerAngles(rotation()); }
  void SetEulerAngles(Vector3 e) { SetRotation(mathf::Euler(e)); }
  Vector3 lossyScale() const;

  // Pose relative to the parent.
  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p);
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q);
  Vector3 localEulerAngles() const { return mathf::EulerAngles(localRotation_); }
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(mathf::Euler(e)); }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s);
  void SetPositionAndRotation(Vector3 p, Quaternion q);

  Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
  Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
  Vector3 up() const { return rotation() * Vector3(0, 1, 0); }
  void SetForward(Vector3 f) { SetRotation(mathf::LookRotation(f)); }

  Matrix4 localToWorldMatrix() const;
  Matrix4 worldToLocalMatrix() const;
  Vector3 TransformPoint(Vector3 p) const;
  Vector3 InverseTransformPoint(Vector3 p) const;
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const { return glm::inverse(rotation()) * d; }
  Vector3 TransformVector(Vector3 v) const;
  Vector3 InverseTransformVector(Vector3 v) const;

  void Translate(Vector3 delta, bool worldSpace = false);
  void Rotate(Vector3 eulers, bool worldSpace = false);
  void RotateAround(Vector3 point, Vector3 axis, float degrees);
  void LookAt(Vector3 worldPoint, Vector3 up = {0, 1, 0});
  void LookAt(const Transform& target, Vector3 up = {0, 1, 0}) { LookAt(target.position(), up); }

  // Hierarchy. SetParent keeps the world pose unless worldPositionStays is false.
  Transform* parent() const { return parent_; }
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  // A descendant by a path of child names, "Body/Head"; null when absent.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;
  int GetSiblingIndex() const;
  void SetAsLastSibling();
  // Names from the root down, "Canvas/PausePanel/Resume".
  std::string Path() const;

  // Shows or hides the whole object. Scene files bind it as the object's own "SetActive"
  // (a binding target "#id" without a component), so a button can open or close a panel.
  void SetObjectActive(bool active);

  // Bumped on every change of this transform's pose or any ancestor's, so a system can tell
  // whether it must re-read a pose (the physics sync, for one).
  uint64_t version() const;
  // Puts it on the lists of the watches that watch it (see TransformWatch) without moving it:
  // something else they keep a copy of changed, its layer or a collider's size, say.
  void Touched();

  ~Transform() override;

 private:
  friend class GameObject;
  friend class Engine;
  friend class TransformWatch;
  void Changed();

  Vector3 localPosition_{0};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  uint64_t version_ = 0;
  uint32_t watchedBy_ = 0;  // bit i: the watch in slot i wants to hear when it moves
  uint32_t reported_ = 0;   // of those, the watches that have it on their list already
};

// For a service that keeps its own copy of where many objects are (the physics world's
// static shapes, say) and would rather be told when one of them moves than ask each of them
// every frame. A watched transform goes on the list, once, when its pose, its parent or the
// pose of any object above it changes, or when it is Touched(); the cost sits with the change.
// A destroyed transform leaves the list and the watch by itself. Up to 32 watches live at a time.
class TransformWatch {
 public:
  TransformWatch();
  ~TransformWatch();
  TransformWatch(const TransformWatch&) = delete;
  TransformWatch& operator=(const TransformWatch&) = delete;

  void Watch(Transform& t);
  void Unwatch(Transform& t);
  bool Watches(const Transform& t) const { return (t.watchedBy_ & bit_) != 0; }
  // The watched transforms that moved since the last call, each once, in the order they
  // first moved; the list starts again empty.
  std::vector<Transform*> TakeMoved();

 private:
  friend class Transform;
  void Report(Transform& t);
  void Forget(Transform& t);

  uint32_t bit_ = 0;
  int slot_ = -1;
  std::unordered_set<Transform*> watched_;
  std::vector<Transform*> moved_;
};

}  // namespace cc
