// The share panel: after the photo it takes the place of the show's user
// interface, shows the photo, plays a camera sound and offers the share
// action (ScreenshotController::ShareImage) and the per-network handlers.
#pragma once

#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/controller.h"
#include "platform/render/image.h"
#include "platform/ui/ui.h"

class SharingController : public engine::Controller {
  public:
    engine::Node* SharingPanel = nullptr;
    engine::ui::Image* SharingReference = nullptr;
    engine::Node* Scanvas = nullptr;
    std::shared_ptr<engine::Image> texture;
    engine::AudioCue* camersound = nullptr;

    void ActiveSharingPopup(std::shared_ptr<engine::Image> temp);
    void ShareOnTwitter();
    void ShareOnWhatsapp();
    void ShareViaFB();
};
