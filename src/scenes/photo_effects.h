// Scene dressing around the photo: the capture flash that fades out over
// the whole stage, and the photo that prints into its frame with a pop and
// a sparkle when the share panel opens. Both only answer their node being
// shown; they never change what the photo and share controllers decide.
#pragma once

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/controller.h"
#include "platform/ui/ui.h"

namespace scenes {

// On the flash image: each time it is shown it starts bright and fades out,
// so the flash reads as a camera flash rather than a white card.
class FlashFade : public engine::Controller {
public:
    engine::ui::Image* image = nullptr;
    float startAlpha = 0.9f;
    float fadeSeconds = 0.5f;
    void onEnable() override;
};

// On the photo's frame: when the panel opens the frame waits for the flash,
// then pops up from nothing past its size and settles, with a pop sound and
// the sparkles at its corners flashing once.
class PrintIn : public engine::Controller {
public:
    float restScale = 1;
    float delaySeconds = 0.3f;
    engine::AudioCue* pop = nullptr;
    std::vector<engine::Node*> sparkles;  // shown briefly, growing and shrinking
    void onEnable() override;

private:
    void print();
};

}  // namespace scenes
