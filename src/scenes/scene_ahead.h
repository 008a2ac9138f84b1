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

namespace engine {
class RenderService;
class World;
}  // namespace engine

namespace scenes {

// Asks for something once, a while after its node shows: never in the very
// frame that shows it (building a copy there would hold that frame back, the
// launch's first one among them).
class AskAhead : public engine::Controller {
public:
    // Real seconds after the node shows before asking; 0: on its second frame.
    float delaySeconds = 0;
    void onEnable() override {
        waited_ = 0;
        updated_ = false;
    }
    void onUpdate() override;

protected:
    virtual void ask() = 0;

private:
    bool asked_ = false;
    bool updated_ = false;  // its first frame has passed
    float waited_ = 0;
};

class SceneAhead : public AskAhead {
public:
    std::function<void(engine::World&)> build;
    // Run on the built copy before its pictures are asked for: what the
    // scene's controllers would lay out at their start (none of them runs).
    std::function<void(engine::World&)> settle;
    // The camera to see it through; none: the built scene's own, at the
    // size this screen's fit gave every scene (the collection seen from
    // the share panel, whose stage camera stands elsewhere). Asked once the
    // camera is fitted, or later (delaySeconds) while the photo's own work
    // comes first.
    engine::Camera* camera = nullptr;
    // The hidden panels of its canvases too (the menu's consent may open
    // at once); off where the scene makes its own a moment in (PanelsAhead),
    // so they are not held beside the scene on screen now.
    bool hiddenPanels = true;

protected:
    void ask() override;
};

// The popups a scene may open (settings, exit, a photo opened large) made
// a while after the scene shows, through its main camera, so the frame
// that opens one is a normal frame.
class PanelsAhead : public AskAhead {
public:
    PanelsAhead() { delaySeconds = 1.0f; }

protected:
    void ask() override;
};

// Asks for the pictures of every hidden panel on `world`'s canvases.
void warmHiddenPanels(engine::World& world, engine::RenderService& render, engine::Camera& camera, int w, int h);

// While a panel with a button that asks a grown-up shows (the share
// panel): a moment in, the device makes its check's pictures, so the frame
// that opens the check is a normal frame.
class CheckAhead : public AskAhead {
public:
    CheckAhead() { delaySeconds = 0.5f; }

protected:
    void ask() override;
};

}  // namespace scenes
