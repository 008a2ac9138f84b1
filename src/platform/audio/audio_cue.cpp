// AudioCue: a sound emitter on a node; the world's AudioSystem does the work.
#include <algorithm>

#include "audio.h"
#include "platform/core/world.h"

namespace engine {

AudioCue::~AudioCue() {
    if (knownBy_) knownBy_->cueRemoved(*this);
}

AudioSystem* AudioCue::system() const { return world().services().audio; }

void AudioCue::setClip(AudioClip clip) {
    stop();
    clip_ = std::move(clip);
}

void AudioCue::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (AudioSystem* s = knownBy_ ? knownBy_ : system()) s->cueVolumeChanged(*this);
}

void AudioCue::play() {
    if (AudioSystem* s = system()) s->cuePlay(*this);
}

void AudioCue::stop() {
    if (knownBy_) knownBy_->cueStop(*this);
}

bool AudioCue::isPlaying() const { return knownBy_ && knownBy_->cueIsPlaying(*this); }

bool AudioCue::isPaused() const { return knownBy_ && knownBy_->cueIsPaused(*this); }

void AudioCue::onActiveChanged(bool active) {
    if (active) {
        if (!awoke_) {
            awoke_ = true;
            if (playOnAwake) play();
        }
    } else {
        // A sound stops with its node, as a hidden popup goes quiet.
        stop();
    }
}

}  // namespace engine
