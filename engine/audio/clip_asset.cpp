// Clips as scene assets: a field of type std::shared_ptr<AudioClip> names either a WAV file
// under assets/ ("audio/horn.wav") or a generated placeholder ("gen:ring"). Generated clips
// are made once per data dir and read back from its clips/ folder after that.
#include "engine/audio/audio_clip.h"
#include "engine/audio/clip_cache.h"
#include "engine/audio/clip_generator.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"

namespace cc {
namespace {

std::shared_ptr<AudioClip> LoadClipAsset(const std::string& path, std::string& error) {
  ClipLoad load;
  if (IsGeneratedClipName(path)) {
    const Engine* engine = Engine::CurrentOrNull();
    const std::filesystem::path data = engine ? engine->options().dataDir : std::filesystem::path();
    load = GenerateClipCached(path, data.empty() ? data : data / "clips");
  } else {
    const std::filesystem::path file = Assets::Resolve(path);
    if (file.empty()) {
      error = "a clip path must stay inside the assets folder";
      return nullptr;
    }
    if (file.extension() != ".wav") {
      error = "a clip is a .wav file or a generated clip (gen:ring, gen:music, ...)";
      return nullptr;
    }
    load = LoadWav(file.string(), path);
  }
  if (load) return load.clip;
  // The scene loader names the asset already; keep only the reason.
  const std::string prefix = path + ": ";
  error = load.error.rfind(prefix, 0) == 0 ? load.error.substr(prefix.size()) : load.error;
  return nullptr;
}

const bool registered = [] {
  Assets::RegisterLoader<AudioClip>(LoadClipAsset);
  return true;
}();

}  // namespace
}  // namespace cc
