// Scene dressing around the photo: the capture flash that fades out over
// the whole stage, the photo that prints into its frame with a pop and a
// sparkle when the share panel opens, the keepsake's framing (nearer than
// the screen, its pictures made while the show runs), its views sticker, and
// a face kept clear of heart bursts and praise words for the shot. None of
// them changes what the photo and share controllers decide.
#pragma once

#include <vector>

#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/controller.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"
#include "photo_card.h"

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
// the sparkles at its corners flashing once. With `shownAtOnce` the photo is
// there, at its size, from the panel's first frame, and after the flash it
// only swells a little and settles, with the same sound and sparkles.
class PrintIn : public engine::Controller {
public:
    float restScale = 1;
    float delaySeconds = 0.3f;
    bool shownAtOnce = false;
    engine::AudioCue* pop = nullptr;
    std::vector<engine::Node*> sparkles;  // shown briefly, growing and shrinking
    void onEnable() override;

private:
    void print();
};

// On the photo's own frame (always on): the photo camera looks at the stage
// from nearer than the screen does, the same in world units on every screen
// shape, so that the girl and her pet fill the print (the photo stays one and
// a half screens wide); the rabbit and the pet stay in it at 4:3 too. While
// `show` is on and the photo is not taken yet, the pictures of that nearer
// view are asked for ahead, a few seconds in and then every few seconds, so
// the photo's frame finds them made (only missing ones are made again).
class PhotoFraming : public engine::Controller {
public:
    engine::Camera* photoCamera = nullptr;
    engine::Node* show = nullptr;     // warmed for while it is on
    std::vector<engine::Node*> seen;  // what the photo shows (its interface left out)
    engine::Node* until = nullptr;    // once this shows (the share panel), the photo is taken
    // The share panel's card: laid out for the photo to come while the panel
    // is shut, so the pictures made ahead for the panel are the ones its
    // first frame draws.
    PhotoCard* card = nullptr;
    float halfHeight = 2.05f;         // the photo's orthographic size, world units
    float halfWidthAtLeast = 3.4f;    // keeps the rabbit and the pet in a narrow photo
    // The first ask comes a while into the show, once the screen's own
    // pictures of it are made and drawn (the photo comes 8 s in at the
    // earliest); then again now and then, for any that went.
    float firstWarmSeconds = 4.0f;
    float warmEverySeconds = 2.0f;
    void onUpdate() override;

private:
    float sinceWarm_ = 4.0f;
    int warms_ = 0;  // rounds of warming since the show began
};

// On the photo's own frame: the game's name stamped in the bottom corner,
// inside the stage's opening (the theatre's curtains and the disco's
// speakers stand at its sides), so that in a wide photo (21:9) it keeps off
// them and sits on the stage instead.
class StampInsideStage : public engine::Controller {
public:
    const engine::Camera* photoCamera = nullptr;
    const engine::Node* stage = nullptr;  // the show's centre
    float openingRight = 5.5f;            // the opening's right side from the stage's centre, world units
    float margin = 30;                    // reference pixels kept free beside it
    void onStart() override;
    void onUpdate() override;

private:
    float authoredX_ = 0;
};

// On the photo's own frame: the views sticker shows what the show's views
// counter shows (the counter itself stays on the screen, out of the photo).
class PhotoSticker : public engine::Controller {
public:
    engine::ui::Text* from = nullptr;
    engine::ui::Text* text = nullptr;
    void onUpdate() override {
        if (from && text) text->text = from->text;
    }
};

// Beside the photo camera (on only for the shot): the girl's face is clear
// in the photo. Heart bursts over it go, praise words are hidden for the
// shot and come back after it.
class KeepFaceClear : public engine::Controller {
public:
    engine::Node* face = nullptr;  // the girl's head, with its picture
    std::vector<engine::Particles*> bursts;
    std::vector<engine::Node*> words;
    void onEnable() override;
    void onDisable() override;

private:
    std::vector<engine::Node*> hidden_;
};

}  // namespace scenes
