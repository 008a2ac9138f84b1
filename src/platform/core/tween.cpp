/*
 * Makes tweens and moves each one from the value read when it begins to its target value. Each
 * maker fills in two closures that share one start value: the first reads it, the second writes
 * the interpolated result. The update drops a tween whose target or owner is gone before it calls
 * either closure, and erases finished ones at the end. The frame number must be set before tweens
 * are made in that frame, because it is stamped on them and keeps them still until a later one.
 */
#include "tween.h"

#include <algorithm>

#include "easing.h"
#include "node.h"

namespace engine {

Tween& Tween::ownedBy(const Component& owner) {
    owner_ = owner.lifetime().watch();
    ownerNode_ = &owner.node();
    hasOwner_ = true;
    return *this;
}

// The tween lives on the heap, so the returned reference survives growth of tweens_ and the caller
// can chain setters on it. It ends when update() erases the tween, so it must not be kept.
Tween& TweenSystem::make(const Lifetime& target, float duration) {
    auto tween = std::make_unique<Tween>();
    tween->target_ = target.watch();
    tween->duration_ = duration;
    tween->createdFrame_ = frame_;
    tweens_.push_back(std::move(tween));
    return *tweens_.back();
}

Tween& TweenSystem::value(const Lifetime& target, std::function<float()> get,
                          std::function<void(float)> set, float to, float duration) {
    Tween& t = make(target, duration);
    // Held by pointer because both closures need the same float; with a plain copy each, apply_
    // would never see what begin_ read.
    auto from = std::make_shared<float>(0.0f);
    t.begin_ = [from, get = std::move(get)] { *from = get(); };
    t.apply_ = [from, set = std::move(set), to](float e) { set(lerp(*from, to, e)); };
    return t;
}

Tween& TweenSystem::value(const Component& target, std::function<float()> get,
                          std::function<void(float)> set, float to, float duration) {
    Tween& t = value(target.lifetime(), std::move(get), std::move(set), to, duration);
    t.node_ = &target.node();
    return t;
}

Tween& TweenSystem::worldPosition(Node& target, Vec3 to, float duration) {
    Tween& t = make(target.lifetime(), duration);
    t.node_ = &target;
    auto from = std::make_shared<Vec3>();
    t.begin_ = [from, &target] { *from = target.worldPosition(); };
    t.apply_ = [from, &target, to](float e) { target.setWorldPosition(lerp(*from, to, e)); };
    return t;
}

Tween& TweenSystem::localX(Node& target, float to, float duration) {
    Tween& t = make(target.lifetime(), duration);
    t.node_ = &target;
    auto from = std::make_shared<float>(0.0f);
    t.begin_ = [from, &target] { *from = target.localPosition().x; };
    t.apply_ = [from, &target, to](float e) {
        // Read afresh on each step, so changes others make to y and z meanwhile are kept.
        Vec3 p = target.localPosition();
        p.x = lerp(*from, to, e);
        target.setLocalPosition(p);
    };
    return t;
}

Tween& TweenSystem::scale(Node& target, Vec3 to, float duration) {
    Tween& t = make(target.lifetime(), duration);
    t.node_ = &target;
    auto from = std::make_shared<Vec3>();
    t.begin_ = [from, &target] { *from = target.localScale(); };
    t.apply_ = [from, &target, to](float e) { target.setLocalScale(lerp(*from, to, e)); };
    return t;
}

Tween& TweenSystem::scaleX(Node& target, float to, float duration) {
    Tween& t = make(target.lifetime(), duration);
    t.node_ = &target;
    auto from = std::make_shared<float>(0.0f);
    t.begin_ = [from, &target] { *from = target.localScale().x; };
    t.apply_ = [from, &target, to](float e) {
        // As in localX, the other two axes keep whatever they hold now.
        Vec3 s = target.localScale();
        s.x = lerp(*from, to, e);
        target.setLocalScale(s);
    };
    return t;
}

// The target, or the controller that waits for the completion, is gone or
// waiting to be released. Pointers are only read while their token lives.
bool TweenSystem::gone(const Tween& t) {
    if (t.target_.expired() || (t.node_ && t.node_->destroyed())) return true;
    if (!t.hasOwner_) return false;
    return t.owner_.expired() || (t.ownerNode_ && t.ownerNode_->destroyed());
}

void TweenSystem::update(double deltaTime, long long frame) {
    constexpr double epsilon = 1e-6;
    // By index, since a setter or callback may add tweens and move the vector's storage.
    for (std::size_t i = 0; i < tweens_.size(); ++i) {
        Tween* t = tweens_[i].get();
        if (t->done_ || t->createdFrame_ >= frame) continue;
        // The target (or the owner of the callback) is gone: drop silently.
        if (gone(*t)) {
            t->done_ = true;
            continue;
        }
        t->elapsed_ += deltaTime;
        if (t->elapsed_ + epsilon < t->delay_) continue;
        if (!t->begun_) {
            t->begun_ = true;
            if (t->begin_) t->begin_();
        }
        const double active = t->elapsed_ - t->delay_;
        // A duration of 0 or less finishes here, which also keeps it out of the division below.
        // With delay 0.5, duration 1 and elapsed 0.75, active is 0.25 and so is progress.
        const bool finished = t->duration_ <= 0 || active + epsilon >= t->duration_;
        const float progress =
            finished ? 1.0f : std::clamp(static_cast<float>(active / t->duration_), 0.0f, 1.0f);
        t->apply_(finished ? 1.0f : easeOutQuad(progress));
        if (finished) {
            t->done_ = true;
            auto callback = std::move(t->onComplete_);
            // Asked again because apply_ may itself have destroyed the target or the owner.
            if (callback && !gone(*t)) callback();
        }
    }
    // Erased only after the loop, so neither the index nor t goes stale while callbacks run.
    std::erase_if(tweens_, [](const std::unique_ptr<Tween>& t) { return t->done_; });
}

}  // namespace engine
