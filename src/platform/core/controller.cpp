/*
 * Passes a controller's requests for time, input, preferences, random numbers, later calls,
 * routines and tweens on to its World, and turns changes of node activity into onEnable() and
 * onDisable(). Later calls, routines and tweens are registered with this controller as their
 * owner. The World is reached through the node, so the helpers work only once the controller is
 * attached to one, not in its constructor.
 */
#include "controller.h"

#include "prefstore.h"
#include "world.h"

namespace engine {

const FrameTime& Controller::time() const { return world().time(); }
const Input& Controller::input() const { return world().input(); }
PrefStore& Controller::prefs() const { return world().prefs(); }
int Controller::randomInt(int min, int max) const { return world().random().randomInt(min, max); }

void Controller::scheduleCall(std::function<void()> call, float seconds) {
    world().callLater(*this, std::move(call), seconds);
}

void Controller::startRoutine(Routine routine) { world().startRoutine(*this, std::move(routine)); }

Tween& Controller::tweenPosition(Node& target, Vec3 to, float duration) {
    return world().tweens().worldPosition(target, to, duration).ownedBy(*this);
}
Tween& Controller::tweenLocalX(Node& target, float to, float duration) {
    return world().tweens().localX(target, to, duration).ownedBy(*this);
}
Tween& Controller::tweenScale(Node& target, Vec3 to, float duration) {
    return world().tweens().scale(target, to, duration).ownedBy(*this);
}
Tween& Controller::tweenScaleX(Node& target, float to, float duration) {
    return world().tweens().scaleX(target, to, duration).ownedBy(*this);
}
Tween& Controller::tweenValue(const Component& target, std::function<float()> get,
                              std::function<void(float)> set, float to, float duration) {
    return world()
        .tweens()
        .value(target, std::move(get), std::move(set), to, duration)
        .ownedBy(*this);
}

// Routines are stopped even when enabled is false, and before onDisable() runs, so one started
// inside onDisable() is not stopped by this call.
void Controller::onActiveChanged(bool active) {
    if (!created_) return;  // the creation pass enables it
    if (active) {
        if (enabled) onEnable();
    } else {
        // Routines belong to the node: deactivating it stops them.
        world().stopRoutines(*this);
        if (enabled) onDisable();
    }
}

}  // namespace engine
