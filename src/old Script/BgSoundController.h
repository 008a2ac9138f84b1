// The one background-music player. The first one created survives every
// scene load; a copy that a later scene brings removes itself. Switching
// always restarts the clip from its beginning.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/controller.h"
#include "platform/core/registry.h"

class BgSoundController : public engine::Controller {
  public:
    static engine::Registry<BgSoundController> instance;
    static BgSoundController* Instance() { return instance.get(); }

    engine::AudioCue* audioSource = nullptr;
    engine::AudioClip clip1;                // gameplay
    engine::AudioClip clip2, clip3, clip4;  // dance

    void ChangeClipgameplay();
    void ChangeClipdanec();

    void onCreate() override;
};
