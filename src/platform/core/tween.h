// Tweens: a timed change of one value towards a target, with an optional
// start delay and a completion callback. The start value is taken when the
// tween begins (after its delay). A tween made during a frame first moves
// on the next frame; a zero-length tween completes on the next update.
// Tweens run in scaled game time with one default easing (easeOutQuad).
//
// A tween whose target is destroyed is dropped without calling back, and so
// is one whose owning component (the controller that made it) is gone:
// nothing ever touches a destroyed node.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "lifetime.h"
#include "math.h"

namespace engine {

class Node;
class Component;

class Tween {
public:
    Tween& setDelay(float seconds) {
        delay_ = seconds;
        return *this;
    }
    Tween& onComplete(std::function<void()> callback) {
        onComplete_ = std::move(callback);
        return *this;
    }
    // The callback only runs while this component is alive.
    Tween& ownedBy(const Component& owner);
    float duration() const { return duration_; }

private:
    friend class TweenSystem;
    std::weak_ptr<char> target_;
    Node* node_ = nullptr;  // set for node tweens: a node waiting to be released counts as gone
    std::weak_ptr<char> owner_;
    const Node* ownerNode_ = nullptr;  // read only while owner_ is alive
    bool hasOwner_ = false;
    float duration_ = 0;
    float delay_ = 0;
    double elapsed_ = 0;
    bool begun_ = false;
    bool done_ = false;
    long long createdFrame_ = 0;
    std::function<void()> begin_;
    std::function<void(float)> apply_;
    std::function<void()> onComplete_;
};

class TweenSystem {
public:
    // Generic float tween of a value owned by something with a Lifetime.
    Tween& value(const Lifetime& target, std::function<float()> get, std::function<void(float)> set,
                 float to, float duration);
    // The same for a value of a component (an image's alpha): it is dropped
    // as soon as the component's node is destroyed.
    Tween& value(const Component& target, std::function<float()> get,
                 std::function<void(float)> set, float to, float duration);
    Tween& worldPosition(Node& target, Vec3 to, float duration);
    Tween& localX(Node& target, float to, float duration);
    Tween& scale(Node& target, Vec3 to, float duration);
    Tween& scaleX(Node& target, float to, float duration);

    void update(double deltaTime, long long frame);
    std::size_t running() const { return tweens_.size(); }
    void setFrame(long long frame) { frame_ = frame; }

private:
    Tween& make(const Lifetime& target, float duration);
    static bool gone(const Tween& tween);
    std::vector<std::unique_ptr<Tween>> tweens_;
    long long frame_ = 0;
};

}  // namespace engine
