// The device bridge: a registered scene object that hands a text and a
// photo to the phone's share sheet and can blink the torch through the
// device services.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/controller.h"
#include "platform/core/registry.h"
#include "platform/render/image.h"
#include "platform/render/sprite.h"
#include "platform/services/device.h"

class Android : public engine::Controller {
  public:
    static engine::Registry<Android> instacne;

    engine::TorchHandle* flash = nullptr;  // from the device services, at scene start

    // Blinks the torch for tm seconds of real time (for controls and events).
    void ClickFlash(float tm);
    engine::Routine Flashe(float tm);

    // Hands the text and the image to the share sheet.
    void share(const std::string& Message, std::shared_ptr<const engine::Image> refs);
    // The same with the image's PNG already made (the photo keeps its own),
    // so the share does not encode it again.
    void share(const std::string& Message, std::shared_ptr<const engine::Image> refs,
               std::shared_ptr<const std::vector<std::uint8_t>> png);
    // The same with the photo as the game shows it, for a sheet that shows
    // the photo: the pixels need not be kept (null refs) once the PNG is made.
    void share(const std::string& Message, std::shared_ptr<const engine::Image> refs,
               std::shared_ptr<const std::vector<std::uint8_t>> png, const engine::Sprite& shown);

    void onCreate() override;
    void onStart() override;
};
