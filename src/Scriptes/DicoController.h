// The dance show at the end of a play-through: the character dances beside
// the picked pet, three counters climb (faster with every tap on the stage),
// taps burst hearts, shake the camera and can blink the torch, and 8 to 14 s
// of real time after the show starts the stage is photographed, after which
// the show stops counting and taking taps.
//
// Every field but the counters, the speeds and `i` is wired by the scene.
#pragma once

#include <vector>

#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/controller.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"
#include "platform/ui/ui.h"

class ScreenshotController;
class FlashlightPlugin;

class DicoController : public engine::Controller {
  public:
    engine::ui::Text* Heart = nullptr;
    engine::ui::Text* View = nullptr;
    engine::ui::Text* slidertext = nullptr;
    engine::ui::Text* newview = nullptr;
    // Counting speeds, in counts per second of scaled game time.
    float incrementspeedheart = 0;
    float incrementspeedView = 0;
    float incrementspeedslidertext = 0;
    float totalHeart = 0;
    float TotalView = 0;
    float millionview = 0;  // 0 .. 100, also on the slider
    engine::AnimController* Characters = nullptr;
    // The photo waits while her width is under this share of it (turning).
    static constexpr float kFacingAtLeast = 0.5f;
    // Six pets; element k is pet number k + 1.
    std::vector<engine::Node*> pets;
    engine::Node* bg1 = nullptr;
    engine::Node* bg2 = nullptr;
    engine::Particles* Heartsss = nullptr;
    engine::ui::Slider* ViewSlider = nullptr;
    engine::Node* flsash = nullptr;
    ScreenshotController* cn = nullptr;
    engine::Camera* screnshhotcam = nullptr;
    engine::ui::Canvas* ui = nullptr;
    engine::AudioCue* bastap = nullptr;
    engine::AudioCue* norm = nullptr;
    FlashlightPlugin* flash = nullptr;
    engine::ui::Button* flashbtn = nullptr;
    engine::Sprite flashon;
    engine::Sprite flashoff;
    engine::Node* homebtn = nullptr;
    engine::Node* setinh = nullptr;
    int i = 0;  // torch toggle: 1 = blinking on, 2 = blinking off

    // The torch toggle button.
    void ClickFlash();
    // Blinks the torch for tm seconds of real time (for controls and events).
    void ClickFlash(float tm);
    void Choicebg();
    bool IsPointerOverUIObject() const;
    engine::Routine Flashe(float tm);
    engine::Routine takeshoot();

    void onStart() override;
    void onUpdate() override;

  private:
    void showTorchImage(const engine::Sprite& sprite);
    void handleTap();
};
