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

#include "builder.h"
#include "platform/audio/audio.h"
#include "platform/core/controller.h"
#include "platform/core/node.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace scenes {

class TouchAnswer : public engine::Controller {
public:
    engine::Camera* camera = nullptr;  // the stage's camera; none: the scene's main camera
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

// The touch answer of a scene's background (the menu, the collection): the
// sound and the ripple on a node of their own, on the scene's main camera.
TouchAnswer& answerTouches(engine::World& world, Assets& assets);

// A little jelly wiggle of a widget's node when its button is let go (the
// empty pet frame): the node's scale swings and settles, in real time.
class Jiggle : public engine::Controller {
public:
    engine::AudioCue* sound = nullptr;
    static constexpr double kSeconds = 0.45;
    // The x and y scale `age` seconds into a wiggle (1, 1 at rest).
    static engine::Vec2 scaleAt(double age);
    void start();
    void onUpdate() override;

private:
    double startedAt_ = -1;
};

// Keeps a see-through button over a row of world icons (the step icons), so
// a tap on them is a tap on the interface and not a pick of a side: the
// icon under the finger wobbles and the touch sound plays instead.
class IconRowCover : public engine::Controller {
public:
    engine::Camera* camera = nullptr;
    std::vector<engine::Node*> icons;
    float iconHalfSize = 0.4f;        // world units, at the row's scale 1
    engine::ui::Image* cover = nullptr;  // on a screen canvas, bottom-left anchored
    engine::AudioCue* sound = nullptr;
    void onStart() override;
    void onUpdate() override;
    void Touched();  // bound to the cover's button

private:
    void place();
    engine::Weak<engine::Node> wobbling_;
    double touchedAt_ = -1;
};

}  // namespace scenes
