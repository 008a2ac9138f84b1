#include "turn_me.h"

#include "platform/anim/anim.h"
#include "platform/render/camera.h"

namespace scenes {

using engine::AnimProperty;

std::unique_ptr<engine::World> buildTurnMeStage(Assets& assets) {
    auto world = std::make_unique<engine::World>();
    world->openScene([&assets](engine::World& w) {
        N cam = root(w, assets, "Camera").at(0, 0, -10);
        auto& camera = cam.add<engine::Camera>();
        camera.orthographicSize = 1.6f;  // the picture fits the width of a tall phone
        camera.background = engine::Color::hex(0xffe9f2);
        N picture = root(w, assets, "TurnMe");
        N arrow = picture.child("Arrow").at(0, 0.5f).scale(0.42f);
        arrow.sprite("ui/turn_arrow.svg", "Default", 1);
        N phone = picture.child("Phone").scale(0.45f);
        phone.sprite("ui/turn_phone.svg", "Default", 2);
        // Upright, a pause, a quarter turn to the right, a pause, and again.
        engine::AnimClip turn{"turn", 2.4f, true, {}, {}};
        turn.key("Phone", AnimProperty::rotation, {{0, 0}, {0.6f, 0}, {1.3f, -90}, {2.1f, -90}, {2.4f, 0}});
        turn.key("Arrow", AnimProperty::scaleXY, {{0, 0.42f}, {0.9f, 0.47f}, {1.3f, 0.42f}, {2.4f, 0.42f}});
        picture.add<engine::AnimController>().setIdle(turn);
    });
    return world;
}

}  // namespace scenes
