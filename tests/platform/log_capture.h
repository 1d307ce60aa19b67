/*
 * Swaps in a sink that stores each line under a mutex and restores the replaced one on
 * destruction, so nested captures must end in reverse order.
 */
#pragma once
// Collects the platform's log lines during one test and puts the previous sink back.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/platform_log.h"

namespace cc::testing {

class LogCapture {
 public:
  LogCapture() {
    previous_ = SetPlatformLogSink([this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~LogCapture() { SetPlatformLogSink(std::move(previous_)); }

  // Returns a copy made under the lock, so callers can index it while further lines arrive.
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool Contains(const std::string& part) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  PlatformLogSink previous_;
};

}  // namespace cc::testing
