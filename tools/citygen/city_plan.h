#pragma once
// The city plan: what the generator decides from a layout file and its seed, before any of
// it is written as scene objects. Everything here is plain data on the ground plane
// (x east, z north); the same layout and seed always give the same plan.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace cc::city {

struct P2 {
  double x = 0, z = 0;
};

struct Box2 {
  double x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  double Width() const { return x1 - x0; }
  double Depth() const { return z1 - z0; }
  P2 Middle() const { return {(x0 + x1) / 2, (z0 + z1) / 2}; }
  bool Overlaps(const Box2& o, double margin = 0) const {
    return x0 < o.x1 + margin && o.x0 < x1 + margin && z0 < o.z1 + margin && o.z0 < z1 + margin;
  }
  bool Contains(P2 p) const { return p.x >= x0 && p.x <= x1 && p.z >= z0 && p.z <= z1; }
  Box2 Grown(double by) const { return {x0 - by, z0 - by, x1 + by, z1 + by}; }
};

struct Landmark {
  std::string name, id, look;
  P2 position;
  double sizeX = 0, sizeZ = 0, height = 0;
  Box2 Footprint() const {
    return {position.x - sizeX / 2, position.z - sizeZ / 2, position.x + sizeX / 2, position.z + sizeZ / 2};
  }
};

struct Layout {
  std::uint64_t seed = 1;
  Box2 land;
  double quay = 0;      // z of the quay edge; the sea lies north of it
  double seaWidth = 0;  // how far the sea reaches beyond the quay
  // A dock basin let into the quay, all round by the quay: sea water a car reaches without
  // going over the quay's edge. Empty (no width) when the layout has none.
  Box2 basin;
  std::vector<double> avenuesX, avenuesZ;
  double avenueShift = 0;  // how far an avenue may move to miss a landmark
  double blockMin = 60, blockMax = 140;
  double oneWayShare = 0.3, lightShare = 0.5;
  P2 park, start;
  Box2 plaza;  // kept open: no street crosses it, nothing stands in it
  std::vector<Landmark> landmarks;
};

// Reads a layout; false with a one-line reason (naming the landmark where one is at fault).
bool ReadLayout(const nlohmann::json& j, Layout& layout, std::string& error);

enum class RoadKind { Ring, Avenue, Side };

// A street line: along z (constant x) or along x (constant z), from `from` to `to`.
struct StreetLine {
  bool alongZ = false;
  double at = 0, from = 0, to = 0;
  RoadKind kind = RoadKind::Side;
};

struct Junction {
  P2 at;
  int index = 0;       // its number in the city, from 1
  bool lights = false;  // runs the two-phase light cycle
  // The roads that end here, in the order +x, +z, -x, -z; -1 where none.
  int road[4] = {-1, -1, -1, -1};
  bool roadStartsHere[4] = {false, false, false, false};
  double clearance = 0;  // from the middle to where the road ends' nodes sit
  int Ends() const {
    int n = 0;
    for (int r : road) n += r >= 0;
    return n;
  }
};

struct Road {
  int index = 0;  // from 1
  RoadKind kind = RoadKind::Side;
  bool oneWay = false;
  double width = 10;          // carriageway, kerb to kerb
  double widthDistance = 3;   // the nodes' sideways spread
  int fromJunction = -1, toJunction = -1;
  int fromSide = 0, toSide = 0;  // which end slot (0..3) of each junction
  std::vector<P2> points;  // the centre line from junction to junction, bends included
  std::vector<P2> nodes;   // the nodes, "1" first, no more than 25 apart
};

enum class GroundKind { Block, Park, Plaza, Quay, Verge };

struct Block {
  Box2 area;  // kerb to kerb
  GroundKind kind = GroundKind::Block;
  double sidewalk = 4;
};

enum class BuildingLook { Plain, Shop, Tower, Warehouse, Civic, CarPark, Arena, Docks, Rooftop };

struct Building {
  std::string name;  // a landmark's name, or "Building N"
  std::string id;    // a landmark's id, or empty
  Box2 foot;
  double height = 10;
  BuildingLook look = BuildingLook::Plain;
  int tiers = 1;       // stepped towers have 2 or 3
  int palette = 0;     // which facade colour
  std::string surface = "Concrete";  // the impact layer
};

enum class PropKind { Lamp, Tree, Bench, Health, ParkedCar, ParkedJeep, ParkedBike, WayPoint, Hydrant };

struct Prop {
  PropKind kind;
  P2 at;
  double heading = 0;  // degrees about y
};

struct Spot {
  std::string landmark;  // the landmark's id
  P2 at;                 // on the sidewalk in front of it
  P2 street;             // in the road beside that sidewalk, 3 m out from the kerb
};

struct Plan {
  Layout layout;
  std::vector<StreetLine> lines;
  std::vector<Junction> junctions;
  std::vector<Road> roads;
  std::vector<Block> blocks;
  std::vector<Building> buildings;
  std::vector<Prop> props;
  std::vector<Spot> spots;  // a street spot by each landmark, for the missions
  P2 start;                 // the player's start, on a sidewalk
};

// Plans the city; false with a one-line reason when the layout cannot be honoured.
bool MakePlan(const Layout& layout, Plan& plan, std::string& error);

}  // namespace cc::city
