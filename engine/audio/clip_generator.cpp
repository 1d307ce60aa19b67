/*
 * Builds a mono clip from a name such as "gen:ring:freq=300,seed=2". GenerateClip finds the kind
 * in Kinds(), lays the settings from the name over the kind's defaults, checks them against
 * kLimits, seeds a Noise and lets the kind's function fill a zeroed buffer, which Normalise then
 * scales to the volume setting. The samples depend on the order and number of Noise draws, so a
 * draw added to a function changes the ones after it. A bad name comes back as an error text with
 * a null clip.
 */
#include "engine/audio/clip_generator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>

namespace cc {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kGeneratedClipRate;

// Our own small generator: the standard distributions differ between libraries, and these
// clips must come out the same everywhere.
struct Noise {
  std::uint64_t state;
  explicit Noise(std::uint64_t seed)
      : state(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The shift keeps the top 53 bits, as many as a double holds exactly, and the factor is 2^-53,
  // so the largest result is just below 1 and never rounds up to it.
  double Unit() { return (Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
  double Signed() { return Unit() * 2.0 - 1.0; }                         // [-1, 1)
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
};

// Two-pole resonator: rings at `freq` with bandwidth `width`; used for formants and bodies.
struct Resonator {
  double b1 = 0, b2 = 0, gain = 1, y1 = 0, y2 = 0;
  // Sets only the coefficients and keeps y1 and y2, so a resonator retuned in mid-clip carries on
  // from its current swing instead of jumping to zero. A positive width keeps r below 1, which
  // makes the ringing die away; a wider band dies faster.
  void Tune(double freq, double width) {
    const double r = std::exp(-kPi * width / kRate);
    b1 = 2.0 * r * std::cos(2.0 * kPi * freq / kRate);
    b2 = r * r;
    gain = 1.0 - r;
  }
  double Step(double x) {
    const double y = gain * x + b1 * y1 - b2 * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};

struct OnePole {  // gentle low-pass
  double a, y = 0;
  // The factor a lies between 0 and 1: each step moves y that fraction of the way to the input,
  // and a higher cutoff moves it further.
  explicit OnePole(double cutoff) : a(1.0 - std::exp(-2.0 * kPi * cutoff / kRate)) {}
  double Step(double x) { return y += a * (x - y); }
};

using Params = std::map<std::string, double>;

// The keys in defaults are also the list of settings the kind accepts, next to seed, which
// GenerateClip adds for all kinds.
struct Kind {
  Params defaults;
  std::function<void(std::vector<float>&, const Params&, Noise&)> make;
};

double Sine(double phase) { return std::sin(2.0 * kPi * phase); }

// Scales the whole clip so its loudest sample is `peak`.
void Normalise(std::vector<float>& s, double peak) {
  float top = 0;
  for (float v : s) top = std::max(top, std::fabs(v));
  // A silent clip has no peak to scale from, and dividing by it would fill the clip with NaN.
  if (top <= 0) return;
  const float k = static_cast<float>(peak / top);
  for (float& v : s) v *= k;
}

// Short ramps at both ends so one-shot clips start and stop without a click.
void FadeEdges(std::vector<float>& s, double seconds) {
  // Each ramp takes at most half the clip, so the two never overlap. The first and last samples
  // become exactly 0; when n is 0 the loop, and with it the division by n, is skipped.
  const std::size_t n = std::min(s.size() / 2, static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < n; ++i) {
    const float k = static_cast<float>(i) / static_cast<float>(n);
    s[i] *= k;
    s[s.size() - 1 - i] *= k;
  }
}

// A frequency nudged so that a whole number of cycles fits the clip: the loop seam is silent.
double LoopFrequency(double freq, std::size_t frames) {
  const double seconds = frames / kRate;
  // For example, 51 Hz over 0.5 s is 25.5 cycles, which rounds to 26 and gives 52 Hz. At least one
  // cycle is kept, so a very short clip does not end up at 0 Hz.
  return std::max(1.0, std::round(freq * seconds)) / seconds;
}

void MakeTone(std::vector<float>& s, const Params& p, Noise&) {
  const double f = p.at("freq");
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(Sine(f * i / kRate));
  FadeEdges(s, 0.005);
}

void MakeEngine(std::vector<float>& s, const Params& p, Noise& noise) {
  const double f = LoopFrequency(p.at("freq"), s.size());
  // The firing rumble is a few harmonics with fixed random phases; all of them repeat
  // exactly over the clip, so the loop point cannot be heard.
  double phase[6];
  for (double& ph : phase) ph = noise.Unit();
  const double amp[6] = {1.0, 0.6, 0.45, 0.25, 0.18, 0.1};
  // Rounded separately because half of f need not fit: at 51 Hz over 1 s, half is 25.5 cycles and
  // becomes 26. It swings the loudness between 0.6 and 1. There is no FadeEdges here, since that
  // would make a dip at each loop.
  const double half = LoopFrequency(p.at("freq") * 0.5, s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = i / kRate;
    double v = 0;
    for (int h = 0; h < 6; ++h) v += amp[h] * Sine(f * (h + 1) * t + phase[h]);
    v *= 0.8 + 0.2 * Sine(half * t);
    s[i] = static_cast<float>(v);
  }
}

void MakeGunshot(std::vector<float>& s, const Params&, Noise& noise) {
  OnePole body(2500);
  double thumpPhase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = i / kRate;
    const double crack = body.Step(noise.Signed()) * std::exp(-t / 0.045);
    // The pitch falls from 135 Hz towards 45 Hz, so the phase is summed sample by sample;
    // multiplying the current pitch by t would bend the sweep.
    thumpPhase += (45.0 + 90.0 * std::exp(-t / 0.03)) / kRate;
    const double thump = Sine(thumpPhase) * std::exp(-t / 0.09);
    s[i] = static_cast<float>(1.6 * crack + 0.9 * thump);
  }
  FadeEdges(s, 0.002);
}

void MakeFootstep(std::vector<float>& s, const Params&, Noise& noise) {
  // Both the muffling and the thud's pitch are drawn, so different seeds sound like different
  // steps.
  OnePole muffle(noise.Range(500, 900));
  const double thud = noise.Range(70, 110);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = i / kRate;
    const double scuff = muffle.Step(noise.Signed()) * std::exp(-t / 0.025);
    const double knock = Sine(thud * t) * std::exp(-t / 0.02);
    s[i] = static_cast<float>(scuff + 0.5 * knock);
  }
  FadeEdges(s, 0.002);
}

void MakeRing(std::vector<float>& s, const Params& p, Noise&) {
  // Two 0.4 s bursts 0.2 s apart, then quiet until the clip loops. The two close tones
  // beat against each other like an old phone bell.
  const double f = p.at("freq");
  const double bursts[2][2] = {{0.0, 0.4}, {0.6, 1.0}};
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = i / kRate;
    double gate = 0;
    for (const auto& b : bursts) {
      if (t >= b[0] && t < b[1]) {
        const double edge = std::min(t - b[0], b[1] - t);
        // Each burst rises and falls over 10 ms: 5 ms after its start the gate is 0.5, and from 10
        // ms it is 1. Without the ramps each burst would click.
        gate = std::min(1.0, edge / 0.01);
      }
    }
    const double trill = 0.75 + 0.25 * Sine(20.0 * t);
    // The second tone is 9% higher, so at 440 Hz it is 479.6 Hz and the pair beats about 40 times
    // a second.
    s[i] = static_cast<float>(gate * trill * (Sine(f * t) + Sine(f * 1.09 * t)));
  }
}

// The table is filled once because MakeMusic asks for five notes per sample, and pow each time
// would be slow. Note 69 is 440 Hz and 57, an octave down, is 220 Hz; notes out of range are
// clamped to the table.
double MidiToHz(int note) {
  static const auto table = [] {
    std::array<double, 128> t{};
    for (int n = 0; n < 128; ++n) t[n] = 440.0 * std::pow(2.0, (n - 69.0) / 12.0);
    return t;
  }();
  return table[std::clamp(note, 0, 127)];
}

void MakeMusic(std::vector<float>& s, const Params& p, Noise& noise) {
  // Four chords a bar each, an eighth-note arpeggio above and the root on every beat.
  // The seed picks the key and the progression, so each music object can sound its own.
  static const int progressions[4][4] = {{0, 5, 3, 4}, {0, 3, 4, 4}, {5, 3, 0, 4}, {0, 4, 5, 3}};
  static const int scale[7] = {0, 2, 4, 5, 7, 9, 11};
  const int key = 45 + static_cast<int>(noise.Next() % 12);
  const int* prog = progressions[noise.Next() % 4];
  // At the default 96 bpm a beat is 0.625 s and a bar of four is 2.5 s, so the four chords fill
  // the default 10 s exactly. Changing bpm alone makes the loop cut the progression short or start
  // it again.
  const double beat = 60.0 / p.at("bpm");
  const double eighth = beat / 2;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = i / kRate;
    const long step = static_cast<long>(t / eighth);
    const double inStep = t - step * eighth;
    const int chord = prog[(step / 8) % 4];
    // Stacks every other note of the scale on the chord's degree, adding an octave when the index
    // wraps. Chord 5 gives scale[5] = 9, then scale[0] + 12 = 12 and scale[2] + 12 = 16.
    const int tones[3] = {scale[chord % 7], scale[(chord + 2) % 7] + ((chord + 2) >= 7 ? 12 : 0),
                          scale[(chord + 4) % 7] + ((chord + 4) >= 7 ? 12 : 0)};
    const int arp[4] = {0, 1, 2, 1};
    const double lead = MidiToHz(key + 12 + tones[arp[step % 4]]);
    const double leadPhase = lead * inStep;
    // A triangle wave between -1 and 1. Its phase counts from the start of the step, so each note
    // begins at the same point of the wave.
    const double tri = 2.0 * std::fabs(2.0 * (leadPhase - std::floor(leadPhase + 0.5))) - 1.0;
    double v = 0.35 * tri * std::exp(-inStep / 0.18);
    const double inBeat = t - static_cast<long>(t / beat) * beat;
    v += 0.45 * Sine(MidiToHz(key - 12 + tones[0]) * inBeat) * std::exp(-inBeat / 0.35);
    // The chord runs on t, not on the time within a step or beat, so it sounds on evenly under the
    // plucked notes.
    for (int k = 0; k < 3; ++k) v += 0.08 * Sine(MidiToHz(key + tones[k]) * t);
    // Notes that straddle the loop point are cut; a soft ramp hides it.
    s[i] = static_cast<float>(v);
  }
  FadeEdges(s, 0.01);
}

void MakeClick(std::vector<float>& s, const Params& p, Noise&) {
  const double f = p.at("freq");
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = i / kRate;
    s[i] = static_cast<float>(Sine(f * t) * std::exp(-t / 0.006));
  }
  FadeEdges(s, 0.001);
}

void MakeBabble(std::vector<float>& s, const Params& p, Noise& noise) {
  // A voice-like stand-in for the mission calls: a buzzing pulse at the speaker's pitch
  // shaped by two vowel formants, cut into syllables and words.
  static const double vowels[5][2] = {
      {730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {300, 870}};
  const double f0 = p.at("freq");
  Resonator low, high;
  OnePole hiss(3000);
  std::size_t i = 0;
  double pulse = 0;
  while (i < s.size()) {
    const double syllable = noise.Range(0.12, 0.28);
    // About one gap in four is long, like a pause between words; the rest only part the syllables.
    const double gap = noise.Unit() < 0.25 ? noise.Range(0.12, 0.3) : noise.Range(0.02, 0.06);
    const auto& v = vowels[noise.Next() % 5];
    low.Tune(v[0], 90);
    high.Tune(v[1], 120);
    const double pitch = f0 * noise.Range(0.85, 1.2);
    const double consonant = noise.Unit() < 0.6 ? 0.03 : 0.0;
    const std::size_t n = static_cast<std::size_t>(syllable * kRate);
    for (std::size_t k = 0; k < n && i < s.size(); ++k, ++i) {
      const double t = k / kRate;
      const double glide = 1.0 - 0.15 * t / syllable;  // each syllable falls a little
      // The phase is accumulated because the pitch glides, and wrapped to 0..1 so the line for
      // source can turn it into a sawtooth falling from 1 to -1.
      pulse += pitch * glide / kRate;
      pulse -= std::floor(pulse);
      const double source = 1.0 - 2.0 * pulse;
      // Rises over the first 20 ms and falls over the last 40 ms. Since k stays below n, t never
      // passes the syllable's end and the factor cannot turn negative.
      const double env = std::min(1.0, t / 0.02) * std::min(1.0, (syllable - t) / 0.04);
      double out = (low.Step(source) + 0.6 * high.Step(source)) * env;
      // Added after the envelope, so the hiss is heard from the syllable's first sample, while the
      // voice is still rising.
      if (t < consonant) out += 0.3 * hiss.Step(noise.Signed());
      s[i] = static_cast<float>(out);
    }
    const std::size_t quiet = static_cast<std::size_t>(gap * kRate);
    for (std::size_t k = 0; k < quiet && i < s.size(); ++k, ++i) s[i] = 0.0f;
  }
  FadeEdges(s, 0.005);
}

void MakeHorn(std::vector<float>& s, const Params& p, Noise&) {
  const double f = p.at("freq");
  OnePole soften(1800);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = i / kRate;
    const double a = Sine(f * t) > 0 ? 1.0 : -1.0;
    // A second square wave at 5:4, a major third: 500 Hz over the default 400. The sum takes only
    // the values -2, 0 and 2 until the low-pass rounds its steps.
    const double b = Sine(f * 1.25 * t) > 0 ? 1.0 : -1.0;
    s[i] = static_cast<float>(soften.Step(a + b));
  }
  FadeEdges(s, 0.01);
}

void MakeCrash(std::vector<float>& s, const Params&, Noise& noise) {
  double partials[5];
  // The partials are drawn freely rather than as multiples of one pitch, which sounds like metal
  // instead of a note. They fade more slowly than the noise, so they ring on after the impact.
  for (double& f : partials) f = noise.Range(300, 2400);
  OnePole crunch(4000);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = i / kRate;
    double v = crunch.Step(noise.Signed()) * std::exp(-t / 0.12);
    for (double f : partials) v += 0.2 * Sine(f * t) * std::exp(-t / 0.3);
    s[i] = static_cast<float>(v);
  }
  FadeEdges(s, 0.002);
}

// A new kind is one entry here. Each key its function reads with p.at must be in the defaults, and
// each default needs a range in kLimits, because both lookups throw on a missing key. Kinds
// without freq, such as gunshot, reject it as a setting.
const std::map<std::string, Kind>& Kinds() {
  static const std::map<std::string, Kind> kinds = {
      {"tone", {{{"freq", 440}, {"length", 1}, {"volume", 0.5}}, MakeTone}},
      {"engine", {{{"freq", 50}, {"length", 1}, {"volume", 0.6}}, MakeEngine}},
      {"gunshot", {{{"length", 0.35}, {"volume", 0.9}}, MakeGunshot}},
      {"footstep", {{{"length", 0.14}, {"volume", 0.5}}, MakeFootstep}},
      {"ring", {{{"freq", 440}, {"length", 2.4}, {"volume", 0.5}}, MakeRing}},
      {"music", {{{"bpm", 96}, {"length", 10}, {"volume", 0.4}}, MakeMusic}},
      {"click", {{{"freq", 2000}, {"length", 0.04}, {"volume", 0.5}}, MakeClick}},
      {"babble", {{{"freq", 140}, {"length", 2}, {"volume", 0.6}}, MakeBabble}},
      {"horn", {{{"freq", 400}, {"length", 0.6}, {"volume", 0.6}}, MakeHorn}},
      {"crash", {{{"length", 0.8}, {"volume", 0.8}}, MakeCrash}},
  };
  return kinds;
}

struct Limit {
  double lo, hi;
};
// The lower bounds also protect the arithmetic: bpm is a divisor in MakeMusic, and a length above
// 0 keeps the clip from being empty.
const std::map<std::string, Limit> kLimits = {
    {"freq", {1, 10000}},        {"length", {0.001, 600}}, {"volume", {0, 1}},
    {"seed", {0, 4294967295.0}}, {"bpm", {30, 300}},
};

// FNV-1a: a fixed hash, unlike std::hash, so the kind's name varies the seed the same way
// on every build.
std::uint64_t HashName(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

std::string Number(double v) {
  std::ostringstream out;
  // Ten digits print the largest seed limit as 4294967295; the stream's default of six would give
  // 4.29497e+09 in the error message.
  out << std::setprecision(10) << v;
  return out.str();
}

ClipLoad Bad(const std::string& name, const std::string& why) {
  return ClipLoad{nullptr, name + ": " + why};
}

}  // namespace

bool IsGeneratedClipName(const std::string& name) {
  return name.rfind(kGeneratedClipPrefix, 0) == 0;
}

std::vector<std::string> GeneratedClipKinds() {
  std::vector<std::string> out;
  for (const auto& [kind, _] : Kinds()) out.push_back(kind);
  return out;
}

ClipLoad GenerateClip(const std::string& name) {
  if (!IsGeneratedClipName(name)) return Bad(name, "not a generated clip name (gen:...)");
  const std::string rest = name.substr(4);
  const std::size_t colon = rest.find(':');
  const std::string kindName = rest.substr(0, colon);
  const auto kind = Kinds().find(kindName);
  if (kind == Kinds().end()) {
    std::string known;
    for (const auto& k : GeneratedClipKinds()) known += (known.empty() ? "" : ", ") + k;
    return Bad(name, "unknown generated clip '" + kindName + "' (known: " + known + ")");
  }

  Params params = kind->second.defaults;
  params.emplace("seed", 1);
  if (colon != std::string::npos) {
    const std::string list = rest.substr(colon + 1);
    std::size_t at = 0;
    // The <= lets an empty last item through to be refused, so "gen:ring:" and a trailing comma
    // are errors. For "freq=300,length=2", at goes from 0 to 9 to 18, past the size of 17, and the
    // loop ends.
    while (at <= list.size()) {
      const std::size_t comma = std::min(list.find(',', at), list.size());
      const std::string item = list.substr(at, comma - at);
      const std::size_t eq = item.find('=');
      if (eq == std::string::npos) return Bad(name, "setting '" + item + "' needs key=value");
      const std::string key = item.substr(0, eq);
      const std::string text = item.substr(eq + 1);
      if (!params.count(key)) return Bad(name, "'" + kindName + "' has no setting '" + key + "'");
      double value = 0;
      // from_chars ignores the locale, so the decimal sign is a point on every machine. The end
      // check refuses leftovers such as "3x", and isfinite refuses "inf" and "nan".
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return Bad(name, "setting '" + key + "' is not a number: '" + text + "'");
      const Limit lim = kLimits.at(key);
      if (value < lim.lo || value > lim.hi)
        return Bad(name, "setting '" + key + "' = " + text + " is outside " + Number(lim.lo) +
                             " .. " + Number(lim.hi));
      // A key given twice passes the checks each time, and the last value wins.
      params[key] = value;
      at = comma + 1;
    }
  }

  const std::size_t frames =
      std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(params["length"] * kRate)));
  std::vector<float> samples(frames, 0.0f);
  // A fraction is cut off, so seeds 1.2 and 1.9 sound the same although their names differ.
  const auto seed = static_cast<std::uint64_t>(params["seed"]);
  Noise noise(seed ^ HashName(kindName));
  kind->second.make(samples, params, noise);
  // Comes last, so the levels inside the Make functions matter only relative to each other, and a
  // volume of 0 gives a silent clip of full length.
  Normalise(samples, params["volume"]);
  return ClipLoad{std::make_shared<AudioClip>(name, 1, kGeneratedClipRate, std::move(samples)), {}};
}

}  // namespace cc
