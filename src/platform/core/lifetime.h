// Lifetime tokens and weak references.
//
// Nodes and components own a Lifetime; anything that must not outlive them
// (tweens, calls later, waiting routines, registries) keeps a Weak<T>, which
// reads as null from the moment the object starts being destroyed. This is
// what makes "a tween whose target is destroyed is dropped" safe.
#pragma once

#include <memory>

namespace engine {

class Lifetime {
public:
    Lifetime() : token_(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    std::weak_ptr<char> watch() const { return token_; }
    // Called first thing in the owner's destructor.
    void end() { token_.reset(); }
    bool alive() const { return token_ != nullptr; }

private:
    std::shared_ptr<char> token_;
};

template <class T>
class Weak {
public:
    Weak() = default;
    Weak(T* object, std::weak_ptr<char> token) : object_(object), token_(std::move(token)) {}
    T* get() const { return token_.expired() ? nullptr : object_; }
    explicit operator bool() const { return get() != nullptr; }
    bool expired() const { return token_.expired(); }
    // True when it was ever set (even if the object is gone now).
    bool wasSet() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
    std::weak_ptr<char> token_;
};

}  // namespace engine
