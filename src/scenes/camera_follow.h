// Keeps the main camera on a node (the character group) with an offset, so
// that when the stage switch moves the girl to the show, the view goes too.
#pragma once

#include "platform/core/controller.h"
#include "platform/core/node.h"

namespace scenes {

class CameraFollow : public engine::Controller {
public:
    engine::Node* target = nullptr;
    engine::Vec3 offset{};
    void onStart() override { follow(); }
    void onUpdate() override { follow(); }

private:
    void follow() {
        if (!target || target->destroyed()) return;
        engine::Vec3 p = target->worldPosition() + offset;
        p.z = node().worldPosition().z;
        node().setWorldPosition(p);
    }
};

}  // namespace scenes
