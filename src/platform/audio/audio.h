// Sound: clips, sound emitters (AudioCue) and the master volume and pause.
//
// The master volume (0..1) scales every cue except one that ignores it; the
// master pause pauses every cue except one that ignores it (a paused cue
// resumes where it was when the pause is lifted; play() while paused queues
// it to start at the lift). The effective volume of a cue is
// volume x (ignoreListenerVolume ? 1 : masterVolume).
//
// Two backends: SDL2_mixer for the player, and a silent one for headless
// runs and tests that keeps the same state and records every play.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/node.h"

namespace engine {

class World;

struct ClipData;
// A sound file (WAV or OGG); cheap to copy. Loading is lazy and cached.
class AudioClip {
public:
    AudioClip() = default;
    static AudioClip fromFile(const std::filesystem::path& file);
    bool valid() const { return data_ != nullptr; }
    const std::string& name() const;  // file stem
    double length() const;             // seconds (0 when unknown)
    const std::shared_ptr<ClipData>& data() const { return data_; }
    bool operator==(const AudioClip& o) const { return data_ == o.data_; }

private:
    std::shared_ptr<ClipData> data_;
};

class AudioCue;

// One play as the silent backend records it.
struct PlayRecord {
    std::string clip;
    std::string node;
    float effectiveVolume = 0;
    bool loop = false;
    double realTime = 0;
    long long frame = 0;
};

class AudioSystem {
public:
    enum class Backend { silent, mixer };
    // The mixer backend falls back to silent (logged) when no device opens.
    explicit AudioSystem(Backend backend = Backend::silent);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    Backend backend() const { return backend_; }
    float masterVolume() const { return masterVolume_; }
    void setMasterVolume(float volume);  // clamped to 0..1
    bool masterPaused() const { return masterPaused_; }
    void setMasterPaused(bool paused);

    // What played (every backend records; tests read it).
    const std::vector<PlayRecord>& plays() const { return plays_; }
    void clearPlays() { plays_.clear(); }
    int playCount(const std::string& clip) const;
    // Cues currently playing (not paused).
    std::vector<const AudioCue*> audible() const;
    // Seconds the cue has played of its clip (0 when not playing).
    double cuePosition(const AudioCue& cue) const;

    // For AudioCue.
    void cuePlay(AudioCue& cue);
    void cueStop(AudioCue& cue);
    void cueRemoved(AudioCue& cue);
    void cueVolumeChanged(AudioCue& cue);
    bool cueIsPlaying(const AudioCue& cue) const;
    bool cueIsPaused(const AudioCue& cue) const;
    float effectiveVolume(const AudioCue& cue) const;
    // Advances the silent backend's notion of which cues have ended.
    void update(double realDelta);
    void setClock(double realTime, long long frame) {
        realTime_ = realTime;
        frame_ = frame;
    }

    struct Impl;

private:
    Backend backend_;
    float masterVolume_ = 1;
    bool masterPaused_ = false;
    std::vector<PlayRecord> plays_;
    double realTime_ = 0;
    long long frame_ = 0;
    std::unique_ptr<Impl> impl_;
};

class AudioCue : public Component {
public:
    explicit AudioCue(AudioClip clip = {}) : clip_(std::move(clip)) {}
    ~AudioCue() override;

    const AudioClip& clip() const { return clip_; }
    // Changing the clip stops the cue; the next play() starts the new clip
    // from its beginning.
    void setClip(AudioClip clip);
    float volume() const { return volume_; }
    void setVolume(float volume);  // 0..1
    bool loop = false;
    bool playOnAwake = false;  // plays when its node first becomes active
    // (A cue stops when its node becomes inactive.)
    bool ignoreListenerVolume = false;
    bool ignoreListenerPause = false;

    void play();  // from the beginning
    void stop();
    // True from play() until stop() or the clip's end, also while the master
    // pause holds it (or holds back its start).
    bool isPlaying() const;
    // Held by the master pause right now.
    bool isPaused() const;
    // Bookkeeping of the backend (position, channel), opaque to the game.
    int channel = -1;
    double startedAt = 0;
    bool pausedByMaster = false;

protected:
    void onActiveChanged(bool active) override;

private:
    friend class AudioSystem;
    AudioSystem* system() const;
    AudioSystem* knownBy_ = nullptr;  // the system that tracks this cue, if any
    AudioClip clip_;
    float volume_ = 1;
    bool awoke_ = false;
};

}  // namespace engine
