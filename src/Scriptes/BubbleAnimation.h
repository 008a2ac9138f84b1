// The two speech bubbles of a choice step: they grow, present the left and
// the right offer with a voice line and a short swell, pop away, and hand
// the taps back to the dress-up controller. Every operation is an event of
// the companion's clips (bound to the animation controller on this node),
// except the "or" voice line, which the left presentation schedules itself.
#pragma once

#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/controller.h"

class BubbleAnimation : public engine::Controller {
public:
    engine::Node* BubbleRight = nullptr;
    engine::Node* BubbleLeft = nullptr;
    engine::Particles* Impact1 = nullptr;
    engine::Particles* Impact2 = nullptr;
    engine::Particles* impact3 = nullptr;
    engine::Particles* impact4 = nullptr;
    // True once the grow bursts have played since the last pop-away.
    bool onetime = false;
    engine::Node* ring1 = nullptr;
    engine::Node* ring2 = nullptr;
    engine::AudioCue* VoiceRight = nullptr;
    engine::AudioCue* Voiceleft = nullptr;
    engine::AudioCue* VoiceOr = nullptr;
    engine::AudioCue* Expo = nullptr;

    void DecreasAllSize();
    void DecreasAllSize2();
    void IncreaseAllSize();
    void IncreaseLeftSize();
    void IncreaseRightSize();
    // The "or" voice line ("or" itself is a C++ keyword; the clip event is
    // still called "or").
    void or_();
    void ClickAbless();
    void notClickAbless();

    void onCreate() override;
    void onStart() override;

private:
    void hideBubbleChildren();
};
