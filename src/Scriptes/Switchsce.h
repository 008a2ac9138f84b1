// The stage switch: a white flash fades in over the dress-up stage, and
// while it is fully opaque the dress-up controller is switched off, the girl
// steps to the show position and the show stage takes the dress-up stage's
// place; then the flash fades out. While the flash shows it takes every
// pointer hit meant for the widgets behind it.
#pragma once

#include <vector>

#include "platform/core/controller.h"
#include "platform/core/registry.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

class StartUpDressController;

class Switchsce : public engine::Controller {
public:
    // The scene's switch; set at creation.
    static engine::Registry<Switchsce> instance;

    engine::ui::Image* Flash = nullptr;
    std::vector<engine::Node*> offall;
    engine::Node* Other = nullptr;
    engine::Node* Characters = nullptr;
    StartUpDressController* sp = nullptr;
    // The show is made ready during the flash: seen through this camera at
    // the photo's size (which holds the screen's view), and the share panel.
    engine::Camera* ShowCamera = nullptr;
    engine::Node* SharePanel = nullptr;
    engine::Camera* MainCamera = nullptr;  // follows the girl: its view of the show is warmed too

    void StartFlash();
    // Asks for the show's pictures as the screen will see them (and the
    // share panel's): at the last step, so they are made by the flash.
    void warmShow();

    void onCreate() override;
};
