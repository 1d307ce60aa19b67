#include "tools/citygen/city_scene.h"

#include <cmath>

#include "engine/core/json_style.h"

namespace cc::city {
namespace {

using J = nlohmann::ordered_json;

constexpr double kKerb = 0.15;  // sidewalks stand this high above the road

double R(double v) {
  double r = std::round(v * 100) / 100;
  return r == 0 ? 0 : r;  // no "-0"
}
J V(double x, double y, double z) { return J::array({R(x), R(y), R(z)}); }
J C(double r, double g, double b) { return J::array({R(r), R(g), R(b)}); }

J Object(const std::string& name) {
  J o;
  o["name"] = name;
  return o;
}
J Mesh(const J& size, const J& color, const char* shape = "Box") {
  return J{{"type", "MeshRenderer"}, {"shape", shape}, {"size", size}, {"color", color}};
}
J BoxCollider(const J& size) { return J{{"type", "BoxCollider"}, {"size", size}}; }
J NavSource(const J& size, bool walkable) {
  J s{{"type", "NavMeshSource"}, {"size", size}};
  if (walkable) s["area"] = 1;
  else s["walkable"] = false;
  return s;
}

const double kPalette[8][3] = {{0.82, 0.78, 0.7},  {0.7, 0.55, 0.45}, {0.62, 0.66, 0.7},  {0.85, 0.82, 0.72},
                               {0.55, 0.58, 0.62}, {0.78, 0.65, 0.5}, {0.66, 0.7, 0.62},  {0.9, 0.86, 0.8}};

J Facade(double w, double h, double d, const Building& b, double tint) {
  const double* c = kPalette[b.palette];
  J m = Mesh(V(w, h, d), C(c[0] * tint, c[1] * tint, c[2] * tint));
  const int floors = std::max(1, static_cast<int>(std::lround(h / 3.5)));
  const int bays = std::clamp(static_cast<int>(std::lround(std::max(w, d) / 4.5)), 2, 12);
  m["texture"] = "gen:facade:floors=" + std::to_string(floors) + ",bays=" + std::to_string(bays);
  return m;
}

// A box of the building's body, with its collider, its walkable-surface cut-out and a roof.
J Body(const std::string& name, double w, double h, double d, double y, const Building& b, double tint) {
  J o = Object(name);
  o["position"] = V(0, y + h / 2, 0);
  o["components"] = J::array({BoxCollider(V(w, h, d)), Facade(w, h, d, b, tint), NavSource(V(w, h, d), false)});
  J roof = Object("Roof");
  roof["position"] = V(0, h / 2 + 0.15, 0);
  roof["components"] = J::array({Mesh(V(w + 0.4, 0.3, d + 0.4), C(0.35, 0.35, 0.37))});
  o["children"] = J::array({roof});
  return o;
}

J Part(const std::string& name, J position, J size, J color, bool solid = true) {
  J o = Object(name);
  o["position"] = std::move(position);
  J comps = J::array();
  if (solid) comps.push_back(BoxCollider(size));
  comps.push_back(Mesh(size, color));
  o["components"] = comps;
  return o;
}

J BuildingObject(const Building& b) {
  const P2 m = b.foot.Middle();
  const double w = b.foot.Width(), d = b.foot.Depth(), h = b.height;
  J o = Object(b.name);
  if (!b.id.empty()) o["id"] = b.id;
  o["layer"] = b.surface;
  o["position"] = V(m.x, kKerb, m.z);
  J children = J::array();
  switch (b.look) {
    case BuildingLook::Tower: {
      // Stepped: each tier narrower than the one below.
      double y = 0, tw = w, td = d;
      const double shares[3] = {b.tiers == 1 ? 1.0 : 0.5, b.tiers == 2 ? 0.5 : 0.3, 0.2};
      for (int t = 0; t < b.tiers; ++t) {
        double th = h * shares[t];
        children.push_back(Body("Tier" + std::to_string(t + 1), tw, th, td, y, b, 1.0 - 0.06 * t));
        y += th;
        tw *= 0.78;
        td *= 0.78;
      }
      break;
    }
    case BuildingLook::Shop: {
      children.push_back(Body("Body", w, h, d, 0, b, 1.0));
      children.push_back(Part("Awning", V(0, 3.2, -d / 2 - 0.9), V(w * 0.9, 0.15, 1.8), C(0.75, 0.2, 0.15), false));
      break;
    }
    case BuildingLook::Civic: {
      children.push_back(Body("Body", w, h, d, 0, b, 1.0));
      for (int i = 0; i < 4; ++i) {
        J col = Object("Column" + std::to_string(i + 1));
        col["position"] = V(-w * 0.3 + i * w * 0.2, 3, -d / 2 - 1.5);
        col["components"] = J::array({J{{"type", "CapsuleCollider"}, {"radius", 0.4}, {"height", 6}},
                                      Mesh(V(0.8, 6, 0.8), C(0.92, 0.9, 0.85), "Cylinder")});
        children.push_back(col);
      }
      children.push_back(Part("Portico", V(0, 6.2, -d / 2 - 1.5), V(w * 0.75, 0.5, 3.4), C(0.9, 0.88, 0.82), false));
      break;
    }
    case BuildingLook::Warehouse: {
      children.push_back(Body("Body", w, h, d, 0, b, 0.9));
      children.push_back(Part("Door", V(0, 2.5, -d / 2 - 0.05), V(std::min(8.0, w * 0.4), 5, 0.2), C(0.3, 0.32, 0.3), false));
      break;
    }
    case BuildingLook::CarPark: {
      // Two open decks on pillars, a ramp from the street to the first.
      const double level = h / 2;
      for (int k = 1; k <= 2; ++k)
        children.push_back(Part("Deck" + std::to_string(k), V(0, level * k, 0), V(w, 0.4, d), C(0.6, 0.6, 0.6)));
      int p = 0;
      for (double px : {-w / 2 + 1, w / 2 - 1})
        for (double pz : {-d / 2 + 1, 0.0, d / 2 - 1})
          children.push_back(Part("Pillar" + std::to_string(++p), V(px, h / 2, pz), V(0.8, h, 0.8), C(0.55, 0.55, 0.55)));
      const double run = 22, angle = std::atan2(level, run) * 180 / 3.14159265358979;
      J ramp = Part("Ramp", V(w / 2 + 3, level / 2, -d / 2 + run / 2), V(5, 0.4, std::hypot(run, level)), C(0.5, 0.5, 0.5));
      ramp["rotation"] = V(-angle, 0, 0);
      ramp["components"].push_back(NavSource(V(5, 0.4, std::hypot(run, level)), true));
      children.push_back(ramp);
      break;
    }
    case BuildingLook::Arena: {
      // Stands round an open pitch.
      const double t = 12;
      children.push_back(Part("StandNorth", V(0, h / 2, d / 2 - t / 2), V(w, h, t), C(0.7, 0.7, 0.75)));
      children.push_back(Part("StandSouth", V(0, h / 2, -d / 2 + t / 2), V(w, h, t), C(0.7, 0.7, 0.75)));
      children.push_back(Part("StandEast", V(w / 2 - t / 2, h / 2, 0), V(t, h, d - 2 * t), C(0.65, 0.65, 0.7)));
      children.push_back(Part("StandWest", V(-w / 2 + t / 2, h / 2, 0), V(t, h, d - 2 * t), C(0.65, 0.65, 0.7)));
      children.push_back(Part("Pitch", V(0, 0.05, 0), V(w - 2 * t, 0.1, d - 2 * t), C(0.25, 0.55, 0.25), false));
      break;
    }
    case BuildingLook::Docks: {
      // A crane over the water and stacks of containers.
      for (double px : {-6.0, 6.0})
        children.push_back(Part(px < 0 ? "CraneLegWest" : "CraneLegEast", V(px, h / 2, 4), V(1, h, 1), C(0.85, 0.6, 0.1)));
      children.push_back(Part("CraneBoom", V(0, h, 10), V(14, 1.2, 26), C(0.85, 0.6, 0.1)));
      const double colours[4][3] = {{0.7, 0.15, 0.1}, {0.1, 0.35, 0.6}, {0.2, 0.5, 0.25}, {0.75, 0.55, 0.15}};
      for (int i = 0; i < 8; ++i)
        children.push_back(Part("Container" + std::to_string(i + 1), V(-w / 2 + 6 + (i % 4) * 7, 1.3 + (i / 4) * 2.6, -4),
                                V(6, 2.6, 2.5), C(colours[i % 4][0], colours[i % 4][1], colours[i % 4][2])));
      break;
    }
    case BuildingLook::Rooftop: {
      // A low block with a ramp up its west side to a roof one can stand on.
      children.push_back(Body("Body", w, h, d, 0, b, 1.0));
      const double angle = std::atan2(h, d) * 180 / 3.14159265358979, len = std::hypot(h, d);
      J ramp = Part("Ramp", V(-w / 2 - 1.6, h / 2, 0), V(3, 0.4, len), C(0.55, 0.5, 0.45));
      ramp["rotation"] = V(-angle, 0, 0);
      ramp["components"].push_back(NavSource(V(3, 0.4, len), true));
      children.push_back(ramp);
      J roof = Object("RoofDeck");
      roof["position"] = V(0, h + 0.31, 0);
      roof["components"] = J::array({NavSource(V(w, 0.3, d), true)});
      children.push_back(roof);
      children.push_back(Part("Parapet", V(w / 2 - 0.2, h + 0.8, 0), V(0.4, 1, d), C(0.6, 0.6, 0.6)));
      break;
    }
    case BuildingLook::Plain:
      children.push_back(Body("Body", w, h, d, 0, b, 1.0));
      break;
  }
  o["children"] = children;
  return o;
}

// An area with a hole cut out of it, as up to four boxes: the whole width south of the hole
// and north of it, and the two pieces beside it. No hole: the area itself.
std::vector<Box2> Around(const Box2& area, const Box2& hole) {
  if (hole.Width() <= 0 || !area.Overlaps(hole)) return {area};
  std::vector<Box2> pieces;
  auto keep = [&](Box2 b) {
    if (b.Width() > 0.01 && b.Depth() > 0.01) pieces.push_back(b);
  };
  keep({area.x0, area.z0, area.x1, std::max(area.z0, hole.z0)});
  keep({area.x0, std::min(area.z1, hole.z1), area.x1, area.z1});
  keep({area.x0, std::max(area.z0, hole.z0), std::max(area.x0, hole.x0), std::min(area.z1, hole.z1)});
  keep({std::min(area.x1, hole.x1), std::max(area.z0, hole.z0), area.x1, std::min(area.z1, hole.z1)});
  return pieces;
}

// The road surface under the whole land (the dock basin let through it); the first piece,
// "Ground", holds every street.
J::array_t Ground(const Plan& plan) {
  J::array_t list;
  const char* names[] = {"Ground", "GroundNorth", "GroundWest", "GroundEast"};
  const std::vector<Box2> pieces = Around(plan.layout.land, plan.layout.basin);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Box2& p = pieces[i];
    J g = Object(names[pieces.size() == 1 ? 0 : i]);
    g["tag"] = "Ground";
    g["layer"] = "Concrete";
    g["position"] = V(p.Middle().x, -0.5, p.Middle().z);
    g["components"] = J::array({BoxCollider(V(p.Width(), 1, p.Depth())), Mesh(V(p.Width(), 1, p.Depth()), C(0.2, 0.2, 0.22))});
    list.push_back(g);
  }
  return list;
}

// The dock basin: sea water a metre under the quay, walled by the quay itself. Its water is
// "SeaWater" up to a metre over the quay, so a car driven at it meets the water with its body
// (on its wheels alone it would ride the surface) and the driver drowns, and people on foot
// stop at its rim as they do at the quay's edge.
J Basin(const Plan& plan) {
  const Box2& b = plan.layout.basin;
  J o = Object("DockBasin");
  o["position"] = V(b.Middle().x, 0, b.Middle().z);
  J floor = Part("Bed", V(0, -1.5, 0), V(b.Width(), 1, b.Depth()), C(0.25, 0.27, 0.26));
  floor["layer"] = "Concrete";
  J water = Object("Water");
  water["tag"] = "SeaWater";
  water["position"] = V(0, 0, 0);
  water["components"] = J::array({BoxCollider(V(b.Width(), 2, b.Depth())), NavSource(V(b.Width(), 2, b.Depth()), false)});
  J surface = Object("Surface");
  surface["position"] = V(0, -0.6, 0);
  surface["components"] = J::array({Mesh(V(b.Width(), 0, b.Depth()), C(0.12, 0.3, 0.45), "Plane")});
  water["children"] = J::array({surface});
  o["children"] = J::array({floor, water});
  return o;
}

J BlockObject(const Block& b, int n, const Box2& basin) {
  static const char* names[] = {"Block", "Park", "Plaza", "Quay", "Verge"};
  const int kind = static_cast<int>(b.kind);
  J o = Object(std::string(names[kind]) + std::to_string(n));
  // Pavements, parks and the plaza are ground to land on, like the streets between them.
  o["tag"] = "Ground";
  o["layer"] = b.kind == GroundKind::Park ? "Dirt" : "Concrete";
  const P2 m = b.area.Middle();
  o["position"] = V(m.x, kKerb / 2, m.z);
  const J size = V(b.area.Width(), kKerb, b.area.Depth());
  const J colour = b.kind == GroundKind::Park    ? C(0.3, 0.5, 0.25)
                   : b.kind == GroundKind::Plaza ? C(0.72, 0.68, 0.6)
                   : b.kind == GroundKind::Quay  ? C(0.5, 0.48, 0.45)
                                                 : C(0.55, 0.55, 0.53);
  if (b.kind == GroundKind::Quay && basin.Width() > 0) {
    // The quay round the dock basin: its pieces, each a slab of its own.
    J pieces = J::array();
    int k = 0;
    for (const Box2& p : Around(b.area, basin)) {
      J piece = Object("Part" + std::to_string(++k));
      piece["tag"] = "Ground";
      piece["layer"] = "Concrete";
      piece["position"] = V(p.Middle().x - m.x, 0, p.Middle().z - m.z);
      const J s = V(p.Width(), kKerb, p.Depth());
      piece["components"] = J::array({BoxCollider(s), Mesh(s, colour), NavSource(s, true)});
      pieces.push_back(piece);
    }
    o["children"] = pieces;
    return o;
  }
  o["components"] = J::array({BoxCollider(size), Mesh(size, colour), NavSource(size, true)});
  if (b.kind == GroundKind::Park || b.kind == GroundKind::Plaza) {
    J feature = b.kind == GroundKind::Park
                    ? Part("Pond", V(0, 0.09, -b.area.Depth() / 4), V(b.area.Width() / 3, 0.02, b.area.Depth() / 5),
                           C(0.2, 0.4, 0.6), false)
                    : Part("Fountain", V(-b.area.Width() / 2 + 12, 0.6, 0), V(6, 1.2, 6), C(0.8, 0.78, 0.72));
    o["children"] = J::array({feature});
  }
  return o;
}

J PropObject(const Prop& p, int n) {
  J o;
  switch (p.kind) {
    case PropKind::Lamp: {
      o = Object("Lamp" + std::to_string(n));
      o["layer"] = "Metal";
      o["position"] = V(p.at.x, kKerb, p.at.z);
      o["rotation"] = V(0, p.heading, 0);
      o["components"] = J::array({J{{"type", "BoxCollider"}, {"center", V(0, 3, 0)}, {"size", V(0.3, 6, 0.3)}},
                                  J{{"type", "MeshRenderer"}, {"shape", "Cylinder"}, {"size", V(0.2, 6, 0.2)},
                                    {"center", V(0, 3, 0)}, {"color", C(0.25, 0.27, 0.3)}}});
      J head = Object("Head");
      head["position"] = V(0, 6, 0.6);
      // A warm pool of light on the pavement under the head.
      head["components"] = J::array({Mesh(V(0.5, 0.2, 1.2), C(1, 0.92, 0.7)),
                                     J{{"type", "Light"}, {"lightType", "Point"}, {"color", C(1, 0.85, 0.6)},
                                       {"intensity", 0.9}, {"range", 13}}});
      o["children"] = J::array({head});
      break;
    }
    case PropKind::Tree: {
      o = Object("Tree" + std::to_string(n));
      o["layer"] = "Wood";
      o["position"] = V(p.at.x, kKerb, p.at.z);
      o["components"] = J::array({J{{"type", "CapsuleCollider"}, {"center", V(0, 1.5, 0)}, {"radius", 0.25}, {"height", 3}},
                                  J{{"type", "MeshRenderer"}, {"shape", "Cylinder"}, {"size", V(0.4, 3, 0.4)},
                                    {"center", V(0, 1.5, 0)}, {"color", C(0.4, 0.28, 0.18)}}});
      J crown = Object("Crown");
      crown["position"] = V(0, 4, 0);
      crown["components"] = J::array({Mesh(V(3.2, 3, 3.2), C(0.22, 0.45 + 0.04 * (n % 4), 0.2), "Sphere")});
      o["children"] = J::array({crown});
      break;
    }
    case PropKind::Bench: {
      o = Object("Bench" + std::to_string(n));
      o["tag"] = "Seat";
      o["layer"] = "Wood";
      o["position"] = V(p.at.x, kKerb, p.at.z);
      o["rotation"] = V(0, p.heading, 0);
      o["components"] = J::array({J{{"type", "BoxCollider"}, {"center", V(0, 0.45, 0)}, {"size", V(1.8, 0.9, 0.6)}},
                                  J{{"type", "MeshRenderer"}, {"shape", "Box"}, {"size", V(1.8, 0.1, 0.5)},
                                    {"center", V(0, 0.45, 0)}, {"color", C(0.55, 0.38, 0.22)}}});
      J back = Object("Back");
      back["position"] = V(0, 0.75, -0.25);
      back["components"] = J::array({Mesh(V(1.8, 0.5, 0.08), C(0.55, 0.38, 0.22))});
      o["children"] = J::array({back});
      break;
    }
    case PropKind::Health: {
      o = Object("HealthPickup" + std::to_string(n));
      o["tag"] = "Playerhealthincrease";
      o["position"] = V(p.at.x, kKerb + 0.6, p.at.z);
      o["components"] = J::array({Mesh(V(0.5, 0.5, 0.5), C(0.2, 0.85, 0.35)),
                                  J{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", V(0.8, 1.2, 0.8)}},
                                  J{{"type", "PlayerHealthIncrease"}}});
      break;
    }
    case PropKind::ParkedCar:
    case PropKind::ParkedJeep:
    case PropKind::ParkedBike: {
      const bool bike = p.kind == PropKind::ParkedBike;
      const char* prefab = p.kind == PropKind::ParkedCar    ? "prefabs/vehicles/car.json"
                           : p.kind == PropKind::ParkedJeep ? "prefabs/vehicles/jeep.json"
                                                             : "prefabs/vehicles/motorbike.json";
      o["prefab"] = prefab;
      o["name"] = std::string(bike ? "ParkedBike" : p.kind == PropKind::ParkedCar ? "ParkedCar" : "ParkedJeep") +
                  std::to_string(n);
      o["position"] = V(p.at.x, bike ? 0.75 : 0.8, p.at.z);
      o["rotation"] = V(0, p.heading, 0);
      break;
    }
    case PropKind::WayPoint: {
      o = Object("Point" + std::to_string(n));
      o["parent"] = "#enemyWayPoints";
      o["position"] = V(p.at.x, kKerb, p.at.z);
      break;
    }
    case PropKind::Hydrant:
      o["prefab"] = "prefabs/hostiles/hydrant.json";
      o["name"] = "Hydrant" + std::to_string(n);
      o["position"] = V(p.at.x, kKerb, p.at.z);
      break;
  }
  return o;
}

J Markings(const Plan& plan) {
  // Lines along each road between its junctions' crossings, and the crossings themselves.
  J list = J::array();
  int n = 0;
  for (const Road& r : plan.roads) {
    const double startCut = plan.junctions[static_cast<size_t>(r.fromJunction)].clearance;
    const double endCut = plan.junctions[static_cast<size_t>(r.toJunction)].clearance;
    for (size_t i = 0; i + 1 < r.points.size(); ++i) {
      P2 a = r.points[i], b = r.points[i + 1];
      const double len = std::hypot(b.x - a.x, b.z - a.z);
      const double ux = (b.x - a.x) / len, uz = (b.z - a.z) / len;
      const double s0 = i == 0 ? startCut : 0, s1 = i + 2 == r.points.size() ? len - endCut : len;
      if (s1 - s0 < 2) continue;
      const double mx = a.x + ux * (s0 + s1) / 2, mz = a.z + uz * (s0 + s1) / 2;
      const double heading = std::atan2(ux, uz) * 180 / 3.14159265358979;
      auto line = [&](double offset, const J& colour) {
        J o = Object("Line" + std::to_string(++n));
        o["position"] = V(mx + uz * offset, 0.01, mz - ux * offset);
        o["rotation"] = V(0, heading, 0);
        o["components"] = J::array({Mesh(V(0.15, 0.02, s1 - s0), colour)});
        list.push_back(o);
      };
      if (r.kind == RoadKind::Avenue) {
        line(-0.15, C(0.9, 0.75, 0.2));
        line(0.15, C(0.9, 0.75, 0.2));
        line(-4, C(0.85, 0.85, 0.85));
        line(4, C(0.85, 0.85, 0.85));
      } else if (!r.oneWay) {
        line(0, C(0.85, 0.85, 0.85));
      }
    }
  }
  for (const Junction& j : plan.junctions) {
    for (int s = 0; s < 4; ++s) {
      if (j.road[s] < 0) continue;
      const Road& r = plan.roads[static_cast<size_t>(j.road[s])];
      const double dx = s == 0 ? 1 : s == 2 ? -1 : 0, dz = s == 1 ? 1 : s == 3 ? -1 : 0;
      const double at = j.clearance - 1.8;
      J o = Object("Crossing" + std::to_string(j.index) + "_" + std::to_string(s + 1));
      o["position"] = V(j.at.x + dx * at, 0.012, j.at.z + dz * at);
      o["rotation"] = V(0, dx != 0 ? 90 : 0, 0);
      J mesh = Mesh(V(r.width, 0.02, 3), C(1, 1, 1));
      mesh["texture"] = "gen:zebra";
      // The crossing joins the sidewalks on both sides for people on foot.
      o["components"] = J::array({mesh, NavSource(V(r.width + 2, kKerb, 3), true)});
      list.push_back(o);
    }
  }
  return list;
}

J Edges(const Plan& plan) {
  const Box2& land = plan.layout.land;
  const double h = 8, t = 2;
  J list = J::array();
  auto wall = [&](const std::string& name, double x, double z, double w, double d) {
    J o = Part(name, V(x, h / 2, z), V(w, h, d), C(0.5, 0.48, 0.46));
    o["layer"] = "Concrete";
    list.push_back(o);
  };
  wall("WallWest", land.x0 - t / 2, land.Middle().z, t, land.Depth() + 2 * t);
  wall("WallEast", land.x1 + t / 2, land.Middle().z, t, land.Depth() + 2 * t);
  wall("WallSouth", land.Middle().x, land.z0 - t / 2, land.Width(), t);
  // The harbour: the quay's face, the sea and, just under its surface, the water a vehicle
  // lands on (which starts the level over).
  const double sea = plan.layout.seaWidth, quay = plan.layout.quay;
  J face = Part("QuayFace", V(land.Middle().x, -5, quay - 0.5), V(land.Width() + 2 * t, 10, 1), C(0.42, 0.4, 0.38));
  face["layer"] = "Concrete";
  list.push_back(face);
  J water = Object("Sea");
  water["tag"] = "Water";
  water["position"] = V(land.Middle().x, -6, quay + sea / 2);
  water["components"] = J::array({BoxCollider(V(land.Width() + 400, 8, sea))});
  J surface = Object("SeaSurface");
  surface["position"] = V(0, 4.6, 0);
  surface["components"] = J::array({Mesh(V(land.Width() + 2400, 0, sea), C(0.12, 0.3, 0.45), "Plane")});
  water["children"] = J::array({surface});
  list.push_back(water);
  // The water's edge stands up along the quay: a vehicle that goes over touches it with its
  // body (its wheels alone would float it on the sea), and people on foot stop there.
  J edge = Object("WaterEdge");
  edge["tag"] = "Water";
  edge["position"] = V(land.Middle().x, -3.5, quay + 1);
  edge["components"] = J::array({BoxCollider(V(land.Width(), 9, 2))});
  list.push_back(edge);
  // Walls out in the water at the sea's far edge and sides, so nothing drives round the land.
  wall("BreakwaterNorth", land.Middle().x, quay + sea + t / 2, land.Width() + 400, t);
  wall("BreakwaterWest", land.x0 - 200, quay + sea / 2, t, sea);
  wall("BreakwaterEast", land.x1 + 200, quay + sea / 2, t, sea);
  return list;
}

// The maps' picture of the city: the land with its edges and a strip of the sea, drawn from
// the streets, blocks, buildings and furniture (the parked vehicles drive off, so not them).
J MapOf(const Plan& plan) {
  const Box2& land = plan.layout.land;
  return J{{"type", "MapPicture"},
           {"areaMin", J::array({R(land.x0 - 10), R(land.z0 - 10)})},
           {"areaMax", J::array({R(land.x1 + 10), R(plan.layout.quay + 60)})},
           {"pixelsPerUnit", 1},
           {"layers", J::array({"Default", "Dirt", "Wood", "Metal", "Concrete"})},
           {"background", C(0.12, 0.3, 0.45)}};
}

J Group(const std::string& name, J children) {
  J o = Object(name);
  o["children"] = std::move(children);
  return o;
}

}  // namespace

J CityFragment(const Plan& plan) {
  J objects = J::array();
  J city = Object("City");
  city["id"] = "city";
  city["components"] = J::array({J{{"type", "NavMeshBuildSettings"}, {"agentRadius", 0.4}, {"agentHeight", 1.8},
                                   {"agentClimb", 0.4}, {"voxelSize", 0.5}, {"tileSize", 64}},
                                 J{{"type", "WorldFloor"}, {"fallback", "#startSpot"}}, MapOf(plan)});
  J ground = Ground(plan);
  int n = 0;
  for (const Block& b : plan.blocks) ground.push_back(BlockObject(b, ++n, plan.layout.basin));
  if (plan.layout.basin.Width() > 0) ground.push_back(Basin(plan));
  J buildings = J::array();
  for (const Building& b : plan.buildings) buildings.push_back(BuildingObject(b));
  J props = J::array();
  n = 0;
  for (const Prop& p : plan.props)
    if (p.kind != PropKind::WayPoint) props.push_back(PropObject(p, ++n));
  J spots = J::array();
  for (const Spot& s : plan.spots) {
    J o = Object(s.landmark + "Spot");
    o["id"] = s.landmark + "Spot";
    o["position"] = V(s.at.x, kKerb, s.at.z);
    J street = Object("Street");
    street["position"] = V(s.street.x - s.at.x, -kKerb, s.street.z - s.at.z);
    o["children"] = J::array({street});
    spots.push_back(o);
  }
  J start = Object("StartSpot");
  start["id"] = "startSpot";
  start["position"] = V(plan.start.x, kKerb, plan.start.z);
  spots.push_back(start);
  city["children"] = J::array({Group("Ground", ground), Group("Markings", Markings(plan)), Group("Buildings", buildings),
                               Group("Props", props), Group("Edges", Edges(plan)), Group("Spots", spots)});
  objects.push_back(city);
  n = 0;
  for (const Prop& p : plan.props)
    if (p.kind == PropKind::WayPoint) objects.push_back(PropObject(p, n++));
  J out;
  out["note"] = "Written by tools/citygen from tools/citygen/layout.json; do not edit by hand (see the README).";
  out["objects"] = objects;
  return out;
}

J RoadFragment(const Plan& plan) {
  J roads = J::array();
  auto nodeRef = [&](const Road& r, bool last) {
    return "#road" + std::to_string(r.index) + "/" + std::to_string(last ? r.nodes.size() : 1);
  };
  for (const Road& r : plan.roads) {
    J road = Object("Road" + std::to_string(r.index));
    road["id"] = "road" + std::to_string(r.index);
    road["components"] = J::array({J{{"type", "VehiclePath"}}});
    J nodes = J::array();
    const std::string self = "#road" + std::to_string(r.index) + "/";
    for (size_t i = 0; i < r.nodes.size(); ++i) {
      const size_t k = i + 1;
      J node = Object(std::to_string(k));
      node["layer"] = "RoadNode";
      node["position"] = V(r.nodes[i].x, 0.5, r.nodes[i].z);
      J c{{"type", "Node"}};
      c["previousNode"] = k == 1 ? "#junction" + std::to_string(plan.junctions[static_cast<size_t>(r.fromJunction)].index)
                                 : self + std::to_string(k - 1);
      c["nextNode"] = k == r.nodes.size()
                          ? "#junction" + std::to_string(plan.junctions[static_cast<size_t>(r.toJunction)].index)
                          : self + std::to_string(k + 1);
      c["widthDistance"] = r.widthDistance;
      c["parentPath"] = "Road" + std::to_string(r.index);
      if (k == 1) c["firistNode"] = true;
      if (k == r.nodes.size()) c["lastNode"] = true;
      node["components"] = J::array({c, J{{"type", "SphereCollider"}, {"isTrigger", true}, {"radius", 1}}});
      nodes.push_back(node);
    }
    road["children"] = nodes;
    roads.push_back(road);
  }
  J junctions = J::array();
  for (const Junction& j : plan.junctions) {
    J o = Object("Junction" + std::to_string(j.index));
    o["id"] = "junction" + std::to_string(j.index);
    o["position"] = V(j.at.x, 0.5, j.at.z);
    J w{{"type", "WaysControl"}};
    int way = 0, phase1 = 0, phase2 = 0;
    J posts = J::array();
    for (int s = 0; s < 4; ++s) {
      if (j.road[s] < 0) continue;
      const Road& r = plan.roads[static_cast<size_t>(j.road[s])];
      ++way;
      const std::string end = nodeRef(r, !j.roadStartsHere[s]);
      w["way" + std::to_string(way)] = end;
      w["way" + std::to_string(way) + "Mode"] = r.oneWay ? 0 : 1;
      (s % 2 == 0 ? phase1 : phase2) |= 1 << (way - 1);
      if (j.lights) {
        // The post stands at the kerb to the right of traffic arriving along this end.
        const double dx = s == 0 ? 1 : s == 2 ? -1 : 0, dz = s == 1 ? 1 : s == 3 ? -1 : 0;
        const double out = j.clearance, side = r.width / 2 + 1;
        J post = Object("Light" + std::to_string(way));
        post["layer"] = "Metal";
        post["position"] = V(dx * out - dz * side, kKerb - 0.5, dz * out + dx * side);
        post["rotation"] = V(0, std::atan2(-dx, -dz) * 180 / 3.14159265358979, 0);
        post["components"] = J::array({J{{"type", "TrafficLight"}, {"currentNode", end},
                                         {"redLight", "#junction" + std::to_string(j.index) + "/Light" + std::to_string(way) + "/Red"},
                                         {"yellowLight", "#junction" + std::to_string(j.index) + "/Light" + std::to_string(way) + "/Amber"},
                                         {"greenLight", "#junction" + std::to_string(j.index) + "/Light" + std::to_string(way) + "/Green"}},
                                       J{{"type", "BoxCollider"}, {"center", V(0, 1.6, 0)}, {"size", V(0.3, 3.2, 0.3)}},
                                       J{{"type", "MeshRenderer"}, {"shape", "Cylinder"}, {"size", V(0.18, 3.2, 0.18)},
                                         {"center", V(0, 1.6, 0)}, {"color", C(0.2, 0.2, 0.22)}}});
        J lamps = J::array();
        const char* names[3] = {"Red", "Amber", "Green"};
        const double colours[3][3] = {{1, 0.1, 0.05}, {1, 0.7, 0.05}, {0.1, 1, 0.3}};
        J housing = Object("Housing");
        housing["position"] = V(0, 3.5, 0);
        housing["components"] = J::array({Mesh(V(0.45, 1.3, 0.3), C(0.1, 0.1, 0.1))});
        lamps.push_back(housing);
        for (int k = 0; k < 3; ++k) {
          J lamp = Object(names[k]);
          lamp["position"] = V(0, 3.9 - 0.4 * k, 0.16);
          lamp["components"] = J::array({Mesh(V(0.3, 0.3, 0.05), C(colours[k][0], colours[k][1], colours[k][2]), "Sphere")});
          lamps.push_back(lamp);
        }
        post["children"] = lamps;
        posts.push_back(post);
      }
    }
    w["ways"] = way;
    if (j.lights) {
      w["TCActive"] = true;
      w["TrafficWays"] = 2;
      w["TrafficTime"] = 12;
      w["trafficNumbers"] = J::array({phase1, phase2, 0});
    }
    o["components"] = J::array({w});
    if (!posts.empty()) o["children"] = posts;
    junctions.push_back(o);
  }
  J network = Object("RoadNetwork");
  network["id"] = "roadNetwork";
  network["children"] = J::array({Group("Roads", roads), Group("Junctions", junctions)});
  J out;
  out["note"] = "Written by tools/citygen from tools/citygen/layout.json; do not edit by hand (see the README).";
  out["objects"] = J::array({network});
  return out;
}

bool Generate(const std::string& layoutText, std::string& cityText, std::string& roadText, std::string& error) {
  nlohmann::json j = nlohmann::json::parse(layoutText, nullptr, false);
  if (j.is_discarded()) {
    error = "the layout is not valid JSON";
    return false;
  }
  Layout layout;
  if (!ReadLayout(j, layout, error)) return false;
  Plan plan;
  if (!MakePlan(layout, plan, error)) return false;
  cityText = FormatJson(CityFragment(plan));
  roadText = FormatJson(RoadFragment(plan));
  return true;
}

}  // namespace cc::city
