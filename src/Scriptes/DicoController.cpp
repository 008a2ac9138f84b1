#include "Scriptes/DicoController.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Flashlight/FlashlightPlugin.h"
#include "ScreenShoot/ScreenshotController.h"
#include "old Script/BgSoundController.h"
#include "old Script/CameraShake.h"
#include "old Script/Game_level_menu_controller.h"
#include "old Script/PrefKeys.h"
#include "platform/core/log.h"
#include "platform/core/prefstore.h"
#include "platform/core/world.h"
#include "platform/render/render_service.h"

namespace {

// "7.5" shows as "7.50 M".
std::string millions(float value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.2f M", static_cast<double>(value));
    return buffer;
}

void show(engine::ui::Text* label, float value) {
    if (label) label->text = millions(value);
}

void setActive(engine::Node* node, bool active) {
    if (node) node->setActive(active);
}

// The camera the screen shows; the photo camera sits on a node that is
// inactive outside a capture, so it never counts here.
engine::Camera* mainCamera(engine::World& world) {
    engine::Camera* found = nullptr;
    world.forEachNode([&](engine::Node& node) {
        if (found || !node.activeInHierarchy() || node.destroyed()) return;
        if (auto* camera = node.get<engine::Camera>(); camera && camera->isMain) found = camera;
    });
    return found;
}

}  // namespace

void DicoController::onStart() {
    setActive(setinh, false);
    setActive(homebtn, false);

    engine::PrefStore& store = prefs();
    if (!store.hasKey(PrefKeys::Flashes)) {
        i = 1;
        store.setString(PrefKeys::Flashes, PrefKeys::Yes);
        showTorchImage(flashon);
    } else if (store.getString(PrefKeys::Flashes) == PrefKeys::Yes) {
        i = 1;
        showTorchImage(flashon);
    } else {
        i = 2;
        showTorchImage(flashoff);
    }

    BgSoundController::instance.call("ChangeClipdanec",
                                     [](BgSoundController& music) { music.ChangeClipdanec(); });

    // The wait is drawn here, before the counters and the background.
    startRoutine(takeshoot());

    TotalView = 0;
    millionview = 0;
    totalHeart = 0;

    Choicebg();

    if (Characters) Characters->setBool("dance", true);

    const int pet = store.getInt(PrefKeys::Petnu);
    if (pet >= 1 && pet <= 6) {
        for (std::size_t k = 0; k < pets.size() && k < 6; ++k)
            setActive(pets[k], k + 1 == static_cast<std::size_t>(pet));
    }

    switch (randomInt(1, 4)) {
        case 1:
            totalHeart = static_cast<float>(randomInt(10, 15));
            TotalView = static_cast<float>(randomInt(10, 15));
            break;
        case 2:
            totalHeart = static_cast<float>(randomInt(20, 25));
            TotalView = static_cast<float>(randomInt(20, 25));
            break;
        default:
            totalHeart = static_cast<float>(randomInt(20, 30));
            TotalView = static_cast<float>(randomInt(20, 30));
            break;
    }

    static constexpr float kSpeeds[] = {1.0f, 1.5f, 2.0f};
    const float speed = kSpeeds[randomInt(0, 3)];
    incrementspeedheart = speed;
    incrementspeedView = speed;
    incrementspeedslidertext = speed;
}

void DicoController::onUpdate() {
    const float dt = time().deltaTime;
    // Caps are tested before adding: a counter can end one frame's step above.
    if (totalHeart < 120) totalHeart += incrementspeedheart * dt;
    if (TotalView < 120) TotalView += incrementspeedView * dt;
    if (millionview < 100) millionview += incrementspeedslidertext * dt;

    if (ViewSlider) ViewSlider->setValue(millionview);

    show(Heart, totalHeart);
    show(View, TotalView);
    show(slidertext, millionview);
    show(newview, TotalView);

    if (input().pointerDown && !Game_level_menu_controller::check_pause_is_true &&
        !IsPointerOverUIObject())
        handleTap();
}

void DicoController::handleTap() {
    if (bastap) bastap->play();
    shakeCamera(1.5f, 0.2f);

    // The taps' speed-up lasts for the rest of the show.
    incrementspeedheart += 0.03f;
    incrementspeedView += 0.03f;
    incrementspeedslidertext += 0.03f;

    setActive(flsash, true);

    if (Heartsss) {
        if (engine::Camera* camera = mainCamera(world())) {
            const engine::Vec2 pointer = input().pointerPosition;
            engine::Vec3 at = camera->screenToWorldPoint({pointer.x, pointer.y, 0});
            at.z = 0;
            Heartsss->node().setWorldPosition(at);
        } else {
            engine::log::warning("show tap: no main camera to place the hearts");
        }
        Heartsss->play();
    }

    // The stored setting decides, not the button's state.
    if (prefs().getString(PrefKeys::Flashes) == PrefKeys::Yes) startRoutine(Flashe(0.12f));
}

void DicoController::ClickFlash() {
    if (i == 2) {
        prefs().setString(PrefKeys::Flashes, PrefKeys::Yes);
        if (norm) norm->play();
        showTorchImage(flashon);
        i = 1;
    } else if (i == 1) {
        prefs().setString(PrefKeys::Flashes, PrefKeys::No);
        if (norm) norm->play();
        showTorchImage(flashoff);
        i = 2;
    }
}

void DicoController::ClickFlash(float tm) {
    startRoutine(Flashe(tm));
}

void DicoController::Choicebg() {
    const bool first = randomInt(0, 2) == 0;
    setActive(bg1, first);
    setActive(bg2, !first);
    // Both were made ahead for the show: the one not chosen is not drawn.
    if (engine::Node* other = first ? bg2 : bg1)
        if (engine::RenderService* render = world().services().render) render->letGo(*other);
}

bool DicoController::IsPointerOverUIObject() const {
    return engine::ui::pointerOverWidget(world());
}

engine::Routine DicoController::Flashe(float tm) {
    if (flash) flash->TurnOn();
    co_await engine::waitRealtime(tm);
    // Each blink switches the torch off at its own end, overlapping or not.
    if (flash) flash->TurnOff();
}

engine::Routine DicoController::takeshoot() {
    const int seconds = randomInt(8, 15);
    co_await engine::waitRealtime(seconds);
    // The photo waits a few frames, never past the fourteenth second: where
    // pictures are made away from the frame (the browser), for what it
    // draws rather than freeze the frame that takes it making them; and
    // while the dancer is turned edge-on in her twirl (a keepsake of a
    // sliver of her otherwise).
    const double most = seconds < 14 ? 0.5 : 0.0;
    double waited = 0;
    auto picturesReady = [&] { return !cn || cn->picturesReady(); };
    auto facing = [&] { return !Characters || std::abs(Characters->node().localScale().x) >= kFacingAtLeast; };
    bool ready = picturesReady() && facing();
    while (!ready && waited < most) {
        co_await engine::nextFrame();
        waited += time().unscaledDeltaTime;
        ready = picturesReady() && facing();
    }
    if (waited > 0)
        engine::log::debug("show: the photo waited ", static_cast<int>(waited * 1000), " ms; its pictures ",
                           picturesReady() ? "ready" : "still in the making", ", the dancer ",
                           facing() ? "facing" : "still turned");
    // The photo is a keepsake of the stage: the show's own controls (the
    // torch, the climbing bar) stay on the screen and out of it; the photo's
    // frame carries its own small views sticker.
    if (cn) {
        cn->takeScreenShot();
    } else {
        engine::log::warning("show: no photo controller wired, no photo taken");
    }
    enabled = false;
}

void DicoController::showTorchImage(const engine::Sprite& sprite) {
    if (!flashbtn) return;
    if (engine::ui::Image* image = flashbtn->image()) image->sprite = sprite;
}
