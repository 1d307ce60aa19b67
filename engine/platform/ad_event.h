#pragma once
// One event of an ad object (loaded, failed to load, opening, ...). Subscribers are plain
// std::function handlers; the ad network calls them on its own worker thread, so the list is
// guarded by a mutex.
//
// The guarantee a game component needs: once Unsubscribe(id) has returned, that handler is
// never called again, so a component can remove its handlers in OnDestroy and be freed.
// That is why dispatch holds the event's (recursive) mutex while it calls the handlers:
// an Unsubscribe from another thread waits for a running handler to finish, while a
// handler may still subscribe or unsubscribe on its own thread without deadlocking.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace cc {

using AdSubscription = std::uint64_t;

template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;

  AdEvent() = default;
  AdEvent(const AdEvent&) = delete;
  AdEvent& operator=(const AdEvent&) = delete;

  // Adds a handler; the same function subscribed twice runs twice, like the SDK's `+=`.
  AdSubscription Subscribe(Handler handler) {
    std::lock_guard lock(mutex_);
    const AdSubscription id = nextId_++;
    slots_.push_back({id, std::make_shared<Entry>(Entry{std::move(handler), true})});
    return id;
  }

  // Removes a handler; false when the id is unknown (already removed, or never given).
  bool Unsubscribe(AdSubscription id) {
    std::lock_guard lock(mutex_);
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
      if (it->id == id) {
        it->entry->alive = false;  // a dispatch holding a copy of the list skips it
        slots_.erase(it);
        return true;
      }
    }
    return false;
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    for (Slot& slot : slots_) slot.entry->alive = false;
    slots_.clear();
  }

  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return slots_.size();
  }

  // Calls every handler present when the dispatch started and still present when its turn
  // comes, in subscription order.
  void Fire(const Args&... args) {
    std::lock_guard lock(mutex_);
    const std::vector<Slot> snapshot = slots_;
    for (const Slot& slot : snapshot) {
      if (slot.entry->alive) slot.entry->handler(args...);
    }
  }

 private:
  struct Entry {
    Handler handler;
    bool alive;  // guarded by mutex_
  };
  struct Slot {
    AdSubscription id;
    std::shared_ptr<Entry> entry;
  };

  mutable std::recursive_mutex mutex_;
  std::vector<Slot> slots_;
  AdSubscription nextId_ = 1;
};

}  // namespace cc
