#pragma once
// A fresh run of the game for an ads test: a headless device the test sets up, the shared
// ad network with the settings the test wants (the engine starts it over with them), and a
// headless engine stepped one fixed frame at a time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/platform/ad_network.h"
#include "engine/platform/device.h"

namespace cc::test {

class AdsRun : public ::testing::Test {
 protected:
  AdsRun() { SetLogToStderr(false); }
  ~AdsRun() override {
    engine.reset();
    SimulatedAdNetwork::Default().Reset(AdNetworkSettings{});
    SetLogToStderr(true);
  }

  void Boot(int memoryMB = 4096, AdNetworkSettings settings = {}, EngineOptions options = {}) {
    engine.reset();
    device = &Device::UseHeadless();
    device->SetSystemMemoryMB(memoryMB);
    SimulatedAdNetwork::Default().Reset(std::move(settings));
    engine = std::make_unique<Engine>(std::move(options));
  }

  // A manager on its own root object, set up before its first frame.
  AdsManager& AddManager(const std::function<void(AdsManager&)>& setUp = {}) {
    AdsManager* ads = engine->CreateObject("AdsManager")->AddComponent<AdsManager>();
    if (setUp) setUp(*ads);
    return *ads;
  }

  SimulatedAdNetwork& network() { return SimulatedAdNetwork::Default(); }
  float Now() { return static_cast<float>(engine->time().time); }

  // One frame at a time, noting the game time of every request of each slot.
  struct Requests {
    std::vector<float> slot[4];
  };
  void Step(float gameSeconds, Requests* requests = nullptr) { StepUntil(Now() + gameSeconds, requests); }
  void StepUntil(float gameTime, Requests* requests = nullptr) {
    while (Now() < gameTime - 1e-4f) Frame(requests);
  }
  void StepReal(float realSeconds, Requests* requests = nullptr) {
    const int frames = static_cast<int>(realSeconds * 60.0f + 0.5f);
    for (int i = 0; i < frames; ++i) Frame(requests);
  }
  void Frame(Requests* requests = nullptr) {
    engine->RunFrames(1);
    AdsManager* ads = AdsManager::Instance;
    for (int k = 1; k <= 3; ++k) {
      const int count = ads ? ads->InterstitialRequests(k) : 0;
      for (int i = seen_[k]; i < count && requests; ++i) requests->slot[k].push_back(Now());
      seen_[k] = count;
    }
  }

  std::unique_ptr<Engine> engine;
  HeadlessDevice* device = nullptr;
  LogCapture log;

 private:
  int seen_[4] = {};
};

}  // namespace cc::test
