/*
 * Runs simulated ads on one worker thread fed by a heap of timed deliveries. Loading or showing an
 * ad changes its unit's phase under the mutex and queues a function; the worker takes it out once
 * the clock reaches its due time and runs it with the mutex released, so handlers may call back
 * into the network. Load results and show endings check phase and ticket again before they fire,
 * because a newer load, an early close or a destroy may have overtaken them. The real and the
 * manual clock drive the same queue.
 */
#include "engine/platform/ad_network.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/platform/ads.h"
#include "engine/platform/platform_log.h"

namespace cc {

const AdSize AdSize::Banner{320, 50};
const AdSize AdSize::MediumRectangle{300, 250};
const AdSize AdSize::Leaderboard{728, 90};

const char* AdFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::RewardedVideo: return "rewarded video";
  }
  // Reached only by a value outside the enum.
  return "ad";
}

namespace {

using Phase = detail::AdUnit::Phase;

// Soonest first; among events due together, the one scheduled first.
bool Later(const auto& a, const auto& b) {
  // Standard heaps keep the greatest element in front, so comparing by "later" puts the soonest
  // there. With showDuration 0 the opening and the end of a show are due together, and the lower
  // order keeps the opening first.
  return a.due != b.due ? a.due > b.due : a.order > b.order;
}

}  // namespace

SimulatedAdNetwork::SimulatedAdNetwork(AdNetworkSettings settings)
    : settings_(std::move(settings)),
      random_(settings_.seed),
      realStart_(std::chrono::steady_clock::now()) {
  rewarded_.reset(new RewardBasedVideoAd(*this));
  RegisterLocked(rewarded_->unit_);  // no worker yet, nothing to race with
  // Started last, because WorkerLoop uses the mutex, queue and clock members at once.
  worker_ = std::thread([this] { WorkerLoop(); });
}

SimulatedAdNetwork::~SimulatedAdNetwork() {
  {
    // The worker tests stop_ before each delivery, so what is still queued is dropped, while a
    // delivery already running finishes before join returns.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

SimulatedAdNetwork& SimulatedAdNetwork::Default() {
  static SimulatedAdNetwork network;
  return network;
}

// The clock mode, its reading and paced delivery survive a reset; the settings, draws, queue and
// ad units do not.
void SimulatedAdNetwork::Reset(AdNetworkSettings settings) {
  std::unique_lock lock(mutex_);
  // Let a delivery in progress finish so no old handler runs after the reset.
  idle_.wait(lock, [this] { return !delivering_ || std::this_thread::get_id() == worker_.get_id(); });
  queue_.clear();
  settings_ = std::move(settings);
  random_.seed(settings_.seed);
  initialized_ = false;
  showing_.reset();
  interstitialShows_.clear();
  for (auto& weak : units_) {
    if (auto unit = weak.lock()) {
      unit->phase = Phase::Destroyed;
      unit->onScreen = false;
    }
  }
  units_.clear();
  // The loop above marked the rewarded video's unit destroyed too, and units_ is now empty, so the
  // unit it holds after Forget is registered again.
  rewarded_->Forget();
  RegisterLocked(rewarded_->unit_);
}

AdNetworkSettings SimulatedAdNetwork::Settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

// ---- clock ----

double SimulatedAdNetwork::NowLocked() const {
  // Callers hold mutex_, which is not recursive; they must use this and not Now(), which would
  // lock it a second time.
  if (manualClock_) return manualNow_;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart_).count();
}

double SimulatedAdNetwork::Now() const {
  std::lock_guard lock(mutex_);
  return NowLocked();
}

void SimulatedAdNetwork::UseManualClock(double startSeconds) {
  {
    std::lock_guard lock(mutex_);
    const double now = NowLocked();
    // Keep what is pending at the same distance from the new now.
    for (Pending& p : queue_) p.due = startSeconds + (p.due - now);
    if (showing_) showingUntil_ = startSeconds + (showingUntil_ - now);
    manualClock_ = true;
    manualNow_ = startSeconds;
  }
  wake_.notify_all();
}

void SimulatedAdNetwork::UseRealClock() {
  {
    std::lock_guard lock(mutex_);
    // Read before the flag changes: the same call answers in manual time here and in real time two
    // lines down.
    const double now = NowLocked();
    manualClock_ = false;
    const double real = NowLocked();
    for (Pending& p : queue_) p.due = real + (p.due - now);
    if (showing_) showingUntil_ = real + (showingUntil_ - now);
  }
  wake_.notify_all();
}

void SimulatedAdNetwork::SetClockTime(double seconds) {
  {
    std::lock_guard lock(mutex_);
    if (!manualClock_) return;
    manualNow_ = std::max(manualNow_, seconds);
    // The worker sleeps until something falls due: a clock that only moves on wakes nobody
    // (the headless engine sets it every frame).
    if (queue_.empty() || queue_.front().due > manualNow_) return;
  }
  wake_.notify_all();
}

void SimulatedAdNetwork::WaitIdle() {
  // The worker would be waiting for its own delivery to end.
  if (std::this_thread::get_id() == worker_.get_id()) return;
  std::unique_lock lock(mutex_);
  // Nothing in hand and nothing due: no need to wake the worker to find that out.
  if (!delivering_ && (queue_.empty() || queue_.front().due > NowLocked())) return;
  // A count and not a flag, since several threads may wait at once and paced delivery must go on
  // until the last one leaves.
  ++pumping_;
  wake_.notify_all();
  // The clock is read anew at each check, so events that handlers schedule for right now are also
  // delivered before this returns.
  idle_.wait(lock, [this] {
    return !delivering_ && (queue_.empty() || queue_.front().due > NowLocked());
  });
  --pumping_;
}

void SimulatedAdNetwork::SetPacedDelivery(bool paced) {
  {
    std::lock_guard lock(mutex_);
    paced_ = paced;
  }
  // Turning pacing off must wake the worker, which may be sleeping on events already due.
  wake_.notify_all();
}

std::thread::id SimulatedAdNetwork::WorkerThreadId() const { return worker_.get_id(); }

// Call with mutex_ held. The function runs later without it, so it must lock before touching
// network state and must own what it uses, as the captured unit pointers do.
void SimulatedAdNetwork::Schedule(double due, std::function<void()> deliver) {
  queue_.push_back({due, order_++, std::move(deliver)});
  std::push_heap(queue_.begin(), queue_.end(), [](auto& a, auto& b) { return Later(a, b); });
  wake_.notify_all();
}

// Each pass judges the queue and clock from scratch after a wait, so a spurious wake, a clock
// switch or a reset needs no special handling.
void SimulatedAdNetwork::WorkerLoop() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (queue_.empty() || (paced_ && pumping_ == 0)) {
      wake_.wait(lock);
      continue;
    }
    const double now = NowLocked();
    const double due = queue_.front().due;
    if (due > now) {
      // Manual time has no real length to sleep for; only a notification can bring the event
      // closer.
      if (manualClock_) {
        wake_.wait(lock);
      } else {
        wake_.wait_for(lock, std::chrono::duration<double>(due - now));
      }
      continue;
    }
    std::pop_heap(queue_.begin(), queue_.end(), [](auto& a, auto& b) { return Later(a, b); });
    Pending next = std::move(queue_.back());
    queue_.pop_back();
    // Set before unlocking: the event has left the queue but is not finished, and WaitIdle and
    // Reset must still see it.
    delivering_ = true;
    lock.unlock();
    next.deliver();
    next.deliver = nullptr;  // drop what it captured before taking the lock again
    lock.lock();
    delivering_ = false;
    idle_.notify_all();
  }
}

// ---- the SDK's side ----

bool SimulatedAdNetwork::IsInitialized() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

RewardBasedVideoAd& SimulatedAdNetwork::RewardedVideo() { return *rewarded_; }

void SimulatedAdNetwork::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
  std::lock_guard lock(mutex_);
  Schedule(NowLocked() + settings_.initLatency, [this, onComplete = std::move(onComplete)] {
    {
      // The lock ends before the callback, which may therefore use the network and already finds
      // IsInitialized true.
      std::lock_guard inner(mutex_);
      initialized_ = true;
    }
    if (onComplete) onComplete(InitializationStatus{true});
  });
}

void SimulatedAdNetwork::Register(const std::shared_ptr<detail::AdUnit>& unit) {
  std::lock_guard lock(mutex_);
  RegisterLocked(unit);
}

void SimulatedAdNetwork::RegisterLocked(const std::shared_ptr<detail::AdUnit>& unit) {
  // Units are held weakly, so the list does not keep ads alive; dropping the dead ones here stops
  // it growing with every ad ever made.
  units_.erase(std::remove_if(units_.begin(), units_.end(),
                              [](const auto& w) { return w.expired(); }),
               units_.end());
  units_.push_back(unit);
}

bool SimulatedAdNetwork::IsTestUnit(const std::string& unitId) const {
  return unitId == settings_.testBannerUnitId || unitId == settings_.testInterstitialUnitId ||
         unitId == settings_.testRewardedVideoUnitId;
}

double SimulatedAdNetwork::Draw() {
  // 53 random bits into [0, 1): the same on every standard library, unlike the
  // distributions.
  return static_cast<double>(random_() >> 11) * 0x1.0p-53;
}

void SimulatedAdNetwork::Load(const std::shared_ptr<detail::AdUnit>& unit,
                              const AdRequest& request, const std::string& unitId) {
  (void)request;  // every request is accepted; keywords do not change the simulated fill
  std::lock_guard lock(mutex_);
  if (unit->phase == Phase::Destroyed) {
    PlatformLog(std::string("Ad load ignored: the ") + AdFormatName(unit->format) +
                " was destroyed");
    return;
  }
  if (unit->phase == Phase::Showing) {
    PlatformLog(std::string("Ad load ignored: the ") + AdFormatName(unit->format) +
                " is on screen");
    return;
  }
  unit->unitId = unitId;
  // Loading again over a loaded ad gives that ad up until the new answer arrives.
  unit->phase = Phase::Loading;
  // If a second load raises the ticket from 1 to 2 while the first is pending, the first delivery
  // finds 2 instead of 1 and stays silent.
  const std::uint64_t ticket = ++unit->loadTicket;
  std::string failure;
  // Drawn before the unit id is looked at, so every accepted load uses up one draw and the
  // sequence of a seed does not depend on the ids.
  const double draw = Draw();
  if (unitId.empty()) {
    failure = "Invalid ad unit id";
  } else if (!(IsTestUnit(unitId) && settings_.testUnitsAlwaysFill) &&
             draw >= settings_.fillRate) {
    failure = settings_.failureMessage;
  }
  Schedule(NowLocked() + settings_.loadLatency, [this, unit, ticket, failure] {
    {
      std::lock_guard inner(mutex_);
      if (unit->phase != Phase::Loading || unit->loadTicket != ticket) return;
      // The phase changes before the event fires, so a loaded handler can call Show straight away.
      unit->phase = failure.empty() ? Phase::Loaded : Phase::Idle;
      if (failure.empty() && unit->format == AdFormat::Banner) unit->onScreen = true;
    }
    if (failure.empty()) {
      unit->loaded.Fire();
    } else {
      unit->failedToLoad.Fire(failure);
    }
  });
}

// With a gap of 60, a cap of 1 and a window of 180, an interstitial shown at 100 blocks the next
// at 150 by the gap (50 < 60) and at 200 by the cap (one show within 180); at 280 it has left the
// window and the next may go up.
bool SimulatedAdNetwork::PacedOut(const detail::AdUnit& unit) const {
  if (unit.format != AdFormat::Interstitial || interstitialShows_.empty()) return false;
  const double now = NowLocked();
  if (settings_.interstitialMinGap > 0 && now - interstitialShows_.back() < settings_.interstitialMinGap) return true;
  if (settings_.interstitialCap > 0 && settings_.interstitialCapWindow > 0) {
    const auto inWindow = std::count_if(interstitialShows_.begin(), interstitialShows_.end(), [&](double t) {
      return now - t < settings_.interstitialCapWindow;
    });
    if (inWindow >= settings_.interstitialCap) return true;
  }
  return false;
}

bool SimulatedAdNetwork::IsLoaded(const detail::AdUnit& unit) const {
  std::lock_guard lock(mutex_);
  return unit.phase == Phase::Loaded && !PacedOut(unit);
}

bool SimulatedAdNetwork::IsDestroyed(const detail::AdUnit& unit) const {
  std::lock_guard lock(mutex_);
  return unit.phase == Phase::Destroyed;
}

bool SimulatedAdNetwork::Show(const std::shared_ptr<detail::AdUnit>& unit) {
  std::lock_guard lock(mutex_);
  if (unit->format == AdFormat::Banner || unit->phase != Phase::Loaded) return false;
  if (PacedOut(*unit)) {
    PlatformLog("Ad not shown: an interstitial was shown a short while ago");
    return false;
  }
  // One full-screen ad at a time, whatever its format. The refused unit stays loaded and can be
  // shown later.
  if (showing_) {
    PlatformLog(std::string("Ad not shown: a ") + AdFormatName(showing_->format) +
                " is already on screen");
    return false;
  }
  unit->phase = Phase::Showing;
  const std::uint64_t ticket = ++unit->showTicket;
  showing_ = unit;
  const double now = NowLocked();
  if (unit->format == AdFormat::Interstitial) interstitialShows_.push_back(now);
  showingUntil_ = now + settings_.showDuration;
  // Queued even though it is due now: mutex_ is held here, and the handlers belong on the worker.
  Schedule(now, [unit] {
    unit->opening.Fire();
    if (unit->format == AdFormat::RewardedVideo) unit->started.Fire();
  });
  Schedule(showingUntil_, [this, unit, ticket] { FinishShow(unit, ticket, true); });
  return true;
}

// Ends a show on the worker, either at its planned time or after an early close; the ticket tells
// which of the two still counts.
void SimulatedAdNetwork::FinishShow(const std::shared_ptr<detail::AdUnit>& unit,
                                    std::uint64_t ticket, bool reward) {
  Reward prize;
  {
    std::lock_guard lock(mutex_);
    if (unit->phase != Phase::Showing || unit->showTicket != ticket) return;
    unit->phase = Phase::Idle;  // an ad is shown once; the next show needs a new load
    // After an early close another ad may already be on screen, and that one must stay.
    if (showing_ == unit) showing_.reset();
    // Copied under the lock, since Reset may replace the settings while the handlers run.
    prize = Reward{settings_.rewardType, settings_.rewardAmount};
  }
  // The reward comes before closed, so a closed handler can already tell whether it was earned.
  if (reward && unit->format == AdFormat::RewardedVideo) unit->rewarded.Fire(prize);
  unit->closed.Fire();
}

void SimulatedAdNetwork::Destroy(const std::shared_ptr<detail::AdUnit>& unit) {
  std::lock_guard lock(mutex_);
  // Load answers and show endings still queued find this phase and return without firing, so no
  // closed event follows from them.
  unit->phase = Phase::Destroyed;
  unit->onScreen = false;
  if (showing_ == unit) showing_.reset();
}

// ---- what the player sees and does ----

AdScreen SimulatedAdNetwork::Screen() const {
  std::lock_guard lock(mutex_);
  AdScreen screen;
  for (const auto& weak : units_) {
    auto unit = weak.lock();
    if (!unit || unit->format != AdFormat::Banner || !unit->onScreen) continue;
    screen.banners.push_back({unit->unitId, unit->size, unit->position, IsTestUnit(unit->unitId)});
  }
  if (showing_) {
    screen.fullScreen = AdScreen::FullScreen{showing_->unitId, showing_->format,
                                             std::max(0.0, showingUntil_ - NowLocked()),
                                             IsTestUnit(showing_->unitId)};
  }
  return screen;
}

bool SimulatedAdNetwork::ClickBanner() {
  std::lock_guard lock(mutex_);
  for (const auto& weak : units_) {
    auto unit = weak.lock();
    if (!unit || unit->format != AdFormat::Banner || !unit->onScreen) continue;
    // One delivery fires all three, so no other queued event can come between them.
    Schedule(NowLocked(), [unit] {
      unit->opening.Fire();
      unit->leavingApplication.Fire();
      unit->closed.Fire();
    });
    return true;
  }
  return false;
}

bool SimulatedAdNetwork::ClickFullScreenAd() {
  std::lock_guard lock(mutex_);
  if (!showing_) return false;
  // The delivery needs its own reference, because showing_ may be cleared before it runs. The ad
  // itself stays up.
  auto unit = showing_;
  Schedule(NowLocked(), [unit] { unit->leavingApplication.Fire(); });
  return true;
}

bool SimulatedAdNetwork::CloseFullScreenAd() {
  std::lock_guard lock(mutex_);
  if (!showing_) return false;
  auto unit = showing_;
  // The screen is free at once, though the unit stays in the Showing phase until FinishShow runs;
  // a second call returns false.
  showing_.reset();
  // A new ticket drops the close planned for the end of the show: this one replaces it,
  // and a video closed early earns nothing.
  const std::uint64_t ticket = ++unit->showTicket;
  // If the show took ticket 1, this close takes 2: the planned end no longer matches, and this one
  // does.
  Schedule(NowLocked(), [this, unit, ticket] { FinishShow(unit, ticket, false); });
  return true;
}

// assets/ad_network.json: {"fillRate": 0.8, "testUnitsAlwaysFill": false,
//   "interstitialMinGap": 60, "interstitialCap": 1, "interstitialCapWindow": 180}
bool ReadAdNetworkSettings(const std::string& text, const std::string& source, AdNetworkSettings& settings,
                           std::string& error) {
  // With exceptions turned off, malformed text yields a discarded value, which the next check
  // reports.
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    error = source + ": the ad network settings must be a JSON object";
    return false;
  }
  // Fields are read into a copy, so an error in a later field leaves the caller's settings
  // untouched, and fields not named keep their given values.
  AdNetworkSettings read = settings;
  for (const auto& [field, value] : root.items()) {
    auto number = [&, &field = field, &value = value](double& out, double max) {
      // Both ends of the range are allowed, and whole numbers count as numbers.
      if (!value.is_number() || value.get<double>() < 0 || value.get<double>() > max) {
        error = source + ": \"" + field + "\" must be a number from 0 to " + std::to_string(static_cast<int>(max));
        return false;
      }
      out = value.get<double>();
      return true;
    };
    bool ok = true;
    if (field == "fillRate") {
      ok = number(read.fillRate, 1);
    } else if (field == "loadLatency") {
      ok = number(read.loadLatency, 60);
    } else if (field == "showDuration") {
      ok = number(read.showDuration, 600);
    } else if (field == "interstitialMinGap") {
      ok = number(read.interstitialMinGap, 86400);
    } else if (field == "interstitialCapWindow") {
      ok = number(read.interstitialCapWindow, 86400);
    } else if (field == "interstitialCap") {
      double cap = 0;
      ok = number(cap, 1000);
      // A fraction is cut off: 1.9 becomes 1.
      read.interstitialCap = static_cast<int>(cap);
    } else if (field == "note") {
      // a line for the people who edit the file
    } else if (field == "testUnitsAlwaysFill") {
      if (!value.is_boolean()) {
        error = source + ": \"testUnitsAlwaysFill\" must be true or false";
        return false;
      }
      read.testUnitsAlwaysFill = value.get<bool>();
    } else {
      // Unknown names are refused, so a misspelled field is reported and does not pass unnoticed.
      error = source + ": unknown field \"" + field + "\"";
      return false;
    }
    if (!ok) return false;
  }
  settings = read;
  return true;
}

}  // namespace cc
