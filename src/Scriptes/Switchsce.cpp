#include "Switchsce.h"

#include "StartUpDressController.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/render_service.h"

engine::Registry<Switchsce> Switchsce::instance;

namespace {
// Where the girl stands for the show.
constexpr engine::Vec3 kShowPosition{0.4f, -16.05f, 0};
}  // namespace

void Switchsce::onCreate() { instance.set(this); }

void Switchsce::warmShow() {
    engine::RenderService* render = world().services().render;
    if (!render || !ShowCamera) return;
    const int w = world().screenWidth(), h = world().screenHeight();
    // The photo's own nearer view is warmed by the show's scene later,
    // once these have been drawn: both at once overrun the picture budget.
    if (Other && MainCamera && Characters) {
        // The screen's own view: the camera keeps its offset from the girl,
        // who will stand on her show mark. Looked through there for a moment.
        engine::Node& rig = MainCamera->node();
        const engine::Vec3 was = rig.worldPosition();
        rig.setWorldPosition(was + (kShowPosition - Characters->worldPosition()));
        render->warm(*Other, *MainCamera, w, h);
        rig.setWorldPosition(was);
    }
    if (SharePanel) render->warm(*SharePanel, *ShowCamera, w, h);
}

void Switchsce::StartFlash() {
    if (!Flash) {
        engine::log::error("stage switch: no Flash image to fade");
        return;
    }
    engine::ui::Image* flash = Flash;
    flash->raycastTarget = true;
    warmShow();  // asked for at the last step already: what went since is asked again
    const auto alpha = [flash] { return flash->color.a; };
    const auto setAlpha = [flash](float a) { flash->color.a = a; };
    tweenValue(*flash, alpha, setAlpha, 1.0f, 1.0f).onComplete([this, flash, alpha, setAlpha] {
        if (sp) sp->enabled = false;
        // The move is instant: the girl is on her show mark while the flash is opaque.
        if (Characters) Characters->setWorldPosition(kShowPosition);
        for (engine::Node* node : offall)
            if (node) node->setActive(false);
        if (Other) Other->setActive(true);
        world().beginStage();
        tweenValue(*flash, alpha, setAlpha, 0.0f, 0.5f).onComplete([flash] {
            flash->raycastTarget = false;
        });
    });
}
