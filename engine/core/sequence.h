#pragma once
// Timed sequences: a component's routine that runs over several frames, written as a C++20
// coroutine returning Sequence and started with Component::StartSequence(Foo(args)):
//
//   Sequence UIManager::GameOver(bool won) {
//     co_await Wait(2.0f);           // game time: stands still while the time scale is 0
//     ...
//     co_await WaitRealtime(3.0f);   // real time: runs on while paused
//     co_await NextFrame();
//     co_await Until([&] { return op->isDone; });
//     co_await OtherSequence();      // runs a nested sequence to its end
//   }
//
// A sequence belongs to its component's object: it ends when the object is destroyed or
// deactivated, or by StopSequence / StopAllSequences. Every wait lasts at least until the
// next frame's resume point, as does Wait(0).
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace cc {

class Component;

class Sequence {
 public:
  enum class WaitKind { Started, NextFrame, GameTime, RealTime, Until };

  struct promise_type {
    WaitKind kind = WaitKind::Started;
    double until = 0;           // game or real time to resume at
    int64_t suspendFrame = -1;  // resume no earlier than the frame after this one
    std::function<bool()> predicate;
    std::exception_ptr error;
    std::shared_ptr<bool> finished = std::make_shared<bool>(false);
    Component* owner = nullptr;  // set when started

    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept {
      *finished = true;
      return {};
    }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = o.handle_;
      o.handle_ = {};
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() {
    if (handle_) handle_.destroy();
  }

  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

  // co_await on a sequence runs it as a nested sequence of the awaiting one's component.
  // (Awaiters hold nothing that owns memory: g++ 12 may copy an awaiter bit for bit and
  // destroy both copies, so ownership lives in the promise instead.)
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child; }
    void await_suspend(Handle parent);
    void await_resume() const noexcept {}
  };
  ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

 private:
  Handle handle_;
};

// Identifies a started sequence for StopSequence.
struct SequenceId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
};

struct Wait {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};

struct WaitRealtime {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};

// Resumes once the predicate holds (checked once a frame). The predicate is handed to the
// engine when the Until is made, so the awaiter itself owns nothing (see ChildAwaiter).
// A lambda written inside the co_await may capture only references and `this`; one that
// holds values needing clean-up (a shared_ptr, a string) is named first:
//   auto loaded = [op] { return op->isDone; };
//   co_await Until(loaded);
struct Until {
  template <class F>
  explicit Until(F&& predicate) {
    static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::decay_t<F>>,
                  "name a predicate that captures values before awaiting it (see the note on Until)");
    Stage(std::function<bool()>(std::forward<F>(predicate)));
  }
  bool await_ready() const;
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}

 private:
  static void Stage(std::function<bool()> predicate);
};

}  // namespace cc
