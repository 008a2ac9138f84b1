// Keeps the offered items alive while the child decides: the items in the
// bubbles breathe (a slow swell and sway, the two bubbles out of step), and
// after a few seconds with no touch a hand glides between the bubbles and
// taps them, until the child touches the stage or the step moves on.
//
// Like TouchAnswer it only draws: it reads whether the step waits for a
// choice through `waiting` and changes no controller's state.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/controller.h"
#include "platform/core/node.h"

namespace scenes {

class OfferLife : public engine::Controller {
public:
    // The item groups inside the bubbles (scaled and swayed about their own
    // origin; the bubbles themselves belong to the game's tweens).
    std::vector<engine::Node*> breathing;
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

private:
    void moveHand(double t);
    double idleSince_ = 0;
    bool wasWaiting_ = false;
};

}  // namespace scenes
