#pragma once
// Where the platform services write their diagnostic lines (refused addresses, analytics
// write errors, ignored ad calls). By default the lines go to stderr; the engine points the
// sink at its own log so they land in citycall.log beside the game's lines.
#include <functional>
#include <string>

namespace cc {

using PlatformLogSink = std::function<void(const std::string& line)>;

// Writes one line through the current sink. Safe from any thread (the ad network's worker
// writes through it too).
void PlatformLog(const std::string& line);

// Replaces the sink; an empty function restores stderr. Returns the previous sink so a
// test can put it back.
PlatformLogSink SetPlatformLogSink(PlatformLogSink sink);

}  // namespace cc
