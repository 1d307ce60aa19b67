#include "engine/render/render_system.h"

#include <algorithm>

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

void RenderSystem::SetScreenSize(int width, int height) {
  screenWidth_ = std::max(width, 1);
  screenHeight_ = std::max(height, 1);
}

void RenderSystem::Add(Camera& c) { AddOnce(cameras_, c); }
void RenderSystem::Remove(Camera& c) { RemoveKeepingOrder(cameras_, c); }
void RenderSystem::Add(Light& l) { AddOnce(lights_, l); }
void RenderSystem::Remove(Light& l) { RemoveKeepingOrder(lights_, l); }
void RenderSystem::Add(Renderer& r) { AddSlotted(renderers_, r); }
void RenderSystem::Remove(Renderer& r) {
  RemoveSlotted(renderers_, r);
  r.visible_ = false;
}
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
  f.particles.clear();

  std::vector<const Camera*> byDepth(cameras_.begin(), cameras_.end());
  std::stable_sort(byDepth.begin(), byDepth.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  std::vector<Frustum> frustums;
  frustums.reserve(byDepth.size());
  for (const Camera* c : byDepth) {
    CameraView v;
    v.camera = c;
    v.view = c->worldToCameraMatrix();
    v.projection = c->projectionMatrix();
    v.pixelRect = c->pixelRect();
    v.clearColor = c->backgroundColor;
    v.cullingMask = c->cullingMask;
    v.targetDisplay = c->targetDisplay;
    v.depth = c->depth;
    f.cameras.push_back(v);
    frustums.push_back(c->frustum());
  }

  for (const Light* l : lights_) {
    const Transform& t = l->transform();
    f.lights.push_back({l->type, t.position(), t.forward(), l->color, l->intensity, l->range, l->spotAngle});
  }

  f.shapes.reserve(renderers_.size());
  for (Renderer* r : renderers_) {
    const Bounds b = r->bounds();
    const int layer = r->gameObject().layer;
    std::uint32_t seenBy = 0;
    bool seen = false;
    for (size_t i = 0; i < byDepth.size(); ++i)
      if (byDepth[i]->cullingMask.Contains(layer) && frustums[i].Intersects(b)) {
        seen = true;
        if (i < 32) seenBy |= 1u << i;
      }
    r->visible_ = seen;
    if (auto* mesh = dynamic_cast<MeshRenderer*>(r))
      f.shapes.push_back(
          {mesh->shape, mesh->shapeToWorldMatrix(), mesh->size, mesh->color, mesh->texture, layer, seenBy});
  }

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
