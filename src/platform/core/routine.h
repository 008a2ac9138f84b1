// Waiting routines: C++20 coroutines that read like a list of steps.
//
//   Routine DicoController::takeshoot() {
//       co_await waitRealtime(randomInt(8, 15));
//       cn->takeScreenShot();
//   }
//   ...
//   startRoutine(takeshoot());
//
// A routine runs at once up to its first wait, then resumes in the frame's
// routine phase when its wait is over. It belongs to the controller that
// started it: it stops when that controller's node is deactivated or
// destroyed, and goes on when only the controller is disabled.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

enum class WaitKind { none, scaledSeconds, realSeconds, nextFrame };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::none;
        double seconds = 0;
        Routine get_return_object() {
            return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : handle_(handle) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }

    // Hands the coroutine over to the scheduler.
    Handle release() { return std::exchange(handle_, {}); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

struct RoutineWait {
    WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const noexcept {
        handle.promise().wait = kind;
        handle.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

// Wait this many seconds of scaled game time.
inline RoutineWait waitSeconds(double seconds) { return {WaitKind::scaledSeconds, seconds}; }
// Wait this many seconds of real time (not slowed or stopped by the time scale).
inline RoutineWait waitRealtime(double seconds) { return {WaitKind::realSeconds, seconds}; }
// Resume on the next frame.
inline RoutineWait nextFrame() { return {WaitKind::nextFrame, 0}; }

}  // namespace engine
