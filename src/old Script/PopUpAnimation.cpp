/*
 * Runs a popup from activation to hiding: enabling the node raises the pause flag and starts the
 * fades, and FadeOut leaves the closing to a delayed call.
 */
#include "PopUpAnimation.h"

#include "Game_level_menu_controller.h"

namespace {
constexpr float kFadeTime = 0.15f;
constexpr float kBackdropAlpha = 0.5f;
// 0.03 s longer than the fade, so the node hides only after the images have had time to reach 0.
constexpr float kCloseDelay = 0.18f;
}  // namespace

void PopUpAnimation::onEnable() {
    FadeIn();
}

void PopUpAnimation::tweenAlpha(engine::ui::Image* image, float to) {
    if (!image) return;
    tweenValue(
        *image, [image] { return image->color.a; }, [image](float a) { image->color.a = a; }, to,
        kFadeTime);
}

void PopUpAnimation::FadeIn() {
    Game_level_menu_controller::check_pause_is_true = true;
    tweenAlpha(fade, kBackdropAlpha);
    for (engine::ui::Image* image : popup) tweenAlpha(image, 1);
}

void PopUpAnimation::FadeOut() {
    tweenAlpha(fade, 0);
    for (engine::ui::Image* image : popup) tweenAlpha(image, 0);
    callLater(&PopUpAnimation::ClosePOp, kCloseDelay);
}

void PopUpAnimation::ClosePOp() {
    Game_level_menu_controller::check_pause_is_true = false;
    // Hiding the node here is what lets its next activation run onEnable and fade in again.
    node().setActive(false);
}
