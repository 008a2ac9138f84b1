/*
 * Waits out a delay on a shown node, then makes a single request for work that a later frame would
 * otherwise have to do. AskAhead counts the time and calls ask(), which its subclasses fill in:
 * SceneAhead builds a throwaway world and warms its roots, PanelsAhead warms the current world's
 * hidden panels, and CheckAhead has the device get ready. The first two share warmHiddenPanels.
 */
#include "scene_ahead.h"

#include "old Script/CameraPropertiesCheck.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/draw.h"
#include "platform/render/render_service.h"
#include "platform/services/device.h"
#include "platform/ui/ui.h"

namespace scenes {

void AskAhead::onUpdate() {
    if (asked_) return;
    if (!updated_) {
        updated_ = true;
        return;
    }
    waited_ += time().unscaledDeltaTime;
    if (waited_ < delaySeconds) return;
    // Set before ask() runs and not reset by onEnable, so an ask() that returns early for want of
    // a renderer or camera is not tried again, even when the node is shown anew.
    asked_ = true;
    ask();
}

void SceneAhead::ask() {
    engine::RenderService* render = world().services().render;
    if (!render || !build) return;
    const int w = world().screenWidth(), h = world().screenHeight();
    engine::World ahead;
    // Size and insets go in before build, so that layout read from this world in build or settle
    // matches the real screen.
    ahead.setScreenSize(w, h);
    ahead.setSafeAreaInsets(world().safeAreaInsets());
    ahead.drawEnabled = false;
    build(ahead);
    if (settle) settle(ahead);
    engine::Camera* through = camera;
    if (!through) {
        ahead.forEachNode([&](engine::Node& node) {
            if (auto* c = node.get<engine::Camera>(); c && !through) through = c;
        });
        if (!through || CameraPropertiesCheck::cameraSize <= 0) return;
        through->orthographicSize = CameraPropertiesCheck::cameraSize;
    }
    // What shows at once, and the popups that may open at once (the
    // consent) unless they are left to the scene itself.
    for (const auto& root : ahead.roots()) render->warm(*root, *through, w, h);
    if (hiddenPanels) warmHiddenPanels(ahead, *render, *through, w, h);
    engine::log::debug("scene ahead: the next scene's pictures asked for at ", w, "x", h);
}

void warmHiddenPanels(engine::World& world, engine::RenderService& render, engine::Camera& camera, int w, int h) {
    // The hidden panels of a canvas, not the hidden wardrobe.
    struct Walk {
        engine::RenderService& render;
        engine::Camera& camera;
        int w, h;
        void visit(engine::Node& node, bool onCanvas) {
            onCanvas = onCanvas || node.get<engine::ui::Canvas>() != nullptr;
            // A hidden child on a canvas is warmed whole and not entered; one outside a canvas is
            // skipped with everything beneath it. Roots are entered without a check of their own
            // active state.
            for (const auto& child : node.children())
                if (child->activeSelf()) visit(*child, onCanvas);
                else if (onCanvas) render.warm(*child, camera, w, h);
        }
    } walk{render, camera, w, h};
    for (const auto& root : world.roots()) walk.visit(*root, false);
}

void PanelsAhead::ask() {
    engine::RenderService* render = world().services().render;
    if (!render) return;
    engine::Camera* main = engine::findMainCamera(world());
    if (!main) return;
    warmHiddenPanels(world(), *render, *main, world().screenWidth(), world().screenHeight());
}

void CheckAhead::ask() {
    if (engine::DeviceServices* device = world().services().device) device->getReadyToAsk();
}

}  // namespace scenes
