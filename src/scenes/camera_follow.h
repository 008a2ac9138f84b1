// Keeps the main camera on a node (the character group) with an offset, so
// that when the stage switch moves the girl to the show, the view goes too.
#pragma once

#include "platform/core/controller.h"
#include "platform/core/node.h"
#include "platform/render/camera.h"

namespace scenes {

class CameraFollow : public engine::Controller {
public:
    engine::Node* target = nullptr;
    engine::Vec3 offset{};
    // A camera that shows the world at the same scale (the photo camera):
    // its pictures then come from the same rasterised art as the screen's.
    engine::Camera* sameScale = nullptr;
    void onStart() override { follow(); }
    void onUpdate() override { follow(); }

private:
    void follow() {
        if (sameScale)
            if (auto* own = node().get<engine::Camera>()) sameScale->orthographicSize = own->orthographicSize;
        if (!target || target->destroyed()) return;
        engine::Vec3 p = target->worldPosition() + offset;
        p.z = node().worldPosition().z;
        node().setWorldPosition(p);
    }
};

}  // namespace scenes
