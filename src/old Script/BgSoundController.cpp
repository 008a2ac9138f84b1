/*
 * Keeps one music player alive across scenes and switches its clip. Creation decides which player
 * stays, and both switches stop the source, set a clip and play it.
 */
#include "BgSoundController.h"

#include "platform/core/log.h"

engine::Registry<BgSoundController> BgSoundController::instance;

void BgSoundController::onCreate() {
    // Returning here keeps the copy from taking over the registration or being kept across loads.
    if (instance && !instance.holds(this)) {
        // A later scene brought its own player: the surviving one stays.
        node().destroy();
        return;
    }
    instance.set(this);
    node().keepAcrossLoads();
}

void BgSoundController::ChangeClipgameplay() {
    if (!audioSource) {
        engine::log::warning("music player has no audio source");
        return;
    }
    audioSource->stop();
    audioSource->setClip(clip1);
    audioSource->play();
}

void BgSoundController::ChangeClipdanec() {
    const int r = randomInt(1, 4);
    if (!audioSource) {
        engine::log::warning("music player has no audio source");
        return;
    }
    audioSource->stop();
    // 1 picks clip2, 2 picks clip3 and any other number clip4.
    audioSource->setClip(r == 1 ? clip2 : r == 2 ? clip3 : clip4);
    audioSource->play();
}
