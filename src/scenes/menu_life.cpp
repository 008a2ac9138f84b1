/*
 * Dresses the menu's girl once at the start, then turns each press that lands on a figure into an
 * animation trigger and a sound.
 */
#include "menu_life.h"

#include <cmath>

#include "last_outfit.h"
#include "platform/core/prefstore.h"
#include "platform/ui/ui.h"

namespace scenes {

void MenuLife::onStart() {
    wearOutfit(girl, palette, lastPlayed ? menuOutfit(*lastPlayed, prefs()) : storedOutfit(prefs()));
}

bool MenuLife::within(engine::Vec3 feet, const Reach& reach, engine::Vec3 at) {
    return std::fabs(at.x - feet.x) <= reach.halfSize.x &&
           std::fabs(at.y - (feet.y + reach.lift)) <= reach.halfSize.y;
}

void MenuLife::onUpdate() {
    if (!input().pointerDown || !camera || engine::ui::pointerOverWidget(world())) return;
    const engine::Vec2 s = input().pointerPosition;
    const engine::Vec3 at = camera->screenToWorldPoint({s.x, s.y, 0});
    // The girl is tested first, so she alone answers where the two boxes overlap.
    if (girl.group && within(girl.group->worldPosition(), girlReach, at)) {
        if (girl.anim) girl.anim->setTrigger("giggle");
        if (giggle) giggle->play();
    } else if (rabbitFigure && within(rabbitFigure->worldPosition(), rabbitReach, at)) {
        if (rabbit) rabbit->setTrigger("wave");
        if (hello) hello->play();
    }
}

}  // namespace scenes
