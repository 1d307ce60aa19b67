#include "engine/render/render_system.h"

#include "engine/core/prefs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cc {
namespace {

AutoSystem<RenderSystem> autoSystem;

template <class T>
void AddOnce(std::vector<T*>& list, T& item) {
  if (std::find(list.begin(), list.end(), &item) == list.end()) list.push_back(&item);
}
template <class T>
void RemoveKeepingOrder(std::vector<T*>& list, T& item) {
  list.erase(std::remove(list.begin(), list.end(), &item), list.end());
}
}  // namespace

// Renderers and particle systems can number in the thousands (a whole city comes and goes
// with a scene), so they leave their list by swapping with the last one.
template <class T>
void RenderSystem::AddSlotted(std::vector<T*>& list, T& item) {
  if (item.slot_ >= 0) return;
  item.slot_ = static_cast<int>(list.size());
  list.push_back(&item);
}
template <class T>
void RenderSystem::RemoveSlotted(std::vector<T*>& list, T& item) {
  if (item.slot_ < 0) return;
  T* last = list.back();
  list[item.slot_] = last;
  last->slot_ = item.slot_;
  list.pop_back();
  item.slot_ = -1;
}

RenderSystem* RenderSystem::Current() {
  Engine* e = Engine::CurrentOrNull();
  return e ? &e->System<RenderSystem>() : nullptr;
}

RenderSystem::RenderSystem(Engine& engine) : EngineSystem(engine) {
  PrefsStore& prefs = engine.prefs();
  // Sizes outside what a desktop offers are a damaged or foreign store: keep the default.
  const int width = prefs.GetInt("Settings.Window.Width", 0);
  const int height = prefs.GetInt("Settings.Window.Height", 0);
  if (width >= 640 && width <= 7680 && height >= 480 && height <= 4320) {
    display_.width = width;
    display_.height = height;
    storedDisplay_ = true;
  }
  display_.fullscreen = prefs.GetInt("Settings.Window.Fullscreen", 0) != 0;
  display_.vsync = prefs.GetInt("Settings.Window.VSync", 1) != 0;
}

void RenderSystem::StoreDisplayMode() {
  PrefsStore& prefs = engine_.prefs();
  prefs.SetInt("Settings.Window.Width", display_.width);
  prefs.SetInt("Settings.Window.Height", display_.height);
  prefs.SetInt("Settings.Window.Fullscreen", display_.fullscreen ? 1 : 0);
  prefs.SetInt("Settings.Window.VSync", display_.vsync ? 1 : 0);
}

void RenderSystem::SetDisplayMode(const DisplayMode& mode) {
  display_ = mode;
  ++displayRevision_;
  StoreDisplayMode();
}

void RenderSystem::NoteDisplayMode(const DisplayMode& mode) {
  if (mode == display_) return;
  display_ = mode;
  StoreDisplayMode();
}

void RenderSystem::SetScreenSize(int width, int height) {
  screenWidth_ = std::max(width, 1);
  screenHeight_ = std::max(height, 1);
}

void RenderSystem::Add(Camera& c) { AddOnce(cameras_, c); }
void RenderSystem::Remove(Camera& c) { RemoveKeepingOrder(cameras_, c); }
void RenderSystem::Add(Light& l) { AddOnce(lights_, l); }
void RenderSystem::Remove(Light& l) { RemoveKeepingOrder(lights_, l); }
void RenderSystem::Add(Renderer& r) {
  if (r.slot_ < 0) r.enabledAtPhase_ = r.stillSince_ = phases_;
  AddSlotted(renderers_, r);
  if (watchingMoves_) rendererMoves_.Watch(r.transform());
}
void RenderSystem::Remove(Renderer& r) {
  if (auto* mesh = dynamic_cast<MeshRenderer*>(&r); mesh && mesh->batch_ >= 0) TakeFromBatch(*mesh);
  RemoveSlotted(renderers_, r);
  r.visible_ = false;
  if (r.watchSlot_ >= 0) {
    Renderer* last = watched_.back();
    watched_[static_cast<size_t>(r.watchSlot_)] = last;
    last->watchSlot_ = r.watchSlot_;
    watched_.pop_back();
    r.watchSlot_ = -1;
  }
}

void RenderSystem::Watch(Renderer& r) {
  if (r.slot_ < 0 || r.watchSlot_ >= 0) return;
  r.watchSlot_ = static_cast<int>(watched_.size());
  watched_.push_back(&r);
  // Nothing is known of a renderer that no render phase has met yet.
  r.visible_ = phases_ > r.enabledAtPhase_ && Seen(r);
}

bool RenderSystem::Seen(const Renderer& r, std::uint32_t* seenBy) const {
  const Bounds b = r.bounds();
  const int layer = r.gameObject().layer;
  bool seen = false;
  for (size_t i = 0; i < views_.size(); ++i) {
    if (!views_[i].cullingMask.Contains(layer) || !views_[i].frustum.Intersects(b)) continue;
    seen = true;
    if (!seenBy) return true;
    if (i < 32) *seenBy |= 1u << i;
  }
  return seen;
}

const RenderFrame& RenderSystem::Frame() const {
  if (!shapesListed_) ListShapes();
  return frame_;
}

namespace {
// A shape that has kept still this many render phases joins the batch of its place; one that
// moves every frame (a car, a door swinging) stays listed one by one.
constexpr std::uint64_t kSettlePhases = 30;
constexpr float kBatchCell = 128.0f;  // metres: the side of the square a batch covers
}  // namespace

// Round shapes pick their detail by distance, and see-through ones are drawn far to near:
// those stay one by one.
bool RenderSystem::Batchable(const MeshRenderer& m) {
  return (m.shape == MeshShape::Box || m.shape == MeshShape::Plane) && m.color.a >= 0.999f;
}

void RenderSystem::AddToBatch(MeshRenderer& m) const {
  const Bounds b = m.bounds();
  const int layer = m.gameObject().layer;
  const auto key = std::make_tuple(static_cast<int>(std::floor(b.center.x / kBatchCell)),
                                   static_cast<int>(std::floor(b.center.z / kBatchCell)), layer);
  auto [at, made] = batchAt_.try_emplace(key, static_cast<int>(batches_.size()));
  if (made) {
    batches_.push_back(std::make_unique<Batch>());
    batches_.back()->id = batches_.size();
    batches_.back()->layer = layer;
  }
  Batch& batch = *batches_[static_cast<size_t>(at->second)];
  m.batch_ = at->second;
  m.batchSlot_ = static_cast<int>(batch.shapes.size());
  batch.shapes.push_back({m.shape, m.shapeToWorldMatrix(), m.size, m.color, m.texture, layer, 0});
  batch.members.push_back(&m);
  batch.centers.push_back(m.center);
  if (batch.shapes.size() == 1)
    batch.bounds = b;
  else if (!batch.boundsStale)
    batch.bounds = Bounds::FromMinMax(glm::min(batch.bounds.min(), b.min()), glm::max(batch.bounds.max(), b.max()));
  batch.revision = ++batchRevisions_;
}

void RenderSystem::TakeFromBatch(MeshRenderer& m) const {
  Batch& batch = *batches_[static_cast<size_t>(m.batch_)];
  const size_t slot = static_cast<size_t>(m.batchSlot_);
  batch.shapes[slot] = std::move(batch.shapes.back());
  batch.members[slot] = batch.members.back();
  batch.centers[slot] = batch.centers.back();
  batch.members[slot]->batchSlot_ = static_cast<int>(slot);
  batch.shapes.pop_back();
  batch.members.pop_back();
  batch.centers.pop_back();
  batch.boundsStale = true;
  batch.revision = ++batchRevisions_;
  m.batch_ = m.batchSlot_ = -1;
}

void RenderSystem::ListShapes() const {
  shapesListed_ = true;
  // A city has a lamp on every street corner: they too wait until someone draws the frame.
  for (const Light* l : lights_) {
    const Transform& t = l->transform();
    frame_.lights.push_back({l->type, t.position(), t.forward(), l->color, l->intensity, l->range, l->spotAngle});
  }
  // What moved, changed parent or layer since the last listing leaves its batch and waits to
  // keep still again. Moves are watched from the first listing on: a headless run, which
  // never lists, pays nothing for them.
  if (!watchingMoves_) {
    watchingMoves_ = true;
    for (Renderer* r : renderers_) rendererMoves_.Watch(r->transform());
  }
  for (Transform* t : rendererMoves_.TakeMoved()) {
    bool drawn = false;
    for (auto& c : t->gameObject().components())
      if (auto* mesh = dynamic_cast<MeshRenderer*>(c.get()); mesh && mesh->slot_ >= 0) {
        drawn = true;
        mesh->stillSince_ = phases_;
        if (mesh->batch_ >= 0) TakeFromBatch(*mesh);
      }
    if (!drawn) rendererMoves_.Unwatch(*t);
  }
  frame_.shapes.reserve(renderers_.size());
  for (Renderer* r : renderers_) {
    auto* mesh = dynamic_cast<MeshRenderer*>(r);
    if (!mesh) continue;
    if (mesh->batch_ >= 0) {
      // Its own settings are plain fields: a batched shape whose look changed leaves too.
      const Batch& batch = *batches_[static_cast<size_t>(mesh->batch_)];
      const ShapeDraw& was = batch.shapes[static_cast<size_t>(mesh->batchSlot_)];
      if (was.shape == mesh->shape && was.size == mesh->size && was.color == mesh->color &&
          was.texture == mesh->texture && batch.centers[static_cast<size_t>(mesh->batchSlot_)] == mesh->center)
        continue;
      TakeFromBatch(*mesh);
      mesh->stillSince_ = phases_;
    }
    if (Batchable(*mesh) && phases_ - mesh->stillSince_ >= kSettlePhases) {
      AddToBatch(*mesh);
      continue;
    }
    std::uint32_t seenBy = 0;
    Seen(*r, &seenBy);
    frame_.shapes.push_back({mesh->shape, mesh->shapeToWorldMatrix(), mesh->size, mesh->color, mesh->texture,
                             r->gameObject().layer, seenBy});
  }
  for (auto& batch : batches_) {
    if (batch->shapes.empty()) continue;
    if (batch->boundsStale) {
      Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
      for (const MeshRenderer* m : batch->members) {
        const Bounds b = m->bounds();
        lo = glm::min(lo, b.min());
        hi = glm::max(hi, b.max());
      }
      batch->bounds = Bounds::FromMinMax(lo, hi);
      batch->boundsStale = false;
    }
    frame_.batches.push_back({batch->id, batch->revision, batch->bounds, batch->layer, &batch->shapes});
  }
}
void RenderSystem::Add(MapPicture& m) { AddOnce(mapPictures_, m); }
void RenderSystem::Remove(MapPicture& m) { RemoveKeepingOrder(mapPictures_, m); }
void RenderSystem::Add(ParticleSystem& p) { AddSlotted(particleSystems_, p); }
void RenderSystem::Remove(ParticleSystem& p) { RemoveSlotted(particleSystems_, p); }

bool RenderSystem::SeenByAnyCamera(const Renderer& r) const {
  if (r.slot_ < 0) return false;
  const Bounds b = r.bounds();
  const int layer = r.gameObject().layer;
  for (const Camera* c : cameras_)
    if (c->Sees(b, layer)) return true;
  return false;
}

void RenderSystem::Render() {
  // Particles first, so the frame shows where they are now.
  const float dt = engine_.time().deltaTime;
  for (size_t i = 0; i < particleSystems_.size(); ++i) {
    ParticleSystem* p = particleSystems_[i];
    engine_.Guard(*p, "ParticleSystem", [&] { p->Simulate(dt); });
  }

  RenderFrame& f = frame_;
  f.screenWidth = screenWidth_;
  f.screenHeight = screenHeight_;
  f.cameras.clear();
  f.lights.clear();
  f.shapes.clear();
  f.batches.clear();
  f.particles.clear();

  ++phases_;
  std::vector<const Camera*> byDepth(cameras_.begin(), cameras_.end());
  std::stable_sort(byDepth.begin(), byDepth.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  views_.clear();
  for (const Camera* c : byDepth) {
    CameraView v;
    v.camera = c;
    v.view = c->worldToCameraMatrix();
    v.projection = c->projectionMatrix();
    v.pixelRect = c->pixelRect();
    v.clearColor = c->backgroundColor;
    v.cullingMask = c->cullingMask;
    v.targetDisplay = c->targetDisplay;
    v.skybox = c->skybox;
    v.fogStart = c->fogStart;
    v.fogEnd = c->fogEnd;
    v.depth = c->depth;
    v.map = c->showsMap;
    f.cameras.push_back(v);
    // A map camera looks at the picture, not at the shapes: it makes none of them visible.
    views_.push_back({c->frustum(), c->showsMap ? LayerMask{0} : c->cullingMask});
  }

  for (Renderer* r : watched_) r->visible_ = Seen(*r);
  shapesListed_ = false;  // listed when the frame is read

  for (const ParticleSystem* p : particleSystems_) {
    const int layer = p->gameObject().layer;
    for (const Particle& q : p->particles()) f.particles.push_back({q.position, q.size, q.color, layer});
  }
}

int Screen::width() {
  RenderSystem* r = RenderSystem::Current();
  return r ? r->screenWidth() : 1280;
}
int Screen::height() {
  RenderSystem* r = RenderSystem::Current();
  return r ? r->screenHeight() : 720;
}
void Screen::SetResolution(int width, int height) {
  if (RenderSystem* r = RenderSystem::Current()) r->SetScreenSize(width, height);
}

}  // namespace cc
