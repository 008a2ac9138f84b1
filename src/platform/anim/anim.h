// Animation: clips of keyframes played by a small state machine that named
// triggers and bool flags drive, with events that call controllers.
//
// A clip animates its node and children (by '/'-separated path from the
// animated node; "" is the node itself): local position, scale, z rotation,
// colour alpha (SpriteRenderer and ui::Image), the active flag; and fires
// events at set times (a handler whose controller is gone is skipped). The
// controller's states: an idle state (looping) is where it rests; a trigger
// state plays once when its trigger is set, then returns to idle (a trigger
// set while another trigger state plays waits until that one ends, then
// plays; it takes over from idle or a bool state at once; setting a trigger
// that is already waiting does not queue it twice); a bool state plays
// (looping) while its flag is true. Events fire
// exactly once per pass over their time, even across a long frame, in time
// order. Animations advance in scaled time.
//
// Events call controllers through a registration the controller makes:
//   anim->on(*this, "PassFunc2", &CharcterAnimationComplete::PassFunc2);
// An event whose name nobody registered is logged once.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/render/draw_list.h"
#include "platform/render/sprite.h"

namespace engine {

struct FrameTime;

enum class AnimProperty { positionX, positionY, scaleX, scaleY, scaleXY, rotation, alpha, active };

struct Keyframe {
    float time = 0;
    float value = 0;
};

struct AnimTrack {
    std::string path;  // from the animated node; "" = itself
    AnimProperty property = AnimProperty::positionX;
    std::vector<Keyframe> keys;  // sorted by time; values between keys are eased smoothly
};

struct AnimEvent {
    float time = 0;
    std::string function;
};

struct AnimClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<AnimTrack> tracks;
    std::vector<AnimEvent> events;
    // Fluent helpers for scene code.
    AnimClip& key(const std::string& path, AnimProperty property, std::vector<Keyframe> keys);
    AnimClip& event(float time, std::string function);
};

class AnimController : public Component {
public:
    AnimController();

    void setIdle(AnimClip clip);
    void addTriggerState(const std::string& trigger, AnimClip clip);
    void addBoolState(const std::string& flag, AnimClip clip);

    void setTrigger(const std::string& trigger);
    void setBool(const std::string& flag, bool value);
    bool getBool(const std::string& flag) const;
    // Name of the clip playing now ("" when none).
    std::string currentClip() const;
    float clipTime() const { return clipTime_; }
    float speed = 1;

    template <class C>
    void on(C& controller, const std::string& function, void (C::*member)()) {
        C* self = &controller;
        handlers_[function].push_back({controller.weak(), [self, member] { (self->*member)(); }});
    }
    void on(const Component& owner, const std::string& function, std::function<void()> fn) {
        handlers_[function].push_back({owner.weak(), std::move(fn)});
    }
    // Fires an event by name as a clip would (tests, scene code).
    void fire(const std::string& function);

protected:
    void advance(const FrameTime& time) override;

private:
    struct Handler {
        Weak<Component> owner;
        std::function<void()> call;
    };
    struct State {
        AnimClip clip;
        std::string trigger, flag;
    };
    void enter(const State* state);
    void apply(const AnimClip& clip, float t);
    void step(float dt);
    void transition();
    const State* wantedBoolState() const;
    const State* triggerState(const std::string& trigger) const;
    bool isTriggerState(const State* state) const { return state && !state->trigger.empty(); }
    void fireEvents(const AnimClip& clip, float from, float to, bool fromStart);
    void warnOnce(const std::string& what);

    State idle_;
    bool hasIdle_ = false;
    std::vector<State> states_;
    std::map<std::string, bool> bools_;
    std::vector<std::string> pendingTriggers_;
    const State* current_ = nullptr;
    float clipTime_ = 0;
    bool freshPass_ = true;   // no event of this pass has been passed yet
    bool finished_ = false;   // the trigger state playing now has reached its end
    std::map<std::string, std::vector<Handler>> handlers_;
    std::vector<std::string> warned_;
    std::vector<std::string> firing_;  // scratch: events of one segment
};

// A burst particle emitter drawn in the world: play() emits `count`
// particles at the node's world position (each burst adds to what is still
// flying; on a hidden node it emits nothing, though plays() counts it).
// Particles move in scaled time; their randomness comes from the
// world's effects generator, so they never change the game's draws.
class Particles : public Component, public WorldDrawable {
public:
    struct Settings {
        int count = 20;
        float speedMin = 1, speedMax = 3;  // world units per second
        float lifetimeMin = 0.4f, lifetimeMax = 0.8f;
        float gravity = -4;                // world units per second squared (y)
        float sizeStart = 0.3f, sizeEnd = 0.05f;  // world units
        float alphaStart = 1, alphaEnd = 0;
        float spread = 360;                // degrees around `direction`
        float direction = 90;              // degrees, 90 = up
        float spin = 180;                  // degrees per second, random sign
        Color color{1, 1, 1, 1};
        std::string sortingLayer = "Ui particles";
        int sortingOrder = 30;
    } settings;
    Sprite sprite;

    Particles();
    void play();
    bool isPlaying() const { return !particles_.empty(); }
    int plays() const { return plays_; }  // bursts so far (tests)

    struct Particle {
        Vec3 position, velocity;
        float age = 0, lifetime = 1, rotation = 0, spin = 0;
    };
    const std::vector<Particle>& particles() const { return particles_; }
    // Takes away the live particles for which `gone` is true (a photo keeps
    // a face clear of them); returns how many went.
    template <class F>
    std::size_t dropWhere(F&& gone) {
        const std::size_t before = particles_.size();
        std::erase_if(particles_, gone);
        return before - particles_.size();
    }
    // Size and alpha of a particle now (for drawing).
    float sizeOf(const Particle& p) const;
    float alphaOf(const Particle& p) const;

    // On the draw list: every particle still seen, as a piece of the world.
    int drawLayer() const override { return sortingLayerIndex(settings.sortingLayer); }
    int drawOrder() const override { return settings.sortingOrder; }
    bool drawsNothing() const override { return particles_.empty(); }
    void fillDrawList(std::vector<WorldPiece>& pieces) const override;

protected:
    void advance(const FrameTime& time) override;

private:
    std::vector<Particle> particles_;
    int plays_ = 0;
};

}  // namespace engine
