// The animation state machine.
//
// A frame's scaled time is spent in segments: the clip plays from where it
// is to its end or to the frame's end, its events in that stretch fire, and
// when a clip ends (a trigger state) or wraps (idle, bool states) the rest
// of the frame goes to what comes next. So a long frame fires every event it
// passes, in order, once per pass.
#include <algorithm>
#include <limits>

#include "anim.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {

void sortClip(AnimClip& clip) {
    for (auto& track : clip.tracks)
        std::stable_sort(track.keys.begin(), track.keys.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
}

// Values between keys ease in and out (smoothstep); the active flag steps.
float sample(const std::vector<Keyframe>& keys, float t, bool stepped) {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Keyframe& a = keys[i - 1];
        const Keyframe& b = keys[i];
        if (t > b.time) continue;
        if (stepped) return t >= b.time ? b.value : a.value;
        const float span = b.time - a.time;
        if (span <= 0) return b.value;
        const float u = (t - a.time) / span;
        return lerp(a.value, b.value, u * u * (3 - 2 * u));
    }
    return keys.back().value;
}

// At most this many clip passes in one frame (a clip of almost no length
// must not spin a long frame forever).
constexpr int kMaxSegments = 256;

}  // namespace

AnimController::AnimController() { wantsAdvance(); }

void AnimController::setIdle(AnimClip clip) {
    sortClip(clip);
    const bool wasCurrent = current_ == &idle_;
    idle_ = {std::move(clip), {}, {}};
    hasIdle_ = true;
    if (wasCurrent) enter(&idle_);
}

void AnimController::addTriggerState(const std::string& trigger, AnimClip clip) {
    sortClip(clip);
    // Keep current_ valid across the vector growing.
    const auto index = current_ && current_ != &idle_ ? current_ - states_.data() : -1;
    states_.push_back({std::move(clip), trigger, {}});
    if (index >= 0) current_ = &states_[std::size_t(index)];
}

void AnimController::addBoolState(const std::string& flag, AnimClip clip) {
    sortClip(clip);
    const auto index = current_ && current_ != &idle_ ? current_ - states_.data() : -1;
    states_.push_back({std::move(clip), {}, flag});
    if (index >= 0) current_ = &states_[std::size_t(index)];
}

void AnimController::setTrigger(const std::string& trigger) {
    if (!triggerState(trigger)) {
        warnOnce("animation of '" + node().name() + "' has no state for trigger '" + trigger + "'");
        return;
    }
    if (std::find(pendingTriggers_.begin(), pendingTriggers_.end(), trigger) == pendingTriggers_.end())
        pendingTriggers_.push_back(trigger);
}

void AnimController::setBool(const std::string& flag, bool value) { bools_[flag] = value; }

bool AnimController::getBool(const std::string& flag) const {
    auto it = bools_.find(flag);
    return it != bools_.end() && it->second;
}

std::string AnimController::currentClip() const { return current_ ? current_->clip.name : std::string{}; }

void AnimController::fire(const std::string& function) {
    auto it = handlers_.find(function);
    if (it == handlers_.end() || it->second.empty()) {
        warnOnce("animation event '" + function + "' on '" + node().name() + "' has no receiver");
        return;
    }
    // Copy: a handler may register more handlers.
    const std::vector<Handler> handlers = it->second;
    for (const Handler& h : handlers) {
        const Component* owner = h.owner.get();
        if (!owner || owner->node().destroyed() || !h.call) continue;
        h.call();
    }
}

void AnimController::warnOnce(const std::string& what) {
    if (std::find(warned_.begin(), warned_.end(), what) != warned_.end()) return;
    warned_.push_back(what);
    log::warning(what);
}

const AnimController::State* AnimController::triggerState(const std::string& trigger) const {
    for (const State& s : states_)
        if (!s.trigger.empty() && s.trigger == trigger) return &s;
    return nullptr;
}

const AnimController::State* AnimController::wantedBoolState() const {
    for (const State& s : states_)
        if (!s.flag.empty() && getBool(s.flag)) return &s;
    return nullptr;
}

void AnimController::enter(const State* state) {
    current_ = state;
    clipTime_ = 0;
    freshPass_ = true;
    finished_ = false;
}

void AnimController::transition() {
    const State* idle = hasIdle_ ? &idle_ : nullptr;
    auto takeTrigger = [&]() -> const State* {
        while (!pendingTriggers_.empty()) {
            const std::string trigger = pendingTriggers_.front();
            pendingTriggers_.erase(pendingTriggers_.begin());
            if (const State* s = triggerState(trigger)) return s;
        }
        return nullptr;
    };
    if (isTriggerState(current_)) {
        if (!finished_) return;  // a trigger state plays to its end
        if (const State* next = takeTrigger()) return enter(next);
        if (const State* b = wantedBoolState()) return enter(b);
        return enter(idle);
    }
    // Idle, a bool state, or nothing: a waiting trigger takes over at once.
    if (const State* next = takeTrigger()) return enter(next);
    const State* b = wantedBoolState();
    if (b) {
        if (current_ != b) enter(b);
        return;
    }
    if (current_ != idle) enter(idle);
}

void AnimController::fireEvents(const AnimClip& clip, float from, float to, bool fromStart) {
    firing_.clear();
    for (const AnimEvent& e : clip.events)
        if ((fromStart ? e.time >= from : e.time > from) && e.time <= to) firing_.push_back(e.function);
    if (firing_.empty()) return;
    // Copy out: a handler may set triggers, or an event may fire another.
    const std::vector<std::string> names = firing_;
    for (const std::string& name : names) fire(name);
}

void AnimController::step(float dt) {
    float remaining = std::max(0.0f, dt);
    for (int segment = 0; segment < kMaxSegments; ++segment) {
        transition();
        if (!current_) return;
        const State* state = current_;
        const AnimClip& clip = state->clip;
        const bool looping = !isTriggerState(state);
        const float length = std::max(0.0f, clip.length);
        if (remaining <= 0) {
            apply(clip, clipTime_);
            return;
        }
        const float target = clipTime_ + remaining;
        const float end = std::min(target, length);
        const float from = freshPass_ ? 0.0f : clipTime_;
        const bool fromStart = freshPass_;
        freshPass_ = false;
        clipTime_ = end;
        apply(clip, end);
        fireEvents(clip, from, end, fromStart);
        if (current_ != state) return;  // a handler replaced the clip under us
        if (target < length) return;    // the frame ends inside the clip
        remaining = target - length;
        if (looping) {
            if (length <= 0) return;  // nothing to loop over
            clipTime_ = 0;
            freshPass_ = true;
            if (remaining <= 0) return;
        } else {
            finished_ = true;
        }
    }
}

void AnimController::apply(const AnimClip& clip, float t) {
    for (const AnimTrack& track : clip.tracks) {
        Node* target = track.path.empty() ? &node() : node().find(track.path);
        if (!target) {
            warnOnce("animation '" + clip.name + "' of '" + node().name() + "' finds no node '" +
                     track.path + "'");
            continue;
        }
        const float v = sample(track.keys, t, track.property == AnimProperty::active);
        Vec3 p = target->localPosition();
        Vec3 s = target->localScale();
        switch (track.property) {
            case AnimProperty::positionX: p.x = v; target->setLocalPosition(p); break;
            case AnimProperty::positionY: p.y = v; target->setLocalPosition(p); break;
            case AnimProperty::scaleX: s.x = v; target->setLocalScale(s); break;
            case AnimProperty::scaleY: s.y = v; target->setLocalScale(s); break;
            case AnimProperty::scaleXY: s.x = s.y = v; target->setLocalScale(s); break;
            case AnimProperty::rotation: target->setRotationZ(v); break;
            case AnimProperty::alpha:
                if (auto* sprite = target->get<SpriteRenderer>()) sprite->color.a = v;
                if (auto* image = target->get<ui::Image>()) image->color.a = v;
                break;
            case AnimProperty::active: target->setActive(v > 0.5f); break;
        }
    }
}

void AnimController::advance(const FrameTime& time) { step(time.deltaTime * speed); }

}  // namespace engine
