/*
 * Passes the clip event "PassFunc2" on to PickAnimation in the dress-up controller, so a pick
 * begins when the girl's animation reaches that event rather than at the tap.
 */
#include "CharcterAnimationComplete.h"

#include "StartUpDressController.h"
#include "platform/anim/anim.h"
#include "platform/core/log.h"

void CharcterAnimationComplete::onCreate() {
    // The event is bound on this very node, so the component has to sit beside the animation
    // controller.
    if (auto* anim = node().get<engine::AnimController>())
        anim->on(*this, "PassFunc2", &CharcterAnimationComplete::PassFunc2);
    else
        engine::log::error("CharcterAnimationComplete on \"", node().name(),
                           "\" has no animation controller beside it");
}

void CharcterAnimationComplete::PassFunc2() {
    StartUpDressController::instance.call(
        "PickAnimation", [](StartUpDressController& dress) { dress.PickAnimation(); });
}
