// The pet offer comes alive: a pet button that slides in pops up with a
// sound, wiggles now and then while it waits, and the rabbit points at it
// whenever its own presenting leaves its arm free. Only the button's scale
// and the rabbit's arm are moved; the offer's rules stay the controller's.
#pragma once

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/controller.h"
#include "platform/core/node.h"

namespace scenes {

class PetOfferLife : public engine::Controller {
public:
    std::vector<engine::Node*> buttons;  // the pet buttons; at most one is offered at a time
    engine::AudioCue* pop = nullptr;
    engine::Node* pointingArm = nullptr;  // rotated towards the offer
    float pointDegrees = 100;

    // The button's scale at `t` seconds after it was offered.
    static float lookAt(double t);
    static constexpr double kPopSeconds = 0.35, kWiggleEvery = 1.8, kWiggleSeconds = 0.45;

    void onUpdate() override;

private:
    engine::Weak<engine::Node> offered_;
    double offeredAt_ = 0;
    float arm_ = 0;  // how far the arm points, 0..1
};

}  // namespace scenes
