// The audio system: which cues play, the master volume and pause, and the
// two backends. Both backends keep the same bookkeeping (entries below), so
// the silent one behaves exactly like the real one minus the sound.
//
// Long looping clips (the music) are streamed from their files by the
// mixer's one music stream rather than decoded whole into memory; short
// sounds are decoded once and kept. A second long clip while the stream is
// taken plays decoded, like a sound.
//
// The pause and volume rules are evaluated against the cues' flags whenever
// asked and reconciled with the device on every change and every update, so
// a cue marked to ignore the pause after the pause was set plays on at the
// next update.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "audio.h"
#include "clip_data.h"
#include "platform/core/log.h"

namespace engine {

struct AudioSystem::Impl {
    struct Entry {
        AudioCue* cue = nullptr;
        double position = 0;   // seconds played
        bool started = false;  // false: play() came during the pause, waits for the lift
        int channel = -1;      // mixer channel, -1 when none
        bool channelPaused = false;
        int channelVolume = -1;
        bool streamed = false;  // on the music stream rather than a channel
    };
    std::vector<Entry> entries;
    std::vector<AudioCue*> known;  // cues that point back at this system

    // Mixer state.
    bool mixerOpen = false;
    bool ownsSubsystem = false;
    std::map<std::string, Mix_Chunk*> chunks;  // by file, loaded on first play
    std::vector<std::string> failed;           // files that would not load (logged once)
    Mix_Music* music = nullptr;                // the stream playing, with its entry's streamed set

    Entry* find(const AudioCue& cue) {
        for (auto& e : entries)
            if (e.cue == &cue) return &e;
        return nullptr;
    }
    const Entry* find(const AudioCue& cue) const {
        for (const auto& e : entries)
            if (e.cue == &cue) return &e;
        return nullptr;
    }

    bool openMixer() {
        if (!SDL_WasInit(SDL_INIT_AUDIO)) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                log::warning("audio: no sound device (", SDL_GetError(), "), playing silently");
                return false;
            }
            ownsSubsystem = true;
        }
        if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
            log::warning("audio: no OGG decoder (", Mix_GetError(), ")");
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            log::warning("audio: no sound device (", Mix_GetError(), "), playing silently");
            Mix_Quit();
            if (ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
            ownsSubsystem = false;
            return false;
        }
        Mix_AllocateChannels(32);
        mixerOpen = true;
        log::info("audio: sound device open");
        return true;
    }

    void closeMixer() {
        if (!mixerOpen) return;
        Mix_HaltChannel(-1);
        stopMusic();
        for (auto& [file, chunk] : chunks) Mix_FreeChunk(chunk);
        chunks.clear();
        Mix_CloseAudio();
        Mix_Quit();
        if (ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mixerOpen = false;
    }

    Mix_Chunk* chunkFor(const AudioClip& clip) {
        if (!clip.valid()) return nullptr;
        const std::string file = clip.data()->file.string();
        if (auto it = chunks.find(file); it != chunks.end()) return it->second;
        if (std::find(failed.begin(), failed.end(), file) != failed.end()) return nullptr;
        Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
        if (!chunk) {
            log::warning("audio: cannot load ", clip.name(), " (", Mix_GetError(), ")");
            failed.push_back(file);
            return nullptr;
        }
        chunks[file] = chunk;
        return chunk;
    }

    // Clips at least this long that loop are streamed.
    static constexpr double kStreamFromSeconds = 15;

    void stopMusic() {
        if (!music) return;
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        music = nullptr;
    }

    bool startStream(Entry& entry, float volume) {
        const AudioClip& clip = entry.cue->clip();
        if (music || !entry.cue->loop || !clip.valid() || clip.length() < kStreamFromSeconds) return false;
        const std::string file = clip.data()->file.string();
        if (std::find(failed.begin(), failed.end(), file) != failed.end()) return false;
        music = Mix_LoadMUS(file.c_str());
        if (!music) return false;  // decoded whole instead
        if (Mix_PlayMusic(music, -1) != 0) {
            Mix_FreeMusic(music);
            music = nullptr;
            return false;
        }
        entry.streamed = true;
        entry.channel = -1;
        entry.channelPaused = false;
        entry.channelVolume = -1;
        setChannelVolume(entry, volume);
        return true;
    }

    void startChannel(Entry& entry, float volume) {
        if (startStream(entry, volume)) return;
        Mix_Chunk* chunk = chunkFor(entry.cue->clip());
        if (!chunk) return;
        const int loops = entry.cue->loop ? -1 : 0;
        int channel = Mix_PlayChannel(-1, chunk, loops);
        if (channel < 0) {
            Mix_AllocateChannels(Mix_AllocateChannels(-1) * 2);
            channel = Mix_PlayChannel(-1, chunk, loops);
        }
        if (channel < 0) {
            log::warning("audio: no free channel for ", entry.cue->clip().name());
            return;
        }
        // A channel we thought busy may have finished since the last update
        // and been handed out again: its old cue has ended.
        for (auto& other : entries)
            if (&other != &entry && other.channel == channel) other.channel = -2;
        entry.channel = channel;
        entry.channelPaused = false;
        entry.channelVolume = -1;
        setChannelVolume(entry, volume);
    }

    void setChannelVolume(Entry& entry, float volume) {
        if (entry.channel < 0 && !entry.streamed) return;
        const int v = int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
        if (v == entry.channelVolume) return;
        if (entry.streamed) Mix_VolumeMusic(v);
        else Mix_Volume(entry.channel, v);
        entry.channelVolume = v;
    }

    void pauseChannel(Entry& entry, bool held) {
        if (entry.streamed) {
            if (held) Mix_PauseMusic();
            else Mix_ResumeMusic();
        } else if (held) {
            Mix_Pause(entry.channel);
        } else {
            Mix_Resume(entry.channel);
        }
        entry.channelPaused = held;
    }

    void haltChannel(Entry& entry) {
        if (entry.streamed) stopMusic();
        entry.streamed = false;
        if (entry.channel >= 0) Mix_HaltChannel(entry.channel);
        entry.channel = -1;
    }
};

AudioSystem::AudioSystem(Backend backend) : backend_(backend), impl_(std::make_unique<Impl>()) {
    if (backend_ == Backend::mixer && !impl_->openMixer()) backend_ = Backend::silent;
}

AudioSystem::~AudioSystem() {
    for (AudioCue* cue : impl_->known) cue->knownBy_ = nullptr;
    impl_->closeMixer();
}

void AudioSystem::setMasterVolume(float volume) {
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
    update(0);
}

void AudioSystem::setMasterPaused(bool paused) {
    masterPaused_ = paused;
    update(0);
}

int AudioSystem::playCount(const std::string& clip) const {
    return int(std::count_if(plays_.begin(), plays_.end(),
                             [&](const PlayRecord& r) { return r.clip == clip; }));
}

std::vector<const AudioCue*> AudioSystem::audible() const {
    std::vector<const AudioCue*> out;
    for (const auto& e : impl_->entries)
        if (e.started && !(masterPaused_ && !e.cue->ignoreListenerPause)) out.push_back(e.cue);
    return out;
}

double AudioSystem::cuePosition(const AudioCue& cue) const {
    const auto* e = impl_->find(cue);
    return e ? e->position : 0;
}

float AudioSystem::effectiveVolume(const AudioCue& cue) const {
    return std::clamp(cue.volume(), 0.0f, 1.0f) * (cue.ignoreListenerVolume ? 1.0f : masterVolume_);
}

void AudioSystem::cuePlay(AudioCue& cue) {
    if (!cue.clip().valid()) {
        log::debug("audio: '", cue.node().name(), "' has no clip to play");
        return;
    }
    if (Impl::Entry* old = impl_->find(cue)) {
        // play() restarts from the beginning.
        impl_->haltChannel(*old);
        std::erase_if(impl_->entries, [&](const Impl::Entry& e) { return e.cue == &cue; });
    }
    if (!cue.knownBy_) {
        cue.knownBy_ = this;
        impl_->known.push_back(&cue);
    }
    impl_->entries.push_back({&cue});
    update(0);  // starts it now unless the master pause holds it
}

void AudioSystem::cueStop(AudioCue& cue) {
    if (Impl::Entry* e = impl_->find(cue)) impl_->haltChannel(*e);
    std::erase_if(impl_->entries, [&](const Impl::Entry& e) { return e.cue == &cue; });
    cue.channel = -1;
    cue.pausedByMaster = false;
}

void AudioSystem::cueRemoved(AudioCue& cue) {
    cueStop(cue);
    std::erase(impl_->known, &cue);
    cue.knownBy_ = nullptr;
}

void AudioSystem::cueVolumeChanged(AudioCue&) { update(0); }

bool AudioSystem::cueIsPlaying(const AudioCue& cue) const { return impl_->find(cue) != nullptr; }

bool AudioSystem::cueIsPaused(const AudioCue& cue) const {
    return impl_->find(cue) && masterPaused_ && !cue.ignoreListenerPause;
}

void AudioSystem::update(double realDelta) {
    auto& entries = impl_->entries;
    // Advance and drop what has ended.
    for (auto& e : entries) {
        const bool held = masterPaused_ && !e.cue->ignoreListenerPause;
        if (e.started && !held) e.position += std::max(0.0, realDelta);
    }
    std::erase_if(entries, [&](Impl::Entry& e) {
        if (!e.started) return false;
        bool ended = false;
        if (e.streamed) {
            ended = !e.channelPaused && Mix_PlayingMusic() == 0;
        } else if (e.channel == -2) {
            ended = true;  // its channel went to another cue
        } else if (e.channel >= 0) {
            ended = !e.channelPaused && Mix_Playing(e.channel) == 0;
        } else if (!e.cue->loop) {
            ended = e.position >= e.cue->clip().length();
        }
        if (ended) {
            impl_->haltChannel(e);
            e.cue->channel = -1;
            e.cue->pausedByMaster = false;
        }
        return ended;
    });
    // Start what may start, pause and resume by the master pause, apply volumes.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Impl::Entry& e = entries[i];
        AudioCue& cue = *e.cue;
        const bool held = masterPaused_ && !cue.ignoreListenerPause;
        const float volume = effectiveVolume(cue);
        cue.pausedByMaster = held;
        if (!e.started) {
            if (held) continue;
            e.started = true;
            e.position = 0;
            cue.startedAt = realTime_;
            PlayRecord record;
            record.clip = cue.clip().name();
            record.node = cue.node().name();
            record.effectiveVolume = volume;
            record.loop = cue.loop;
            record.realTime = realTime_;
            record.frame = frame_;
            plays_.push_back(std::move(record));
            if (impl_->mixerOpen) impl_->startChannel(e, volume);
            cue.channel = e.channel;
            continue;
        }
        if (e.channel < 0 && !e.streamed) continue;
        if (held != e.channelPaused) impl_->pauseChannel(e, held);
        impl_->setChannelVolume(e, volume);
    }
}

}  // namespace engine
