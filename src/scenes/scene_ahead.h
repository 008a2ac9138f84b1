// Making a scene's pictures while another scene is on screen (the menu
// during the loading bar), so that its first frame is a normal frame.
//
// The scene is built into a world of its own that never runs: no
// controller is created or started, nothing plays; it is there only to ask
// the renderer for the pictures it will draw, seen through `camera` (the
// menu's camera stands where the loading scene's does and fits the screen
// the same way), popups included. The renderer then makes them a few
// milliseconds a frame, and the real build finds its art already read.
#pragma once

#include <functional>

#include "platform/core/controller.h"
#include "platform/render/camera.h"

namespace scenes {

class SceneAhead : public engine::Controller {
public:
    std::function<void(engine::World&)> build;
    engine::Camera* camera = nullptr;
    // On the first frame after scene start, when the camera is fitted.
    void onUpdate() override;

private:
    bool asked_ = false;
};

}  // namespace scenes
