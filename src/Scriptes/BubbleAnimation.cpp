/*
 * Plays the two-bubble choice in step with an animation: the bubbles collapse, grow, and are
 * presented left then right with voices, sounds and camera shakes. onCreate ties each step to a
 * named animation event, so the animation decides the order and timing, apart from the delayed
 * "or" voice. The steps share the bubble nodes and the onetime flag, which a collapse clears and a
 * grow sets. The last two handlers reach over to the dress controller to open its taps.
 */
#include "BubbleAnimation.h"

#include "StartUpDressController.h"
#include "old Script/CameraShake.h"
#include "platform/core/log.h"

namespace {

void play(engine::AudioCue* cue) {
    if (cue) cue->play();
}

void play(engine::Particles* particles) {
    if (particles) particles->play();
}

// A missing node or a missing child is skipped, so a bubble with fewer children does no harm.
void setChildActive(engine::Node* node, std::size_t index, bool active) {
    if (!node) return;
    if (engine::Node* child = node->child(index)) child->setActive(active);
}

}  // namespace

void BubbleAnimation::onCreate() {
    // The controller must sit on the same node; without it no event is bound and none of the steps
    // run from the animation.
    auto* anim = node().get<engine::AnimController>();
    if (!anim) {
        engine::log::error("BubbleAnimation on \"", node().name(),
                           "\" has no animation controller beside it");
        return;
    }
    // The strings are the event names the animation fires, so renaming one here means renaming it
    // in the animation too.
    anim->on(*this, "DecreasAllSize", &BubbleAnimation::DecreasAllSize);
    anim->on(*this, "DecreasAllSize2", &BubbleAnimation::DecreasAllSize2);
    anim->on(*this, "IncreaseAllSize", &BubbleAnimation::IncreaseAllSize);
    anim->on(*this, "IncreaseLeftSize", &BubbleAnimation::IncreaseLeftSize);
    anim->on(*this, "IncreaseRightSize", &BubbleAnimation::IncreaseRightSize);
    anim->on(*this, "or", &BubbleAnimation::or_);
    anim->on(*this, "ClickAbless", &BubbleAnimation::ClickAbless);
    anim->on(*this, "notClickAbless", &BubbleAnimation::notClickAbless);
}

void BubbleAnimation::onStart() {
    if (ring1) ring1->setActive(false);
    if (ring2) ring2->setActive(false);
}

// Child 0 of each bubble is left as it is; only children 1 and 2 are switched, and
// IncreaseRightSize is what shows them again.
void BubbleAnimation::hideBubbleChildren() {
    setChildActive(BubbleRight, 1, false);
    setChildActive(BubbleRight, 2, false);
    setChildActive(BubbleLeft, 1, false);
    setChildActive(BubbleLeft, 2, false);
}

void BubbleAnimation::DecreasAllSize() {
    play(Expo);
    shakeCamera(0.1f, 0.2f);
    // Re-arms the grow bursts, so the next IncreaseAllSize plays impact3 and impact4 again.
    onetime = false;
    hideBubbleChildren();
    // The contents vanish at once while the empty bubble takes 0.12 seconds to shrink.
    if (BubbleRight) tweenScale(*BubbleRight, {0, 0, 0}, 0.12f);
    if (BubbleLeft) tweenScale(*BubbleLeft, {0, 0, 0}, 0.12f);
    play(Impact1);
    play(Impact2);
}

void BubbleAnimation::DecreasAllSize2() {
    shakeCamera(0.1f, 0.2f);
    onetime = false;
    hideBubbleChildren();
    // A zero-length collapse: the bubbles are gone at once.
    if (BubbleRight) BubbleRight->setLocalScale({0, 0, 0});
    if (BubbleLeft) BubbleLeft->setLocalScale({0, 0, 0});
}

void BubbleAnimation::IncreaseAllSize() {
    if (ring1) ring1->setActive(true);
    if (ring2) ring2->setActive(true);
    shakeCamera(0.1f, 0.2f);
    if (BubbleRight) tweenScale(*BubbleRight, {1, 1, 0}, 0.2f);
    if (BubbleLeft) tweenScale(*BubbleLeft, {1, 1, 0}, 0.2f);
    // The grow bursts play once between two pop-aways.
    if (!onetime) {
        // A second grow without a collapse in between still shakes the camera and scales the
        // bubbles but skips these bursts.
        play(impact3);
        play(impact4);
        onetime = true;
    }
}

void BubbleAnimation::IncreaseLeftSize() {
    play(Voiceleft);
    // Never cancelled: "or" follows even if the bubbles pop meanwhile.
    callLater(&BubbleAnimation::or_, 0.4f);
    if (BubbleRight) tweenScale(*BubbleRight, {1, 1, 0}, 0.12f);
    if (engine::Node* left = BubbleLeft) {
        // A pulse in two halves: up to 1.3 in 0.12 seconds, then back to 1 in another 0.12, about
        // 0.24 in all. The second tween starts from the first one's completion so that the two
        // don't pull at the same scale together. The node is captured by pointer, so both halves
        // act on the same bubble even if the field changes.
        tweenScale(*left, {1.3f, 1.3f, 0}, 0.12f).onComplete([this, left] {
            tweenScale(*left, {1, 1, 0}, 0.12f);
        });
    }
}

void BubbleAnimation::IncreaseRightSize() {
    play(VoiceRight);
    if (engine::Node* right = BubbleRight) {
        tweenScale(*right, {1.3f, 1.3f, 0}, 0.12f).onComplete([this, right] {
            tweenScale(*right, {1, 1, 0}, 0.12f);
        });
    }
    // The other bubble goes to its plain size without a pulse, which leaves the right one standing
    // out.
    if (BubbleLeft) tweenScale(*BubbleLeft, {1, 1, 0}, 0.12f);
    // Only the right presentation shows the bubbles' contents, for both.
    setChildActive(BubbleRight, 1, true);
    setChildActive(BubbleRight, 2, true);
    setChildActive(BubbleLeft, 1, true);
    setChildActive(BubbleLeft, 2, true);
}

void BubbleAnimation::or_() { play(VoiceOr); }

// Goes through the registry rather than a stored pointer, as the dress controller is a separate
// object that registers itself.
void BubbleAnimation::ClickAbless() {
    StartUpDressController::instance.call("ClickAbless",
                                          [](StartUpDressController& c) { c.ClickAbles = true; });
}

// Named the other way round, but it opens the taps just the same.
void BubbleAnimation::notClickAbless() {
    StartUpDressController::instance.call("notClickAbless",
                                          [](StartUpDressController& c) { c.ClickAbles = true; });
}
