// What the player hears: the master volume and master pause rules (and the
// cues that ignore them), restarts on a clip switch, when sounds end, and
// that every play is recorded at the volume it was heard.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL_mixer.h>

#include "platform/audio/audio.h"
#include "platform/audio/clip_data.h"
#include "platform/core/controller.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace engine {
namespace {

// Plays cues in a small world and checks what AudioSystem reports back: the record of plays, the
// effective volume, the position and the list of audible cues. A cue reaches the system through
// the world's services, so each test with a world sets that pointer before it plays anything. The
// Stage tests share a silent system whose clock moves by pass(), which lets them check positions
// and end times exactly. The clip tests need no system, since a clip's length is read from its
// file. The last tests build their own system, either to end it before its cue or to run the mixer
// backend.
const std::filesystem::path kAssets = VESTALO_ASSET_DIR;

AudioClip click() { return AudioClip::fromFile(kAssets / "audio/sfx/click.wav"); }
AudioClip gameplay() { return AudioClip::fromFile(kAssets / "audio/music/gameplay.ogg"); }
AudioClip dance() { return AudioClip::fromFile(kAssets / "audio/music/dance1.ogg"); }

// A world with the silent backend and a clock we move by hand.
struct Stage : ::testing::Test {
    // Declared before the world on purpose: members are destroyed in reverse order, so the world
    // and its cues go first, while the system they point to still exists.
    AudioSystem audio{AudioSystem::Backend::silent};
    World world;
    double now = 0;
    long long frame = 0;

    Stage() { world.services().audio = &audio; }
    AudioCue& cue(const std::string& name, AudioClip clip = click()) {
        return world.createNode(name).add<AudioCue>(std::move(clip));
    }
    // The clock is set before update(), so the update already sees the new time. The whole span is
    // one step: pass(10) is a single update of ten seconds, not many small ones.
    void pass(double seconds) {
        now += seconds;
        audio.setClock(now, ++frame);
        audio.update(seconds);
    }
    // Compares addresses, not clips or names, so two cues that play the same click are told apart.
    bool audible(const AudioCue& c) const {
        for (const AudioCue* a : audio.audible())
            if (a == &c) return true;
        return false;
    }
};

TEST(AudioClipTest, LengthsComeFromTheFile) {
    EXPECT_NEAR(click().length(), 0.07, 1e-3);
    // With four beats to a bar that is 64 beats of 60/108 s each, or 35.5556 s.
    EXPECT_NEAR(gameplay().length(), 35.5556, 1e-3);  // 16 bars at 108 bpm
    EXPECT_NEAR(AudioClip::fromFile(kAssets / "audio/voice/or.ogg").length(), 0.3642, 1e-3);
    // The name is the file name without folder or extension; playCount() and the play records
    // below use it.
    EXPECT_EQ(click().name(), "click");
    EXPECT_EQ(gameplay().name(), "gameplay");
    EXPECT_EQ(click(), click()) << "the same file gives the same clip";
}

// A file that exists but cannot be measured still gives a valid clip, with length 0. Only a
// missing file gives an invalid one, and that is logged.
TEST(AudioClipTest, DamagedOrMissingFilesGiveNoLength) {
    const auto dir = std::filesystem::temp_directory_path() / "vestalo_audio_test";
    std::filesystem::create_directories(dir);
    // no_fmt.wav announces 16 data bytes but has no format chunk, so there is no byte rate to turn
    // them into seconds. Its header is built with an explicit length of 20 because it contains
    // zero bytes.
    struct Case {
        const char* file;
        std::string bytes;
    } cases[] = {
        {"empty.wav", ""},
        {"riff_only.wav", "RIFF\x10\0\0\0WAVE"},
        {"no_fmt.wav", std::string("RIFF\x20\0\0\0WAVEdata\x10\0\0\0", 20) + std::string(16, '\0')},
        {"ogg_head.ogg", "OggS"},
        {"text.ogg", std::string(200, 'x')},
    };
    for (const Case& c : cases) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before fromFile() reads it.
        std::ofstream(dir / c.file, std::ios::binary) << c.bytes;
        const AudioClip clip = AudioClip::fromFile(dir / c.file);
        EXPECT_TRUE(clip.valid()) << c.file;
        EXPECT_EQ(clip.length(), 0.0) << c.file;
    }
    // Capturing starts only here, so the one line counted below belongs to the missing file and
    // not to the damaged ones.
    log::LogCapture capture;
    EXPECT_FALSE(AudioClip::fromFile(dir / "missing.wav").valid());
    EXPECT_EQ(capture.lines().size(), 1u);
    std::filesystem::remove_all(dir);
}

TEST(AudioClipTest, WavLengthFromItsHeader) {
    // 0.5 s of 22050 Hz mono 16-bit, with an extra chunk before the data.
    const auto file = std::filesystem::temp_directory_path() / "vestalo_half_second.wav";
    // RIFF numbers are stored lowest byte first: 22050 is 0x5622 and becomes the bytes 22 56 00
    // 00.
    auto u32 = [](std::uint32_t v) {
        return std::string{char(v & 0xff), char(v >> 8 & 0xff), char(v >> 16 & 0xff), char(v >> 24)};
    };
    auto u16 = [](std::uint16_t v) { return std::string{char(v & 0xff), char(v >> 8)}; };
    // At 22050 samples of 2 bytes the rate is 44100 bytes a second, so 22050 bytes last 0.5 s.
    const std::uint32_t dataBytes = 22050;
    std::string fmt = u16(1) + u16(1) + u32(22050) + u32(44100) + u16(2) + u16(16);
    // The LIST chunk holds 3 bytes, and RIFF pads odd chunks to an even size, hence the single
    // zero after "abc". A reader that skips only the stated 3 bytes would look for "data" one byte
    // too early.
    std::string body = "WAVE" + std::string("fmt ") + u32(16) + fmt + "LIST" + u32(3) + "abc" +
                       std::string(1, '\0') + "data" + u32(dataBytes) + std::string(dataBytes, '\0');
    // The RIFF size counts what follows the size field, which is why "WAVE" is part of the body.
    std::ofstream(file, std::ios::binary) << "RIFF" << u32(std::uint32_t(body.size())) << body;
    EXPECT_NEAR(readClipLength(file), 0.5, 1e-9);
    std::filesystem::remove(file);
}

// The expected value is the master, limited to 1, times the cue's volume, or the cue's volume
// alone when it ignores the master. So 0.5 and 0.8 give 0.4, and a master of 3 with 0.5 gives 0.5.
struct VolumeCase {
    const char* what;
    float master, volume;
    bool ignoreMaster;
    float heard;
};

TEST_F(Stage, MasterVolumeScalesEveryCueButOneThatIgnoresIt) {
    const VolumeCase cases[] = {
        {"sound on", 1, 1, false, 1},
        {"sound off mutes a click", 0, 1, false, 0},
        {"sound off leaves the music", 0, 0.5f, true, 0.5f},
        {"music switched off", 1, 0, true, 0},
        {"half master", 0.5f, 0.8f, false, 0.4f},
        {"half master, music ignores it", 0.5f, 0.8f, true, 0.8f},
        {"master above one is clamped", 3, 0.5f, false, 0.5f},
    };
    for (const VolumeCase& c : cases) {
        // Cues of earlier rows stay in the world; clearing the record makes plays()[0] the play of
        // this row.
        audio.clearPlays();
        audio.setMasterVolume(c.master);
        AudioCue& s = cue(c.what);
        s.setVolume(c.volume);
        s.ignoreListenerVolume = c.ignoreMaster;
        // Played last, because the record keeps the volume as it was at the moment of the play.
        s.play();
        ASSERT_EQ(audio.plays().size(), 1u) << c.what;
        EXPECT_FLOAT_EQ(audio.plays()[0].effectiveVolume, c.heard) << c.what;
        EXPECT_FLOAT_EQ(audio.effectiveVolume(s), c.heard) << c.what;
        EXPECT_EQ(audio.plays()[0].node, c.what);
        EXPECT_EQ(audio.plays()[0].clip, "click");
    }
}

TEST_F(Stage, MarkingTheMusicAfterMutingKeepsItAudible) {
    // The sound switch mutes first, then marks the music cue.
    AudioCue& music = cue("Music", gameplay());
    music.loop = true;
    music.setVolume(0.5f);
    music.play();
    audio.setMasterVolume(0);
    EXPECT_FLOAT_EQ(audio.effectiveVolume(music), 0);
    // Setting the flag is enough: the volume is worked out from its present value, so it goes from
    // 0 to 0.5 without a new play or setVolume().
    music.ignoreListenerVolume = true;
    EXPECT_FLOAT_EQ(audio.effectiveVolume(music), 0.5f);
}

TEST_F(Stage, MasterPauseHoldsEveryCueButTheClick) {
    AudioCue& music = cue("Music", gameplay());
    music.loop = true;
    music.ignoreListenerVolume = true;  // the music ignores the volume, not the pause
    AudioCue& norma = cue("norma");
    norma.ignoreListenerPause = true;
    music.play();
    pass(1.0);

    audio.setMasterPaused(true);
    // A held cue still counts as playing; isPaused() and the audible list are what tell it from
    // one that is heard.
    EXPECT_TRUE(music.isPlaying());
    EXPECT_TRUE(music.isPaused());
    EXPECT_FALSE(audible(music));

    norma.play();
    EXPECT_TRUE(audible(norma));
    EXPECT_FALSE(norma.isPaused());
    EXPECT_EQ(audio.playCount("click"), 1);

    pass(2.0);
    EXPECT_NEAR(audio.cuePosition(music), 1.0, 1e-9) << "a paused cue stands still";
    audio.setMasterPaused(false);
    EXPECT_TRUE(audible(music));
    pass(0.5);
    // 1.0 s before the pause plus 0.5 s after it; the 2 s in between do not count.
    EXPECT_NEAR(audio.cuePosition(music), 1.5, 1e-9) << "and goes on where it was";
    EXPECT_EQ(audio.playCount("gameplay"), 1) << "resuming is not a new play";
}

TEST_F(Stage, APlayDuringThePauseStartsAtTheLift) {
    AudioCue& pop = cue("Pop");
    audio.setMasterPaused(true);
    pass(0.1);
    pop.play();
    EXPECT_TRUE(pop.isPlaying());
    EXPECT_TRUE(pop.isPaused());
    EXPECT_EQ(audio.playCount("click"), 0) << "nothing is heard yet";
    pass(0.5);
    // No update follows before the checks, so lifting the pause must itself start the waiting cue.
    // The play is recorded at 0.1 + 0.5 = 0.6, the time of the lift, not at 0.1 when play() was
    // called.
    audio.setMasterPaused(false);
    ASSERT_EQ(audio.playCount("click"), 1);
    EXPECT_DOUBLE_EQ(audio.plays()[0].realTime, 0.6);
    EXPECT_TRUE(audible(pop));

    // Stopped before the lift: never heard.
    audio.setMasterPaused(true);
    pop.play();
    // stop() also cancels a start that is still waiting, so the count stays at 1.
    pop.stop();
    audio.setMasterPaused(false);
    EXPECT_EQ(audio.playCount("click"), 1);
}

TEST_F(Stage, ClickMarkedAfterThePauseIsSetPlaysOn) {
    // Opening a popup plays the click, sets the pause, then marks the click.
    AudioCue& norma = cue("norma");
    norma.play();
    audio.setMasterPaused(true);
    EXPECT_TRUE(norma.isPaused());
    norma.ignoreListenerPause = true;
    // Shorter than the 0.07 s click, so the cue cannot have ended by itself before the checks.
    pass(0.01);
    EXPECT_TRUE(audible(norma));
    EXPECT_FALSE(norma.isPaused());
}

TEST_F(Stage, SwitchingTheMusicClipRestartsItFromTheBeginning) {
    AudioCue& music = cue("Music", gameplay());
    music.loop = true;
    music.play();
    pass(3.0);
    EXPECT_NEAR(audio.cuePosition(music), 3.0, 1e-9);

    music.setClip(dance());
    EXPECT_FALSE(music.isPlaying()) << "a new clip stops the cue";
    music.play();
    EXPECT_EQ(audio.cuePosition(music), 0.0);
    pass(1.0);

    // Switching to the clip already playing restarts it as well.
    music.stop();
    music.setClip(dance());
    music.play();
    // The cue stood at 1.0 before; no time has passed since play(), so the position is exactly 0.
    EXPECT_EQ(audio.cuePosition(music), 0.0);
    ASSERT_EQ(audio.plays().size(), 3u);
    EXPECT_EQ(audio.plays()[1].clip, "dance1");
    EXPECT_EQ(audio.plays()[2].clip, "dance1");
    EXPECT_TRUE(audio.plays()[2].loop);
}

TEST_F(Stage, ASoundEndsAfterItsClipUnlessItLoops) {
    AudioCue& once = cue("Once");
    AudioCue& looped = cue("Looped");
    looped.loop = true;
    once.play();
    looped.play();
    // The click lasts 0.07 s: it is still on at 0.05 and over at 0.10.
    pass(0.05);
    EXPECT_TRUE(once.isPlaying());
    pass(0.05);
    EXPECT_FALSE(once.isPlaying());
    EXPECT_TRUE(looped.isPlaying());
    // One step far longer than the clip must not end a looping cue.
    pass(10);
    EXPECT_TRUE(looped.isPlaying());
    EXPECT_EQ(audio.audible().size(), 1u);
}

TEST_F(Stage, PlayOnAwakePlaysOnFirstActivationAndDeactivationStops) {
    AudioCue* shown = nullptr;
    AudioCue* hidden = nullptr;
    world.openScene([&](World& w) {
        w.createNode("Menu").add<Controller>();
        shown = &w.createNode("Music").add<AudioCue>(gameplay());
        shown->playOnAwake = true;
        shown->loop = true;
        Node& popup = w.createNode("Popup");
        // Switched off before the cue is added, so the cue's first activation is the one the test
        // makes below.
        popup.setActive(false);
        hidden = &popup.add<AudioCue>(click());
        hidden->playOnAwake = true;
    });
    world.frame(1.0 / 60, {});
    EXPECT_TRUE(shown->isPlaying());
    EXPECT_FALSE(hidden->isPlaying());
    EXPECT_EQ(audio.playCount("gameplay"), 1);

    // Activation starts the cue at once, with no frame in between.
    hidden->node().setActive(true);
    EXPECT_TRUE(hidden->isPlaying());
    hidden->node().setActive(false);
    EXPECT_FALSE(hidden->isPlaying()) << "a hidden node goes quiet";
    hidden->node().setActive(true);
    EXPECT_EQ(audio.playCount("click"), 1) << "only the first activation plays by itself";
}

TEST_F(Stage, ADestroyedCueIsForgotten) {
    AudioCue& music = cue("Music", gameplay());
    music.loop = true;
    music.play();
    // The node is freed during the next frame, so the music reference must not be used after it.
    music.node().destroy();
    world.frame(1.0 / 60, {});
    EXPECT_TRUE(audio.audible().empty());
    pass(1.0);  // nothing left to touch the freed cue
}

TEST(AudioSystemTest, ACueOutlivingItsSystemIsSafe) {
    World world;
    auto audio = std::make_unique<AudioSystem>();
    world.services().audio = audio.get();
    AudioCue& c = world.createNode("Late").add<AudioCue>(click());
    c.play();
    audio.reset();
    // reset() does not clear this pointer, so it is done by hand before the cue is used again.
    world.services().audio = nullptr;
    EXPECT_FALSE(c.isPlaying());
    c.stop();
    c.play();  // no system: nothing happens
}

TEST(AudioSystemTest, TheMixerBackendRecordsPlaysOrFallsBackToSilent) {
    // Under the dummy driver the device may or may not open; either way the
    // rules and the record are the same.
    World world;
    AudioSystem audio(AudioSystem::Backend::mixer);
    world.services().audio = &audio;
    AudioCue& c = world.createNode("Click").add<AudioCue>(click());
    audio.setMasterVolume(0.5f);
    c.play();
    ASSERT_EQ(audio.playCount("click"), 1);
    EXPECT_FLOAT_EQ(audio.plays()[0].effectiveVolume, 0.5f);
    audio.setMasterPaused(true);
    EXPECT_TRUE(c.isPaused());
    audio.setMasterPaused(false);
    c.stop();
    EXPECT_FALSE(c.isPlaying());
}

// The music is streamed from its file, one clip at a time; a second long
// loop while the stream is taken is decoded like a sound, and the stream
// follows the pause and stops with its cue.
TEST(AudioSystemTest, TheMusicStreamsFromItsFile) {
    World world;
    AudioSystem audio(AudioSystem::Backend::mixer);
    // The system may have fallen back to silent, and then the Mix_ calls below would have no open
    // device to report on.
    if (audio.backend() != AudioSystem::Backend::mixer) GTEST_SKIP() << "no sound device here";
    world.services().audio = &audio;
    AudioCue& music = world.createNode("Music").add<AudioCue>(gameplay());
    music.loop = true;
    AudioCue& other = world.createNode("Dance").add<AudioCue>(dance());
    other.loop = true;
    music.play();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    other.play();  // the stream is taken: decoded, on a channel
    // Channel -1 asks SDL_mixer for the number of channels playing; the music stream is not one of
    // them, so this counts only the decoded loop.
    EXPECT_EQ(Mix_Playing(-1), 1);
    audio.setMasterPaused(true);
    EXPECT_EQ(Mix_PausedMusic(), 1);
    audio.setMasterPaused(false);
    EXPECT_EQ(Mix_PausedMusic(), 0);
    audio.update(0.1);
    EXPECT_TRUE(music.isPlaying());
    music.stop();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    other.stop();
    other.play();  // the stream is free again
    // The same cue that ran on a channel before now takes the stream, and the zero below shows
    // that its old channel was let go.
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_Playing(-1), 0);
    other.stop();
}

}  // namespace
}  // namespace engine
