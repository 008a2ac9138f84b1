// Answers every touch on a stage in the frame it lands: a soft sound, a
// ripple where the finger came down, and a wobble of a bubble it landed on.
// Taps the game does not take (while the rabbit presents, during a pick)
// get the same answer, so a child is never met by silence.
//
// It only plays and draws: it reads no controller and writes none, so the
// game's own tap rules stay exactly as they are. Taps on widgets are left to
// the widgets (buttons have their own sound and pressed look).
#pragma once

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/controller.h"
#include "platform/core/node.h"
#include "platform/render/camera.h"

namespace scenes {

class TouchAnswer : public engine::Controller {
public:
    engine::Camera* camera = nullptr;  // the stage's camera
    engine::AudioCue* sound = nullptr;
    engine::Node* ripple = nullptr;    // a sprite node, hidden between touches
    // Nodes that wobble when a touch lands within `wobbleRadius` of them.
    std::vector<engine::Node*> wobbly;
    float wobbleRadius = 1.3f;  // world units

    // The frame the last touch was answered in (tests); -1: none yet.
    long long answeredFrame() const { return answeredFrame_; }

    void onStart() override;
    void onUpdate() override;

    // How the answer looks at `age` real seconds after the touch.
    static constexpr double kRippleSeconds = 0.4;
    static constexpr double kWobbleSeconds = 0.45;
    static float rippleScale(double age);
    static float rippleAlpha(double age);
    static float wobbleDegrees(double age);

private:
    void answer(engine::Vec3 at);
    void animate();

    long long answeredFrame_ = -1;
    double touchedAt_ = -1;
    engine::Weak<engine::Node> wobbling_;
};

}  // namespace scenes
