// Small building blocks for the app-shell tests: sound cues with real clips,
// widgets on a canvas, and the music player every settings scene relies on.
#pragma once

#include <string>

#include "old Script/BgSoundController.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/render/sprite.h"
#include "platform/testing/harness.h"
#include "platform/ui/ui.h"

namespace shelltest {

inline engine::AudioClip sfx(const std::string& name) {
    return engine::AudioClip::fromFile(std::string(VESTALO_ASSET_DIR) + "/audio/sfx/" + name +
                                       ".wav");
}
inline engine::AudioClip music(const std::string& name) {
    return engine::AudioClip::fromFile(std::string(VESTALO_ASSET_DIR) + "/audio/music/" + name +
                                       ".ogg");
}
inline engine::Sprite uiSprite(const std::string& name) {
    return engine::Sprite::fromFile(std::string(VESTALO_ASSET_DIR) + "/art/ui/" + name + ".svg");
}

inline engine::AudioCue& cue(engine::Node& parent, const std::string& name,
                             engine::AudioClip clip) {
    return parent.createChild(name).add<engine::AudioCue>(std::move(clip));
}

// The surviving music player, playing the gameplay clip as a scene would set it up.
inline BgSoundController& musicPlayer(engine::World& w) {
    engine::Node& node = w.createNode("Music");
    auto& source = node.add<engine::AudioCue>(music("gameplay"));
    source.loop = true;
    source.playOnAwake = true;
    auto& player = node.add<BgSoundController>();
    player.audioSource = &source;
    player.clip1 = music("gameplay");
    player.clip2 = music("dance1");
    player.clip3 = music("dance2");
    player.clip4 = music("dance3");
    return player;
}

inline bool audible(const engine::AudioSystem& audio, const engine::AudioCue* cue) {
    for (const engine::AudioCue* c : audio.audible())
        if (c == cue) return true;
    return false;
}

}  // namespace shelltest
