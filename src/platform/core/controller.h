// The base of every game controller.
//
// The engine calls, in this order over a controller's life:
//   onCreate()  - when its scene is built, for every controller of the scene
//                 before any scene start (registries are set here);
//   onEnable()  - whenever its node becomes active in the hierarchy (also
//                 right after creation when it starts active);
//   onStart()   - once, when it is first active and enabled, before its
//                 first onUpdate() (a controller on a node that starts
//                 inactive gets it after the node is first activated);
//   onUpdate()  - every frame while enabled and active;
//   onDisable() - whenever its node stops being active in the hierarchy.
// A disabled controller (enabled = false) gets no onUpdate(); its calls
// later, waiting routines and tweens go on.
//
// The helpers below are what the game's controllers use for time: calls
// later by member, waiting routines and tweens, all owned by this
// controller so they are dropped when it is destroyed.
#pragma once

#include <functional>

#include "input.h"
#include "node.h"
#include "routine.h"
#include "time.h"
#include "tween.h"

namespace engine {

class PrefStore;

class Controller : public Component {
public:
    bool enabled = true;

    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onDisable() {}

    bool started() const { return started_; }

protected:
    const FrameTime& time() const;
    const Input& input() const;
    PrefStore& prefs() const;
    int randomInt(int min, int max) const;

    // Runs `member` once after `seconds` of scaled game time. Never
    // cancelled; dropped only if this controller is destroyed.
    template <class C>
    void callLater(void (C::*member)(), float seconds) {
        C* self = static_cast<C*>(this);
        scheduleCall([self, member] { (self->*member)(); }, seconds);
    }
    void scheduleCall(std::function<void()> call, float seconds);

    void startRoutine(Routine routine);

    Tween& tweenPosition(Node& target, Vec3 to, float duration);
    Tween& tweenLocalX(Node& target, float to, float duration);
    Tween& tweenScale(Node& target, Vec3 to, float duration);
    Tween& tweenScaleX(Node& target, float to, float duration);
    Tween& tweenValue(const Component& target, std::function<float()> get,
                      std::function<void(float)> set, float to, float duration);

    void onActiveChanged(bool active) override;

private:
    friend class World;
    bool created_ = false;
    bool started_ = false;
};

}  // namespace engine
