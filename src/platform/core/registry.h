// A class-wide registry of one controller ("instance"): the controller
// stores itself at creation and callers reach it through it. It reads as
// empty once the registered controller is destroyed, so a stale registry
// can never be called through; callers check it and log when it is empty.
#pragma once

#include "lifetime.h"
#include "log.h"

namespace engine {

template <class T>
class Registry {
public:
    void set(T* controller) {
        weak_ = controller ? Weak<T>(controller, controller->lifetime().watch()) : Weak<T>();
    }
    T* get() const { return weak_.get(); }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    bool holds(const T* controller) const { return get() == controller; }

    // Runs f(controller) when one is registered; otherwise logs that the call
    // named `what` was skipped.
    template <class F>
    void call(const char* what, F&& f) const {
        if (T* controller = get()) {
            f(*controller);
        } else {
            log::warning("skipped ", what, ": nothing registered");
        }
    }

private:
    Weak<T> weak_;
};

}  // namespace engine
