/*
 * Turns a JSON city layout into a plan of streets, junctions, roads with driving nodes, ground
 * blocks, buildings, props and landmark spots. ReadLayout checks the JSON and fills a Layout;
 * MakePlan hands that to a Planner, whose Run works in a fixed order, each stage reading what
 * earlier ones left in the plan or in the planner's own lists. One seeded generator is shared by
 * the stages, so the number and order of its draws is part of the result: an extra draw anywhere
 * changes what follows it. Checks that fail write a message to the caller's string and return
 * false, which stops the work.
 */
#include "tools/citygen/city_plan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace cc::city {
namespace {

// A small generator of our own, so the same seed gives the same city with any standard library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  // The SplitMix64 step: the state moves on by a fixed amount and a mixed copy is returned.
  // Unsigned overflow wraps by definition, so the sequence is the same on every platform.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2 to the 53rd. The
  // result lies in [0, 1) and never reaches 1.
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double a, double b) { return a + (b - a) * Unit(); }
  // Both ends are included, so Int(0, 7) has eight outcomes. b must not be below a.
  int Int(int a, int b) { return a + static_cast<int>(Next() % static_cast<std::uint64_t>(b - a + 1)); }
  // Since Unit stays under 1, a p of 0 never passes and a p of 1 always does. Either way one draw
  // is used up.
  bool Chance(double p) { return Unit() < p; }

 private:
  std::uint64_t state_;
};

constexpr double kRingInset = 20;      // from the land's edge to the ring road's middle
constexpr double kQuayStrip = 30;      // from the harbour road's middle to the quay edge
constexpr double kLandmarkMargin = 14;  // no street line passes closer to a landmark's footprint
constexpr double kSnap = 25;           // side streets this close across an avenue line up
constexpr double kApproach = 8;        // a road's end node stands this far back from its junction

// Only avenues are wider; ring roads and side streets share the 10 m width.
double RoadWidth(RoadKind k) { return k == RoadKind::Avenue ? 16 : 10; }

// Rounds to the centimetre: 12.3456 becomes 1234.56, then 1235, then 12.35.
double Round(double v) { return std::round(v * 100) / 100; }

// Leaves out untouched on failure. A null value fails the array test, so callers can pass null for
// a missing key and get the same layout error as for a malformed one.
bool ReadP2(const nlohmann::json& j, P2& out) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
  out = {j[0].get<double>(), j[1].get<double>()};
  return true;
}

// Appends to out rather than replacing it, and numbers read before a bad entry stay there. An
// empty list is accepted.
bool ReadNumbers(const nlohmann::json& j, std::vector<double>& out) {
  if (!j.is_array()) return false;
  for (auto& v : j) {
    if (!v.is_number()) return false;
    out.push_back(v.get<double>());
  }
  return true;
}

}  // namespace

// Fills l as it goes, so after a false return l is half filled and should be dropped. The avenue
// lists and the landmarks are appended to, so l should start out fresh. The first failed check
// sets error; on success error is not touched.
bool ReadLayout(const nlohmann::json& j, Layout& l, std::string& error) {
  auto fail = [&](const std::string& what) {
    error = what;
    return false;
  };
  if (!j.is_object()) return fail("a layout is a JSON object");
  // Unknown top-level keys are refused because some keys are optional: a misspelt oneWayShare
  // would otherwise quietly give the default of 0.3.
  static const std::set<std::string> keys = {"note",   "seed",       "land",       "harbour", "avenues", "blocks",
                                             "oneWayShare", "lightShare", "park", "plaza", "start", "landmarks"};
  for (auto& [key, value] : j.items())
    if (!keys.count(key)) return fail("unknown key \"" + key + "\"");
  // Accepts integers from 0 up; -1 and 1.5 are both refused, as the seed is stored unsigned.
  if (!j.contains("seed") || !j["seed"].is_number_unsigned()) return fail("seed: expected a whole number");
  l.seed = j["seed"].get<std::uint64_t>();
  P2 a, b;
  // The size tests come last in the chain, so they compare corners that have both been read. They
  // also reject a min and max given the wrong way round, since the difference is then negative.
  if (!j.contains("land") || !ReadP2(j["land"].value("min", nlohmann::json()), a) ||
      !ReadP2(j["land"].value("max", nlohmann::json()), b) || b.x - a.x < 400 || b.z - a.z < 400)
    return fail("land: expected {\"min\": [x, z], \"max\": [x, z]} at least 400 across");
  l.land = {a.x, a.z, b.x, b.z};
  const auto& h = j.value("harbour", nlohmann::json());
  if (!h.is_object() || !h.contains("quay") || !h["quay"].is_number() || !h.contains("seaWidth") ||
      !h["seaWidth"].is_number())
    return fail("harbour: expected {\"quay\": z, \"seaWidth\": metres}");
  l.quay = h["quay"].get<double>();
  l.seaWidth = h["seaWidth"].get<double>();
  if (h.contains("basin")) {
    P2 at, size;
    const auto& b = h["basin"];
    if (!b.is_object() || !ReadP2(b.value("position", nlohmann::json()), at) ||
        !ReadP2(b.value("size", nlohmann::json()), size) || size.x < 4 || size.z < 4)
      return fail("harbour: basin: expected {\"position\": [x, z], \"size\": [width, depth]}, 4 or more each");
    // The layout gives a middle and a size, while boxes hold their corners: position [100, 285]
    // and size [40, 10] become x 80 to 120 and z 280 to 290.
    l.basin = {at.x - size.x / 2, at.z - size.z / 2, at.x + size.x / 2, at.z + size.z / 2};
  }
  // The rest of the planner relies on this: landmarks are tested against the quay alone on the
  // north side, and the ground strips end at it, so a land edge elsewhere would leave a gap or an
  // overlap.
  if (std::abs(l.quay - l.land.z1) > 1e-6) return fail("harbour: the quay is the land's north edge (z = max z)");
  const auto& av = j.value("avenues", nlohmann::json());
  if (!av.is_object() || !ReadNumbers(av.value("x", nlohmann::json()), l.avenuesX) ||
      !ReadNumbers(av.value("z", nlohmann::json()), l.avenuesZ) || !av.contains("shift") || !av["shift"].is_number())
    return fail("avenues: expected {\"x\": [...], \"z\": [...], \"shift\": metres}");
  l.avenueShift = av["shift"].get<double>();
  // With a min of 60 the max must be 90 or more. The spread gives SideCuts some choice in how many
  // blocks a stretch is cut into.
  const auto& bl = j.value("blocks", nlohmann::json());
  if (!bl.is_object() || !bl.contains("min") || !bl.contains("max") || !bl["min"].is_number() ||
      !bl["max"].is_number() || bl["min"].get<double>() < 40 || bl["max"].get<double>() < bl["min"].get<double>() * 1.5)
    return fail("blocks: expected {\"min\": metres (40 or more), \"max\": at least 1.5 times min}");
  l.blockMin = bl["min"].get<double>();
  l.blockMax = bl["max"].get<double>();
  l.oneWayShare = j.value("oneWayShare", 0.3);
  l.lightShare = j.value("lightShare", 0.5);
  if (!ReadP2(j.value("park", nlohmann::json()), l.park)) return fail("park: expected [x, z]");
  const auto& pz = j.value("plaza", nlohmann::json());
  P2 pm, ps;
  if (!pz.is_object() || !ReadP2(pz.value("position", nlohmann::json()), pm) ||
      !ReadP2(pz.value("size", nlohmann::json()), ps))
    return fail("plaza: expected {\"position\": [x, z], \"size\": [width, depth]}");
  l.plaza = {pm.x - ps.x / 2, pm.z - ps.z / 2, pm.x + ps.x / 2, pm.z + ps.z / 2};
  if (!ReadP2(j.value("start", nlohmann::json()), l.start)) return fail("start: expected [x, z]");
  if (!j.contains("landmarks") || !j["landmarks"].is_array()) return fail("landmarks: expected a list");
  // Must hold the same names as the table in LookOf, whose at() throws for a name it lacks. A new
  // look has to be added in both places.
  static const std::set<std::string> looks = {"shop",    "warehouse", "tower", "civic",  "carPark",
                                              "arena",   "docks",     "rooftop"};
  for (auto& m : j["landmarks"]) {
    Landmark lm;
    if (!m.is_object() || !m.contains("name") || !m["name"].is_string()) return fail("landmarks: each has a \"name\"");
    lm.name = m["name"].get<std::string>();
    const std::string who = "landmark \"" + lm.name + "\": ";
    P2 size;
    if (!m.contains("id") || !m["id"].is_string()) return fail(who + "expected an \"id\"");
    lm.id = m["id"].get<std::string>();
    if (!ReadP2(m.value("position", nlohmann::json()), lm.position)) return fail(who + "position: expected [x, z]");
    if (!ReadP2(m.value("size", nlohmann::json()), size) || size.x < 4 || size.z < 4)
      return fail(who + "size: expected [width, depth], 4 or more each");
    lm.sizeX = size.x;
    lm.sizeZ = size.z;
    if (!m.contains("height") || !m["height"].is_number() || m["height"].get<double>() <= 0)
      return fail(who + "height: expected a number above 0");
    lm.height = m["height"].get<double>();
    lm.look = m.value("look", std::string("civic"));
    if (!looks.count(lm.look)) return fail(who + "look: unknown look \"" + lm.look + "\"");
    l.landmarks.push_back(lm);
  }
  return true;
}

namespace {

struct Planner {
  // Keeps references to the layout, the plan and the error string, so all three must outlive the
  // planner.
  Planner(const Layout& layout, Plan& out, std::string& err) : L(layout), plan(out), error(err), rng(layout.seed) {}
  const Layout& L;
  Plan& plan;
  std::string& error;
  Rng rng;

  // These four give the middle lines of the ring road, not its kerbs. For land from x 0 to 400
  // they put west at 20 and east at 380; north is measured from the quay and is the harbour road.
  double west() const { return L.land.x0 + kRingInset; }
  double east() const { return L.land.x1 - kRingInset; }
  double south() const { return L.land.z0 + kRingInset; }
  double north() const { return L.quay - kQuayStrip; }

  bool Fail(const std::string& what) {
    error = what;
    return false;
  }

  // The landmark a street line would cut, or null.
  const Landmark* Cuts(bool alongZ, double at, double from, double to) const {
    // Tests against the footprint grown by the margin, with strict comparisons, so a line exactly
    // on the grown edge is clear. A footprint from x 100 to 120 blocks lines between 86 and 134,
    // but not 86 itself. The line's from and to matter too: a street that ends short of the
    // landmark does not cut it.
    for (const Landmark& m : reserved) {
      Box2 f = m.Footprint().Grown(kLandmarkMargin);
      if (alongZ ? (at > f.x0 && at < f.x1 && to > f.z0 && from < f.z1)
                 : (at > f.z0 && at < f.z1 && to > f.x0 && from < f.x1))
        return &m;
    }
    return nullptr;
  }

  // Filled by CheckLandmarks, which must run before streets are placed; with an empty list Cuts
  // would find everything clear. Cuts returns pointers into it, so it must not change afterwards.
  std::vector<Landmark> reserved;  // the landmarks and the plaza: what streets keep clear of

  // Besides checking, this fills the list that Cuts searches. The plaza goes in as one more
  // landmark so that streets avoid it by the same rule.
  bool CheckLandmarks() {
    Landmark plaza;
    plaza.name = "plaza";
    plaza.position = L.plaza.Middle();
    plaza.sizeX = L.plaza.Width();
    plaza.sizeZ = L.plaza.Depth();
    reserved = L.landmarks;
    reserved.push_back(plaza);
    if (!L.plaza.Contains(L.start)) return Fail("the start must lie in the plaza");
    for (size_t i = 0; i < L.landmarks.size(); ++i) {
      const Landmark& m = L.landmarks[i];
      Box2 f = m.Footprint();
      if (f.z1 > L.quay) return Fail("landmark \"" + m.name + "\" lies in the sea (north of the quay at z = " +
                                     std::to_string(static_cast<int>(L.quay)) + ")");
      if (f.x0 < L.land.x0 || f.x1 > L.land.x1 || f.z0 < L.land.z0)
        return Fail("landmark \"" + m.name + "\" lies outside the land");
      // Docks are the one look allowed north of the harbour road, and there they must keep 6 m
      // from its middle. With the quay at z = 300 the road runs at 270, so docks fit between 276
      // and 300, while other landmarks must end by 260.
      const bool onQuay = m.look == "docks";
      if (onQuay ? f.z0 < north() + RoadWidth(RoadKind::Ring) / 2 + 1
                 : (f.x0 < west() + 10 || f.x1 > east() - 10 || f.z0 < south() + 10 || f.z1 > north() - 10))
        return Fail("landmark \"" + m.name + "\" lies on the ring road or the quay" +
                    std::string(onQuay ? " (docks stand on the quay, north of the harbour road)" : ""));
      for (size_t k = 0; k < i; ++k)
        if (f.Overlaps(L.landmarks[k].Footprint(), 2))
          return Fail("landmarks \"" + L.landmarks[k].name + "\" and \"" + m.name + "\" overlap");
      if (f.Overlaps(L.plaza, 2)) return Fail("landmark \"" + m.name + "\" stands in the plaza");
    }
    // The basin keeps the quay round it: a strip on the street side, one on the sea side.
    const Box2& b = L.basin;
    // A box without width counts as no basin. With the quay at z = 300 the basin has to lie
    // between 278 and 297, so it can be at most 19 m deep.
    if (b.Width() > 0 && (b.x0 < L.land.x0 + 2 || b.x1 > L.land.x1 - 2 ||
                          b.z0 < north() + RoadWidth(RoadKind::Ring) / 2 + 3 || b.z1 > L.quay - 3))
      return Fail("harbour: the basin must lie on the quay, 3 m or more from the street and from the sea");
    return true;
  }

  // An avenue near `nominal`, moved no more than the layout's shift and clear of landmarks.
  bool PlaceAvenue(bool alongZ, double nominal, double& at) {
    // The whole run between the ring roads is tested, because an avenue crosses the city and must
    // miss the landmarks over its full length.
    double from = alongZ ? south() : west(), to = alongZ ? north() : east();
    // The first try strays by at most half the allowed shift; the later ones step outwards by 2 m
    // on alternate sides. With a shift of 6 they are 2, -2, 4, -4, 6, -6. One number is drawn
    // however many tries follow, so a blocked avenue does not disturb later draws.
    double first = rng.Range(-L.avenueShift, L.avenueShift) * 0.5;
    std::vector<double> tries = {first};
    for (double d = 2; d <= L.avenueShift; d += 2) {
      tries.push_back(d);
      tries.push_back(-d);
    }
    for (double t : tries) {
      if (!Cuts(alongZ, nominal + t, from, to)) {
        at = Round(nominal + t);
        return true;
      }
    }
    const Landmark* m = Cuts(alongZ, nominal, from, to);
    return Fail("landmark \"" + m->name + "\" stands where an avenue must run (" + (alongZ ? "x" : "z") + " near " +
                std::to_string(static_cast<int>(nominal)) + ")");
  }

  // Side-street cuts inside [a, b] along one axis, clear of landmarks, each block between
  // the layout's sizes where the landmarks allow; `across` is the other axis's span.
  std::vector<double> SideCuts(bool alongZ, double a, double b, double from, double to, std::vector<double>& taken) {
    // The stretch is split into k blocks, which takes k - 1 cuts. With a length of 300 and blocks
    // of 60 to 100, k is drawn from 3 to 5. The max with lo covers stretches where no whole count
    // fits both limits.
    const double length = b - a;
    int lo = std::max(1, static_cast<int>(std::ceil(length / L.blockMax)));
    int hi = std::max(lo, static_cast<int>(std::floor(length / L.blockMin)));
    int k = rng.Int(lo, hi);
    std::vector<double> weights(static_cast<size_t>(k));
    double sum = 0;
    // Each block gets a random weight, and dividing by the sum makes the shares add up to the full
    // length, so blocks vary in size without running past b.
    for (double& w : weights) sum += (w = rng.Range(0.7, 1.3));
    std::vector<double> cuts;
    double at = a;
    for (int i = 0; i + 1 < k; ++i) {
      at += length * weights[static_cast<size_t>(i)] / sum;
      double c = at;
      // Line up with a street on the far side of the avenue when one is close.
      for (double t : taken)
        if (std::abs(t - c) < kSnap) c = t;
      if (const Landmark* m = Cuts(alongZ, c, from, to)) {
        // A blocked cut slides to the nearer side of the landmark. The extra half metre keeps it
        // outside the margin even after rounding to centimetres. If another landmark blocks that
        // place too, the cut is dropped and its two blocks become one, which may exceed the
        // largest size.
        Box2 f = m->Footprint().Grown(kLandmarkMargin + 0.5);
        double low = alongZ ? f.x0 : f.z0, high = alongZ ? f.x1 : f.z1;
        c = (c - low < high - c) ? low : high;
        if (Cuts(alongZ, c, from, to)) continue;
      }
      // With a smallest block of 60, a cut closer than 33 m to either end or to the previous cut
      // is dropped. A cut moved behind the previous one gives a negative gap and goes as well, so
      // the list stays in ascending order, which Blocks needs because it does not sort.
      if (c - a < L.blockMin * 0.55 || b - c < L.blockMin * 0.55) continue;
      if (!cuts.empty() && c - cuts.back() < L.blockMin * 0.55) continue;
      cuts.push_back(Round(c));
    }
    // Added after the loop, so cuts of one super-block do not pull on each other, only on those of
    // later super-blocks in the same row or column.
    for (double c : cuts) taken.push_back(c);
    return cuts;
  }

  // Places the avenues first, since the side streets are cut inside the super-blocks between them.
  // After sorting, the first and last line in each direction become the ring road, so the layout's
  // avenues have to lie within it.
  bool Lines(std::vector<double>& xs, std::vector<double>& zs) {
    xs = {west()};
    zs = {south()};
    for (double x : L.avenuesX) {
      double at;
      if (!PlaceAvenue(true, x, at)) return false;
      xs.push_back(at);
    }
    for (double z : L.avenuesZ) {
      double at;
      if (!PlaceAvenue(false, z, at)) return false;
      zs.push_back(at);
    }
    xs.push_back(east());
    zs.push_back(north());
    std::sort(xs.begin(), xs.end());
    std::sort(zs.begin(), zs.end());
    plan.lines.push_back({true, xs.front(), zs.front(), zs.back(), RoadKind::Ring});
    plan.lines.push_back({true, xs.back(), zs.front(), zs.back(), RoadKind::Ring});
    plan.lines.push_back({false, zs.front(), xs.front(), xs.back(), RoadKind::Ring});
    plan.lines.push_back({false, zs.back(), xs.front(), xs.back(), RoadKind::Ring});
    for (size_t i = 1; i + 1 < xs.size(); ++i) plan.lines.push_back({true, xs[i], zs.front(), zs.back(), RoadKind::Avenue});
    for (size_t i = 1; i + 1 < zs.size(); ++i) plan.lines.push_back({false, zs[i], xs.front(), xs.back(), RoadKind::Avenue});
    // Side streets, super-block by super-block; streets meeting an avenue from its two sides
    // line up when they come close, so most crossings have four ends.
    std::map<std::pair<int, int>, std::vector<double>> takenAlongZ, takenAlongX;  // by the row/column of super-blocks
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      for (size_t k = 0; k + 1 < zs.size(); ++k) {
        // A std::map keeps references to its entries valid while others are added, so tz and tx
        // may be held together.
        auto& tz = takenAlongX[{0, static_cast<int>(k)}];  // z cuts shared along a row of super-blocks
        auto& tx = takenAlongZ[{static_cast<int>(i), 0}];  // x cuts shared along a column
        std::vector<double> cutsX = SideCuts(true, xs[i], xs[i + 1], zs[k], zs[k + 1], tx);
        std::vector<double> cutsZ = SideCuts(false, zs[k], zs[k + 1], xs[i], xs[i + 1], tz);
        for (double c : cutsX) plan.lines.push_back({true, c, zs[k], zs[k + 1], RoadKind::Side});
        for (double c : cutsZ) plan.lines.push_back({false, c, xs[i], xs[i + 1], RoadKind::Side});
        // Blocks pairs these three lists by index, so they must be extended together.
        superBlocks.push_back({xs[i], zs[k], xs[i + 1], zs[k + 1]});
        superCutsX.push_back(cutsX);
        superCutsZ.push_back(cutsZ);
      }
    }
    return true;
  }

  std::vector<Box2> superBlocks;
  std::vector<std::vector<double>> superCutsX, superCutsZ;

  // ---- the road graph ----
  struct Vertex {
    P2 at;
    // Each entry is the index of the neighbouring vertex on that side, or -1 for none. The order
    // puts opposite sides two apart, which Opposite uses: side 1 (+z) gives 3 (-z).
    int edges[4] = {-1, -1, -1, -1};  // +x, +z, -x, -z
    RoadKind kind[4] = {RoadKind::Side, RoadKind::Side, RoadKind::Side, RoadKind::Side};
    int Degree() const {
      int n = 0;
      for (int e : edges) n += e >= 0;
      return n;
    }
  };
  std::vector<Vertex> vertices;

  // Crossings within half a metre on both axes share one vertex. An index is returned, not a
  // pointer, because the vector may move its storage as it grows.
  int VertexAt(P2 p) {
    for (size_t i = 0; i < vertices.size(); ++i)
      if (std::abs(vertices[i].at.x - p.x) < 0.5 && std::abs(vertices[i].at.z - p.z) < 0.5) return static_cast<int>(i);
    vertices.push_back({p});
    return static_cast<int>(vertices.size() - 1);
  }

  static int Opposite(int side) { return (side + 2) % 4; }

  // Works in three passes: crossings become vertices and edges, vertices with three or four ends
  // become junctions, and the chains between junctions become roads.
  bool Graph() {
    // Every crossing of two lines is a vertex; consecutive vertices along a line are joined.
    std::vector<std::vector<std::pair<double, int>>> onLine(plan.lines.size());
    for (size_t a = 0; a < plan.lines.size(); ++a) {
      const StreetLine& la = plan.lines[a];
      if (!la.alongZ) continue;
      for (size_t b = 0; b < plan.lines.size(); ++b) {
        const StreetLine& lb = plan.lines[b];
        if (lb.alongZ) continue;
        const double e = 0.5;
        // The tolerance lets in crossings at the very end of a line. Side streets stop on the
        // middle of the road they meet, so without the end points they would join nothing.
        if (lb.at < la.from - e || lb.at > la.to + e || la.at < lb.from - e || la.at > lb.to + e) continue;
        int v = VertexAt({la.at, lb.at});
        onLine[a].push_back({lb.at, v});
        onLine[b].push_back({la.at, v});
      }
    }
    int edgeCount = 0;
    for (size_t a = 0; a < plan.lines.size(); ++a) {
      auto& list = onLine[a];
      // Pairs sort by their position along the line, so neighbours in the list are neighbours on
      // the street. Two side streets meeting an avenue at one point from both sides enter that
      // vertex twice; left in, the duplicate would join the vertex to itself.
      std::sort(list.begin(), list.end());
      list.erase(std::unique(list.begin(), list.end(),
                             [](auto& p, auto& q) { return p.second == q.second; }),
                 list.end());
      const bool alongZ = plan.lines[a].alongZ;
      for (size_t i = 0; i + 1 < list.size(); ++i) {
        int u = list[i].second, w = list[i + 1].second;
        int forward = alongZ ? 1 : 0;
        // The edge is stored at both ends, so a walk can come from either direction. An along-z
        // line leaves u on side 1 and arrives at w on side 3.
        vertices[static_cast<size_t>(u)].edges[forward] = w;
        vertices[static_cast<size_t>(u)].kind[forward] = plan.lines[a].kind;
        vertices[static_cast<size_t>(w)].edges[Opposite(forward)] = u;
        vertices[static_cast<size_t>(w)].kind[Opposite(forward)] = plan.lines[a].kind;
        ++edgeCount;
      }
    }
    for (const Vertex& v : vertices)
      if (v.Degree() == 1)
        return Fail("a street ends without a junction at (" + std::to_string(static_cast<int>(v.at.x)) + ", " +
                    std::to_string(static_cast<int>(v.at.z)) + ")");
    // Junctions: three or four ends. Corners (two ends) are bends inside one road.
    std::map<int, int> junctionOf;
    for (size_t i = 0; i < vertices.size(); ++i) {
      if (vertices[i].Degree() < 3) continue;
      Junction j;
      j.at = vertices[i].at;
      // The stored index counts from 1, while junctionOf and the roads' fromJunction and
      // toJunction are positions from 0.
      j.index = static_cast<int>(plan.junctions.size()) + 1;
      double widest = 0;
      for (int s = 0; s < 4; ++s)
        if (vertices[i].edges[s] >= 0) widest = std::max(widest, RoadWidth(vertices[i].kind[s]));
      // Half the widest road plus 3 m: 11 where an avenue meets the junction, 8 elsewhere. Roads
      // starts its nodes beyond this distance.
      j.clearance = widest / 2 + 3;
      junctionOf[static_cast<int>(i)] = static_cast<int>(plan.junctions.size());
      plan.junctions.push_back(j);
    }
    // Roads: from each junction along each end not yet walked, through bends, to a junction.
    std::set<std::pair<int, int>> walked;
    for (size_t i = 0; i < vertices.size(); ++i) {
      if (!junctionOf.count(static_cast<int>(i))) continue;
      for (int s = 0; s < 4; ++s) {
        if (vertices[i].edges[s] < 0 || walked.count({static_cast<int>(i), s})) continue;
        Road r;
        r.kind = vertices[i].kind[s];
        r.fromJunction = junctionOf[static_cast<int>(i)];
        r.fromSide = s;
        r.points.push_back(vertices[i].at);
        int at = static_cast<int>(i), side = s;
        walked.insert({at, side});
        for (;;) {
          int next = vertices[static_cast<size_t>(at)].edges[side];
          r.points.push_back(vertices[static_cast<size_t>(next)].at);
          int back = Opposite(side);
          walked.insert({next, back});
          if (junctionOf.count(next)) {
            r.toJunction = junctionOf[next];
            r.toSide = back;
            break;
          }
          // A vertex that is not a junction has two ends, so the one that is not the way back is
          // the way on.
          int out = -1;
          for (int t = 0; t < 4; ++t)
            if (t != back && vertices[static_cast<size_t>(next)].edges[t] >= 0) out = t;
          if (out < 0) return Fail("a street ends without a junction");
          walked.insert({next, out});
          at = next;
          side = out;
        }
        if (r.fromJunction == r.toJunction) return Fail("a street loops back to its own junction");
        // Road indexes also count from 1, so index - 1 is the position in plan.roads that the
        // junctions store. Only the from end is marked as a start, which tells a junction in which
        // direction the road's nodes run.
        r.index = static_cast<int>(plan.roads.size()) + 1;
        plan.junctions[static_cast<size_t>(r.fromJunction)].road[r.fromSide] = r.index - 1;
        plan.junctions[static_cast<size_t>(r.fromJunction)].roadStartsHere[r.fromSide] = true;
        plan.junctions[static_cast<size_t>(r.toJunction)].road[r.toSide] = r.index - 1;
        plan.roads.push_back(r);
      }
    }
    (void)edgeCount;
    return true;
  }

  static double Length(const std::vector<P2>& pts) {
    double d = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) d += std::hypot(pts[i + 1].x - pts[i].x, pts[i + 1].z - pts[i].z);
    return d;
  }
  // Gives the point s metres along the line of points: for (0,0), (100,0), (100,50) and s = 120 it
  // is (100,20). A distance past the end gives the last point, one below 0 the first, and a
  // segment without length is not divided by.
  static P2 Along(const std::vector<P2>& pts, double s) {
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      double seg = std::hypot(pts[i + 1].x - pts[i].x, pts[i + 1].z - pts[i].z);
      if (s <= seg || i + 2 == pts.size()) {
        double t = seg > 0 ? std::clamp(s / seg, 0.0, 1.0) : 0;
        return {pts[i].x + (pts[i + 1].x - pts[i].x) * t, pts[i].z + (pts[i + 1].z - pts[i].z) * t};
      }
      s -= seg;
    }
    return pts.back();
  }

  void Roads() {
    for (Road& r : plan.roads) {
      r.width = RoadWidth(r.kind);
      // The draw is made for side streets only; avenues and ring roads stay two-way.
      r.oneWay = r.kind == RoadKind::Side && rng.Chance(L.oneWayShare);
      r.widthDistance = r.oneWay ? 3 : (r.kind == RoadKind::Avenue ? 6 : 3);
      // A road's end nodes stand a car's stopping distance back from the crossing: a car held
      // at one by the lights stops before the junction, and one leaving a junction drives to a
      // point well down its new road, not round the corner of the block.
      const double length = Length(r.points);
      const double from = plan.junctions[static_cast<size_t>(r.fromJunction)].clearance;
      const double to = plan.junctions[static_cast<size_t>(r.toJunction)].clearance;
      // The approach shrinks on short roads so that 20 m remain between the end nodes where
      // possible. With clearances of 8 and 11, a 100 m road gets the full 8 and nodes from 16 to
      // 81, in four steps of 16.25; a 45 m road gets 3, and two nodes at 11 and 31.
      const double approach = std::clamp((length - from - to - 20) / 2, 0.0, kApproach);
      const double start = from + approach, end = length - to - approach;
      const int steps = std::max(1, static_cast<int>(std::ceil((end - start) / 20.0)));
      for (int i = 0; i <= steps; ++i) {
        P2 p = Along(r.points, start + (end - start) * i / steps);
        r.nodes.push_back({Round(p.x), Round(p.z)});
      }
    }
    for (Junction& j : plan.junctions) j.lights = rng.Chance(L.lightShare);
  }

  // ---- ground, buildings and props ----
  double HalfWidthOfLineAt(bool alongZ, double at) const {
    double w = 0;
    // Where several lines share the coordinate the widest counts. Zero means no such line, and the
    // block would then start on the coordinate itself.
    for (const StreetLine& l : plan.lines)
      if (l.alongZ == alongZ && std::abs(l.at - at) < 0.5) w = std::max(w, RoadWidth(l.kind) / 2);
    return w;
  }

  bool Blocks() {
    bool park = false;
    for (size_t s = 0; s < superBlocks.size(); ++s) {
      const Box2& sb = superBlocks[s];
      std::vector<double> xs = {sb.x0}, zs = {sb.z0};
      xs.insert(xs.end(), superCutsX[s].begin(), superCutsX[s].end());
      zs.insert(zs.end(), superCutsZ[s].begin(), superCutsZ[s].end());
      xs.push_back(sb.x1);
      zs.push_back(sb.z1);
      for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t k = 0; k + 1 < zs.size(); ++k) {
          Block b;
          // The lines are road middles, so each side moves in by half its road: between a ring
          // road at x = 20 and an avenue at 200, the block runs from 25 to 192.
          b.area = {Round(xs[i] + HalfWidthOfLineAt(true, xs[i])), Round(zs[k] + HalfWidthOfLineAt(false, zs[k])),
                    Round(xs[i + 1] - HalfWidthOfLineAt(true, xs[i + 1])),
                    Round(zs[k + 1] - HalfWidthOfLineAt(false, zs[k + 1]))};
          b.sidewalk = 4;
          // The park is tested first, so it wins if one block holds both the park point and the
          // plaza's middle.
          if (b.area.Contains(L.park)) {
            b.kind = GroundKind::Park;
            park = true;
          } else if (b.area.Contains(L.plaza.Middle())) b.kind = GroundKind::Plaza;
          plan.blocks.push_back(b);
        }
    }
    const double ring = RoadWidth(RoadKind::Ring) / 2;
    // The quay between the harbour road and the water, and the verges outside the ring road.
    plan.blocks.push_back({{L.land.x0, north() + ring, L.land.x1, L.quay}, GroundKind::Quay, 0});
    plan.blocks.push_back({{L.land.x0, L.land.z0, L.land.x1, south() - ring}, GroundKind::Verge, 0});
    plan.blocks.push_back({{L.land.x0, south() - ring, west() - ring, north() + ring}, GroundKind::Verge, 0});
    plan.blocks.push_back({{east() + ring, south() - ring, L.land.x1, north() + ring}, GroundKind::Verge, 0});
    if (!park)
      return Fail("park: [" + std::to_string(static_cast<int>(L.park.x)) + ", " +
                  std::to_string(static_cast<int>(L.park.z)) + "] lies on a street, not in a block");
    return true;
  }

  BuildingLook LookOf(const std::string& look) {
    static const std::map<std::string, BuildingLook> looks = {
        {"shop", BuildingLook::Shop},       {"warehouse", BuildingLook::Warehouse}, {"tower", BuildingLook::Tower},
        {"civic", BuildingLook::Civic},     {"carPark", BuildingLook::CarPark},     {"arena", BuildingLook::Arena},
        {"docks", BuildingLook::Docks},     {"rooftop", BuildingLook::Rooftop}};
    return looks.at(look);
  }

  void Buildings() {
    for (const Landmark& m : L.landmarks) {
      Building b;
      b.name = m.name;
      b.id = m.id;
      b.foot = m.Footprint();
      b.height = m.height;
      b.look = LookOf(m.look);
      b.tiers = b.look == BuildingLook::Tower ? 3 : 1;
      b.palette = rng.Int(0, 7);
      b.surface = b.look == BuildingLook::Warehouse || b.look == BuildingLook::Docks ? "Metal" : "Concrete";
      plan.buildings.push_back(b);
    }
    int count = 0;
    for (const Block& block : plan.blocks) {
      if (block.kind != GroundKind::Block) continue;
      // Buildings stand behind the sidewalk. What is left must measure 12 m or more each way.
      Box2 in = block.area.Grown(-block.sidewalk);
      if (in.Width() < 12 || in.Depth() < 12) continue;
      const bool longX = in.Width() >= in.Depth();
      const double across = longX ? in.Depth() : in.Width();
      // Deep blocks get two rows back to back. At 40 m across each is 18.5 deep with 3 m between;
      // at 70 the limit of 28 applies and leaves a 14 m yard.
      const int rows = across >= 40 ? 2 : 1;
      const double depth = rows == 2 ? std::min(across / 2 - 1.5, 28.0) : across;
      for (int row = 0; row < rows; ++row) {
        double along = longX ? in.x0 : in.z0;
        const double alongEnd = longX ? in.x1 : in.z1;
        while (alongEnd - along >= 10) {
          double w = std::min(rng.Range(14, 30), alongEnd - along);
          // A remainder under 10 m is too narrow for another building, so this one takes it: with
          // 35 m left and a width of 28 drawn, the building becomes 35 wide.
          if (alongEnd - along - w < 10) w = alongEnd - along;
          Box2 f;
          double d0 = row == 0 ? (longX ? in.z0 : in.x0) : (longX ? in.z1 : in.x1) - depth;
          if (longX) f = {along, d0, along + w, d0 + depth};
          else f = {d0, along, d0 + depth, along + w};
          // Must come before the landmark test skips the lot. Otherwise the loop would try the
          // same place again, and might never end where a landmark fills it.
          along += w + (rng.Chance(0.35) ? 3 : 0);  // an alley now and then
          bool clear = true;
          for (const Landmark& m : L.landmarks)
            if (f.Overlaps(m.Footprint(), 3)) clear = false;
          if (!clear) continue;
          Building b;
          b.foot = {Round(f.x0), Round(f.z0), Round(f.x1), Round(f.z1)};
          const P2 mid = b.foot.Middle();
          // Downtown is measured from the world's origin, not from the plaza. The harbour test
          // comes first, so a lot near both gets a warehouse.
          const double fromMiddle = std::hypot(mid.x, mid.z);
          if (mid.z > north() - 160) {  // the harbour side: sheds and warehouses
            b.look = BuildingLook::Warehouse;
            b.height = Round(rng.Range(7, 14));
            b.surface = "Metal";
          } else if (fromMiddle < 260) {  // downtown
            b.look = rng.Chance(0.5) ? BuildingLook::Tower : BuildingLook::Plain;
            b.height = Round(rng.Range(18, fromMiddle < 150 ? 90 : 50));
          } else {
            b.look = rng.Chance(0.4) ? BuildingLook::Shop : BuildingLook::Plain;
            b.height = Round(rng.Range(6, 22));
            if (b.look == BuildingLook::Shop && rng.Chance(0.3)) b.surface = "Wood";
          }
          b.tiers = b.look == BuildingLook::Tower && b.height > 40 ? rng.Int(2, 3) : 1;
          b.palette = rng.Int(0, 7);
          // Counted only for buildings that are placed, so the numbers have no gaps where a
          // landmark pushed one out.
          b.name = "Building" + std::to_string(++count);
          plan.buildings.push_back(b);
        }
      }
    }
  }

  // The nearest point on the sidewalk ring of a block, 1.5 m from the kerb.
  static P2 OnSidewalk(const Block& b, P2 p) {
    // Clamps the point into the block, then moves it to the closest side. In a block of 100 by 60
    // from the origin, (40,10) is 8.5 from the south line and becomes (40,1.5). Ties go to the
    // first side tested, so the middle of that block lands on its south side. The block must be at
    // least 3 m each way for the clamp to be valid.
    Box2 walk = b.area.Grown(-1.5);
    P2 q{std::clamp(p.x, walk.x0, walk.x1), std::clamp(p.z, walk.z0, walk.z1)};
    const double dx0 = q.x - walk.x0, dx1 = walk.x1 - q.x, dz0 = q.z - walk.z0, dz1 = walk.z1 - q.z;
    const double m = std::min({dx0, dx1, dz0, dz1});
    if (m == dx0) q.x = walk.x0;
    else if (m == dx1) q.x = walk.x1;
    else if (m == dz0) q.z = walk.z0;
    else q.z = walk.z1;
    return {Round(q.x), Round(q.z)};
  }

  const Block* BlockNear(P2 p) const {
    const Block* best = nullptr;
    double bestD = 1e18;
    // A point inside a block has distance 0 to it. Verges are left out, as nothing is placed on
    // them. The pointer goes into plan.blocks, so it holds only until that list changes.
    for (const Block& b : plan.blocks) {
      if (b.kind == GroundKind::Verge) continue;
      P2 c{std::clamp(p.x, b.area.x0, b.area.x1), std::clamp(p.z, b.area.z0, b.area.z1)};
      double d = std::hypot(c.x - p.x, c.z - p.z);
      if (d < bestD) {
        bestD = d;
        best = &b;
      }
    }
    return best;
  }

  void Props() {
    // Street furniture along each block's kerb: a lamp every 40 m, trees between on the
    // wider streets, a bench now and then.
    for (const Block& b : plan.blocks) {
      if (b.kind == GroundKind::Verge) continue;
      Box2 k = b.area.Grown(-1.0);
      struct Edge {
        P2 a, b;
        double heading;
      };
      // Edge 0 is the low-z side, which for the quay is the one facing the harbour road.
      const Edge edges[4] = {{{k.x0, k.z0}, {k.x1, k.z0}, 0},
                             {{k.x1, k.z0}, {k.x1, k.z1}, 270},
                             {{k.x1, k.z1}, {k.x0, k.z1}, 180},
                             {{k.x0, k.z1}, {k.x0, k.z0}, 90}};
      for (int e = 0; e < 4; ++e) {
        if (b.kind == GroundKind::Quay && e != 0) continue;  // the quay's street side only
        const Edge& ed = edges[e];
        const double len = std::hypot(ed.b.x - ed.a.x, ed.b.z - ed.a.z);
        // Edges shorter than 40 m get nothing. Others are split into n equal shares with a lamp in
        // the middle of each: 100 m gives two lamps, at 25 and 75. The second point, half a share
        // further on, falls at 50 and at the far corner.
        const int n = static_cast<int>(len / 40);
        for (int i = 1; i <= n; ++i) {
          double t = (i - 0.5) / n;
          P2 p{ed.a.x + (ed.b.x - ed.a.x) * t, ed.a.z + (ed.b.z - ed.a.z) * t};
          plan.props.push_back({PropKind::Lamp, {Round(p.x), Round(p.z)}, ed.heading});
          double t2 = std::min(1.0, t + 0.5 / n);
          P2 q{ed.a.x + (ed.b.x - ed.a.x) * t2, ed.a.z + (ed.b.z - ed.a.z) * t2};
          // In the park this place always gets a tree. Elsewhere it is a tree in 45 cases of 100
          // and a bench in about 14, a quarter of the remaining 55; otherwise it stays empty.
          if (b.kind == GroundKind::Park || rng.Chance(0.45))
            plan.props.push_back({PropKind::Tree, {Round(q.x), Round(q.z)}, 0});
          else if (rng.Chance(0.25))
            plan.props.push_back({PropKind::Bench, {Round(q.x), Round(q.z)}, ed.heading});
        }
      }
      if (b.kind == GroundKind::Park) {
        Box2 in = b.area.Grown(-8);
        // The two coordinates are drawn inside braces, which C++ evaluates from left to right, so
        // x comes before z with every compiler. As function arguments their order would be open,
        // and the city could differ.
        for (int i = 0; i < 24; ++i)
          plan.props.push_back({PropKind::Tree, {Round(rng.Range(in.x0, in.x1)), Round(rng.Range(in.z0, in.z1))}, 0});
        P2 m = b.area.Middle();
        for (int i = 0; i < 6; ++i)
          plan.props.push_back({PropKind::Bench, {Round(m.x - 15 + 6 * i), Round(m.z + 3)}, 180});
      }
      if (b.kind == GroundKind::Plaza) {
        // Benches in a row down the plaza's west side, clear of the open middle.
        const double x = L.plaza.x0 + 4;
        for (int i = 0; i < 8; ++i)
          plan.props.push_back({PropKind::Bench, {Round(x), Round(L.plaza.z0 + 15 + i * (L.plaza.Depth() - 30) / 7)}, 90});
      }
    }
    // A hydrant by the kerb of about every third block.
    for (const Block& b : plan.blocks) {
      if (b.kind != GroundKind::Block || !rng.Chance(0.35)) continue;
      Box2 k = b.area.Grown(-0.7);
      const int side = rng.Int(0, 3);
      // Keeps the hydrant in the middle part of its side, away from the corners.
      const double t = rng.Range(0.3, 0.7);
      P2 p = side == 0   ? P2{k.x0 + k.Width() * t, k.z0}
             : side == 1 ? P2{k.x1, k.z0 + k.Depth() * t}
             : side == 2 ? P2{k.x0 + k.Width() * t, k.z1}
                         : P2{k.x0, k.z0 + k.Depth() * t};
      plan.props.push_back({PropKind::Hydrant, {Round(p.x), Round(p.z)}, 0});
    }
    // Health pickups and the gunmen's patrol points on sidewalks across the city.
    std::vector<const Block*> streets;
    for (const Block& b : plan.blocks)
      if (b.kind == GroundKind::Block) streets.push_back(&b);
    for (int i = 0; i < 10; ++i) {
      const Block* b = streets[static_cast<size_t>(rng.Int(0, static_cast<int>(streets.size()) - 1))];
      P2 p = OnSidewalk(*b, {rng.Range(b->area.x0, b->area.x1), rng.Range(b->area.z0, b->area.z1)});
      plan.props.push_back({PropKind::Health, p, 0});
    }
    // Patrol points near the start, where the missions' fights happen, then across the city.
    const Block* home = BlockNear(L.start);
    Box2 h = home->area.Grown(-1.5);
    for (P2 p : {P2{h.x0, h.z0}, P2{h.x1, h.z0}, P2{h.x1, h.z1}, P2{h.x0, h.z1}})
      plan.props.push_back({PropKind::WayPoint, {Round(p.x), Round(p.z)}, 0});
    for (int i = 0; i < 12; ++i) {
      // Blocks are drawn with repeats, and the middle of a block always maps to the same sidewalk
      // point, so two patrol points can coincide.
      const Block* b = streets[static_cast<size_t>(rng.Int(0, static_cast<int>(streets.size()) - 1))];
      plan.props.push_back({PropKind::WayPoint, OnSidewalk(*b, b->area.Middle()), 0});
    }
    // Parked vehicles by the kerb of side streets, away from the junctions.
    int parked = 0;
    for (const Road& r : plan.roads) {
      // Four nodes mean more than 40 m between the road's end nodes. The middle pair used below is
      // then never an end node, which keeps parked vehicles off the junctions.
      if (r.kind != RoadKind::Side || r.nodes.size() < 4 || !rng.Chance(0.12) || parked >= 12) continue;
      const P2 a = r.nodes[r.nodes.size() / 2 - 1], b = r.nodes[r.nodes.size() / 2];
      const double dx = b.x - a.x, dz = b.z - a.z, len = std::hypot(dx, dz);
      // The direction turned a quarter to the right: driving towards +z, (0,1), gives (1,0), the
      // +x side. The heading below follows the same axes, 0 along +z and 90 along +x.
      const P2 right{dz / len, -dx / len};
      // Half up on the kerb, clear of the traffic's lane (3 to the right of the centre line).
      const double off = r.width / 2 + 0.4;
      const PropKind kinds[3] = {PropKind::ParkedCar, PropKind::ParkedJeep, PropKind::ParkedBike};
      double heading = std::atan2(dx, dz) * 180 / 3.14159265358979;
      plan.props.push_back({kinds[parked % 3], {Round((a.x + b.x) / 2 + right.x * off), Round((a.z + b.z) / 2 + right.z * off)},
                            Round(heading)});
      ++parked;
    }
  }

  void Spots() {
    for (const Landmark& m : L.landmarks) {
      // Blocks always adds the quay, so a block is found here and b is not null.
      const Block* b = BlockNear(m.position);
      // The quay's street side is its south edge; elsewhere the kerb nearest the landmark.
      const P2 near = b->kind == GroundKind::Quay ? P2{m.position.x, b->area.z0} : m.position;
      const P2 at = OnSidewalk(*b, near);
      const Box2 walk = b->area.Grown(-1.5);
      // Points from the sidewalk to the street. The spot's second point is 4.5 m out: 1.5 to the
      // kerb and 3 onto the road, so (50,26.5) on a south side gives (50,22). The 0.01 allows for
      // the rounding in OnSidewalk.
      P2 out{0, 0};
      if (at.x <= walk.x0 + 0.01) out = {-1, 0};
      else if (at.x >= walk.x1 - 0.01) out = {1, 0};
      else if (at.z <= walk.z0 + 0.01) out = {0, -1};
      else out = {0, 1};
      plan.spots.push_back({m.id, at, {Round(at.x + out.x * 4.5), Round(at.z + out.z * 4.5)}});
    }
    plan.start = L.start;  // in the open plaza
  }

  // The order matters: CheckLandmarks fills the list the streets avoid, Graph needs the lines,
  // Roads needs the junctions' clearances, and Props and Spots search the finished blocks.
  // Swapping stages that draw random numbers would also give another city for the same seed.
  bool Run() {
    plan.layout = L;
    if (!CheckLandmarks()) return false;
    std::vector<double> xs, zs;
    if (!Lines(xs, zs)) return false;
    if (!Graph()) return false;
    Roads();
    if (!Blocks()) return false;
    Buildings();
    Props();
    Spots();
    return true;
  }
};

}  // namespace

bool MakePlan(const Layout& layout, Plan& plan, std::string& error) {
  // Starts from an empty plan, since the stages only append. The caller's old plan is lost even if
  // planning fails, and a failed plan may be partly filled. The layout must not be the plan's own
  // copy, which this line would wipe.
  plan = Plan();
  Planner p(layout, plan, error);
  return p.Run();
}

}  // namespace cc::city
