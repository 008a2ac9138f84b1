// Keeps the offered items alive while the child decides: the items in the
// bubbles breathe (a slow swell and sway, the two bubbles out of step), and
// after a few seconds with no touch a hand glides between the bubbles and
// taps them, until the child touches the stage or the step moves on.
//
// The bubbles show when they start to listen: from the moment they grow
// for a new pair they look soft (see-through, their rings faint), and the
// frame taps open they turn solid, their items hop and their rings flash.
// So a bubble that is fully grown but not listening yet does not look ready.
//
// Like TouchAnswer it only draws: it reads whether the step waits for a
// choice through `waiting` and changes no controller's state.
#pragma once

#include <functional>
#include <vector>

#include "platform/anim/anim.h"
#include "platform/render/camera.h"
#include "platform/core/controller.h"
#include "platform/core/node.h"
#include "platform/ui/ui.h"

namespace scenes {

class OfferLife : public engine::Controller {
public:
    // The item groups inside the bubbles (scaled and swayed about their own
    // origin; the bubbles themselves belong to the game's tweens).
    std::vector<engine::Node*> breathing;
    // The bubbles (their art and everything in them soften) and their rings;
    // the bubbles' scale and the rings' active flags belong to the game.
    std::vector<engine::Node*> bubbles, rings;
    // The hint hand (a sprite node, hidden while not hinting) and the two
    // points it taps, in world units.
    engine::Node* hand = nullptr;
    engine::Vec3 hintFrom{}, hintTo{};
    // Whether the step waits for the child's choice now.
    std::function<bool()> waiting;
    double idleSeconds = 4.0;  // a wait this long with no touch brings the hand

    bool hinting() const { return hand && hand->activeSelf(); }

    void onStart() override;
    void onUpdate() override;

    static float breath(double t, int index);  // the scale factor of group `index` at t
    static constexpr double kHintLoop = 2.4;   // seconds of one tap-glide-tap round
    // The look of a pair not listening yet, and how the listening arrives.
    static constexpr float kSoftAlpha = 0.55f, kSoftRingAlpha = 0.3f;
    static constexpr double kListenSeconds = 0.35;
    static float listenHop(double age);    // the items' extra scale, `age` s after taps opened
    static float listenFlash(double age);  // the rings' extra scale

    bool listening() const { return listened_; }

private:
    void moveHand(double t);
    void showListening(double now);
    double idleSince_ = 0;
    bool wasWaiting_ = false;
    struct Look {
        engine::SpriteRenderer* sprite;
        float alpha;  // as authored
    };
    std::vector<Look> bubbleLooks_, ringLooks_;
    bool listened_ = false;  // taps opened since this pair grew
    double listenedAt_ = -1;
};

// After the last pick no pair follows: the bubble left over pops away (with
// its sound and bursts) instead of waiting empty for the flash. It watches
// the step from outside and fires the bubbles' pop-away once, on the
// rabbit's animation, the first frame `ended` holds.
class LeftoverPop : public engine::Controller {
public:
    engine::AnimController* rabbit = nullptr;
    std::function<bool()> ended;
    void onUpdate() override;

private:
    bool popped_ = false;
};

// Praise words stand on the floor beside the girl, on the side of the item
// just picked (that bubble has just popped), clear of her face, her crown,
// the step icons and the offers. The label is placed every frame from the
// camera, so it is already there in the frame it shows.
class PraisePlace : public engine::Controller {
public:
    engine::Camera* camera = nullptr;
    engine::Node* comment = nullptr;  // the praise's node, right under a screen canvas group
    std::function<bool()> pickedRight;
    engine::Vec2 spot{2.2f, -1.5f};  // world, on the right; mirrored for the left
    // Buttons the word slides away from, towards the stage's middle, when a
    // notch has moved them in onto its spot (the reshuffle).
    std::vector<const engine::ui::Widget*> keepClearOf;
    void onUpdate() override;
};

}  // namespace scenes
