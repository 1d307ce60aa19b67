/*
 * Keeps one process-wide sink behind a mutex and passes each line to it, or to stderr while the
 * sink is empty.
 */
#include "engine/platform/platform_log.h"

#include <cstdio>
#include <mutex>

namespace cc {
namespace {

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}

PlatformLogSink& Sink() {
  static PlatformLogSink sink;
  return sink;
}

}  // namespace

void PlatformLog(const std::string& line) {
  // Held while the sink runs, so lines do not interleave; a sink must not call PlatformLog or
  // SetPlatformLogSink itself.
  std::lock_guard lock(SinkMutex());
  if (Sink()) {
    Sink()(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

PlatformLogSink SetPlatformLogSink(PlatformLogSink sink) {
  std::lock_guard lock(SinkMutex());
  PlatformLogSink previous = std::move(Sink());
  Sink() = std::move(sink);
  return previous;
}

}  // namespace cc
