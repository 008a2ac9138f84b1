// Settings and navigation: the two switches restored, toggled and stored,
// the audio rules they make, the popups pausing everything but the click,
// the back key, quitting, and the navigation buttons' delayed scene loads.
#include <gtest/gtest.h>

#include <optional>

#include "old Script/Game_level_menu_controller.h"
#include "old Script/PopUpAnimation.h"
#include "old Script/PrefKeys.h"
#include "old Script/soundcontroll.h"
#include "platform/core/log.h"
#include "shell_stage.h"

namespace {

using shelltest::audible;

// Runs the settings and navigation component in a small scene with two switch buttons, two popups,
// a click cue, a play cue and a looping effect. SetUp only registers the target scenes; a test
// stores its preferences first and then calls open, because the switches are restored as the scene
// starts. After that a test calls the button methods directly, steps frames or time, and looks at
// the stored text, the audio system, the sprites and the scene index. The static pause flag is
// shared with the popup fades and is reset for each test.
struct Settings : ::testing::Test {
    engine::Harness h;
    BgSoundController* player = nullptr;
    soundcontroll* sc = nullptr;
    engine::ui::Image* soundLook = nullptr;
    engine::ui::Image* musicLook = nullptr;
    engine::Sprite on = shelltest::uiSprite("icon_sound");
    engine::Sprite off = shelltest::uiSprite("icon_music");
    // Indexed directly by scene number 1 to 3; slot 0 stays unused.
    int loadsOf[4] = {0, 0, 0, 0};

    void SetUp() override {
        // The look checks compare against these two sprites, so they would prove nothing if both
        // were equal.
        ASSERT_TRUE(on.valid() && off.valid() && !(on == off));
        Game_level_menu_controller::check_pause_is_true = false;
        // The index is captured by value because the callback runs later, when the scene is loaded
        // and the loop is over.
        for (int index = 1; index <= 3; ++index)
            h.world.registerScene(index, [this, index](engine::World& w) {
                ++loadsOf[index];
                w.createNode("Scene");
            });
    }

    void open(bool withMusic = true) {
        h.open([this, withMusic](engine::World& w) {
            // Without music, player stays null, so musicCue() must not be called in such a test.
            if (withMusic) player = &shelltest::musicPlayer(w);
            engine::Node& canvas = w.createNode("Canvas");
            canvas.add<engine::ui::Canvas>();
            sc = &canvas.add<soundcontroll>();
            auto button = [&](const char* name) {
                engine::Node& n = canvas.createChild(name);
                n.add<engine::ui::Image>();
                return &n.add<engine::ui::Button>();
            };
            sc->Soundbtn = button("Sound");
            sc->Musicbtn = button("Music");
            soundLook = sc->Soundbtn->image();
            musicLook = sc->Musicbtn->image();
            // Both switches draw from this one pair of sprites, so the music button is also
            // checked against on and off.
            sc->Soundon = on;
            sc->Soundoff = off;
            auto popup = [&](const char* name) {
                engine::Node& n = canvas.createChild(name);
                // Off before the fade is added, so that opening the scene neither fades the popup
                // in nor raises the pause flag.
                n.setActive(false);
                auto& fade = n.add<PopUpAnimation>();
                fade.fade = &n.createChild("Dim").add<engine::ui::Image>();
                fade.popup = {&n.createChild("Panel").add<engine::ui::Image>()};
                return &n;
            };
            sc->settingpopup = popup("Settings");
            sc->exitpop = popup("Exit");
            sc->norma = &shelltest::cue(canvas, "Click", shelltest::sfx("click"));
            sc->Playbtn = &shelltest::cue(canvas, "Play", shelltest::sfx("play"));
            // A sound effect of the scene, to hear what the sound switch does.
            shelltest::cue(canvas, "Pop", shelltest::sfx("pop")).loop = true;
        });
        h.frame();
    }
    engine::AudioCue& musicCue() { return *player->audioSource; }
    // Looks the cue up by its path and dereferences it unchecked, so open() has to come first.
    engine::AudioCue& effect() { return *h.world.find("Canvas/Pop")->get<engine::AudioCue>(); }
};

// ------------------------------------------------------------ scene start

struct SwitchCase {
    const char* name;
    // nullopt means that the key is absent, which is a different case from a stored empty string.
    std::optional<std::string> stored;
    int state;  // 1 on, 2 off
    std::string storedAfter;
};
// A failing case names itself rather than printing its bytes.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

// Only the exact text "yes" switches on, so "YES" and the empty string count as off. A missing key
// counts as on and is written as "yes"; text that was already stored is left unchanged, even if it
// is unknown.
const SwitchCase kSwitchCases[] = {
    {"Missing", std::nullopt, 1, "yes"},
    {"Yes", "yes", 1, "yes"},
    {"No", "no", 2, "no"},
    {"Off", "off", 2, "off"},
    {"CapitalYes", "YES", 2, "YES"},
    {"Empty", "", 2, ""},
};

class SoundSwitchAtStart : public Settings, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SoundSwitchAtStart, RestoresStateVolumeAndLook) {
    const SwitchCase& c = GetParam();
    if (c.stored) h.prefs.setString(PrefKeys::Sound, *c.stored);
    open();
    EXPECT_EQ(sc->i, c.state);
    EXPECT_EQ(h.prefs.getString(PrefKeys::Sound), c.storedAfter);
    EXPECT_EQ(h.audio.masterVolume(), c.state == 1 ? 1.0f : 0.0f);
    // The music is exempt from the master volume, which is what lets the sound switch silence the
    // effects alone.
    EXPECT_TRUE(musicCue().ignoreListenerVolume);
    EXPECT_TRUE(soundLook->sprite == (c.state == 1 ? on : off));
}

class MusicSwitchAtStart : public Settings, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(MusicSwitchAtStart, RestoresStateVolumeAndLook) {
    const SwitchCase& c = GetParam();
    if (c.stored) h.prefs.setString(PrefKeys::Music, *c.stored);
    open();
    EXPECT_EQ(sc->i2, c.state);
    EXPECT_EQ(h.prefs.getString(PrefKeys::Music), c.storedAfter);
    // Music that is on plays at 0.5, not at full volume, and its switch acts on the cue's own
    // volume.
    EXPECT_EQ(musicCue().volume(), c.state == 1 ? 0.5f : 0.0f);
    EXPECT_TRUE(musicLook->sprite == (c.state == 1 ? on : off));
}

// A generic lambda, so it serves both SwitchCase and NavCase, as either has a name field.
auto caseName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Stored, SoundSwitchAtStart, ::testing::ValuesIn(kSwitchCases), caseName);
INSTANTIATE_TEST_SUITE_P(Stored, MusicSwitchAtStart, ::testing::ValuesIn(kSwitchCases), caseName);

// --------------------------------------------------------------- switches

TEST_F(Settings, SoundSwitchTogglesStoresAndClicks) {
    open();
    struct Step {
        std::string stored;
        float master;
        bool onLook;
        int state;
    };
    // With nothing stored the switch starts on, so three presses give off, on, off.
    const Step steps[] = {{"no", 0, false, 2}, {"yes", 1, true, 1}, {"no", 0, false, 2}};
    int press = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(press);
        sc->ClickSound();
        h.frame();
        EXPECT_EQ(h.prefs.getString(PrefKeys::Sound), s.stored);
        EXPECT_EQ(h.audio.masterVolume(), s.master);
        EXPECT_TRUE(soundLook->sprite == (s.onLook ? on : off));
        EXPECT_EQ(sc->i, s.state);
        // The increment comes before the comparison, so the expected counts are 1, 2 and 3. The
        // count covers plays that were started, so a click at master volume 0 is included.
        EXPECT_EQ(h.audio.playCount("click"), ++press);
    }
}

TEST_F(Settings, MusicSwitchTogglesStoresAndClicks) {
    open();
    sc->ClickMusic();
    h.frame();
    EXPECT_EQ(h.prefs.getString(PrefKeys::Music), "no");
    EXPECT_EQ(musicCue().volume(), 0.0f);
    EXPECT_TRUE(musicLook->sprite == off);
    EXPECT_EQ(sc->i2, 2);
    sc->ClickMusic();
    h.frame();
    EXPECT_EQ(h.prefs.getString(PrefKeys::Music), "yes");
    EXPECT_EQ(musicCue().volume(), 0.5f);
    EXPECT_TRUE(musicLook->sprite == on);
    EXPECT_EQ(sc->i2, 1);
    EXPECT_EQ(h.audio.playCount("click"), 2);
}

TEST_F(Settings, APressInAnUnknownStateDoesNothing) {
    open();
    // The switches know 1 for on and 2 for off. With 0 and 7 a press must neither click nor store
    // anything, so both keys keep the "yes" written at scene start.
    sc->i = 0;
    sc->i2 = 7;
    sc->ClickSound();
    sc->ClickMusic();
    h.frame();
    EXPECT_EQ(h.audio.playCount("click"), 0);
    EXPECT_EQ(h.prefs.getString(PrefKeys::Sound), "yes");
    EXPECT_EQ(h.prefs.getString(PrefKeys::Music), "yes");
}

// ------------------------------------------------------------ audio rules

TEST_F(Settings, SoundOffKeepsTheMusicAudible) {
    open();
    // The effect doesn't start with the scene, so it is played by hand; it loops and is therefore
    // still running when the volumes are read.
    effect().play();
    sc->ClickSound();
    h.frame();
    EXPECT_TRUE(audible(h.audio, &musicCue()));
    // The master volume is 0 here. The music keeps its own 0.5 because it ignores the master,
    // while the effect is multiplied down to 0.
    EXPECT_FLOAT_EQ(h.audio.effectiveVolume(musicCue()), 0.5f);
    EXPECT_FLOAT_EQ(h.audio.effectiveVolume(effect()), 0.0f);
}

TEST_F(Settings, MusicOffKeepsTheSoundEffects) {
    open();
    effect().play();
    sc->ClickMusic();
    h.frame();
    EXPECT_FLOAT_EQ(h.audio.effectiveVolume(musicCue()), 0.0f);
    EXPECT_FLOAT_EQ(h.audio.effectiveVolume(effect()), 1.0f);
}

TEST_F(Settings, PopupsPauseTheMusicButNotTheClick) {
    open();
    effect().play();
    // Both popups take their turn in one scene, so the second round also depends on the first
    // having released the pause and the flag.
    for (const bool settings : {true, false}) {
        engine::Node* node = settings ? sc->settingpopup : sc->exitpop;
        SCOPED_TRACE(node->name());
        // Restarts the counts, so that each round expects one click for opening and two after
        // closing.
        h.audio.clearPlays();
        settings ? sc->opensetting() : sc->openexit();
        h.frame();
        EXPECT_TRUE(node->activeSelf());
        EXPECT_TRUE(h.audio.masterPaused());
        EXPECT_TRUE(Game_level_menu_controller::check_pause_is_true);
        EXPECT_FALSE(audible(h.audio, &musicCue()));
        EXPECT_FALSE(audible(h.audio, &effect()));
        // The click has to be heard although the whole audio system is paused, so it is exempt
        // from the pause.
        EXPECT_TRUE(audible(h.audio, sc->norma));
        EXPECT_EQ(h.audio.playCount("click"), 1);

        settings ? sc->Closesetting() : sc->Closeexiit();
        h.frame();
        EXPECT_FALSE(h.audio.masterPaused());
        // The music returns as soon as closing begins and doesn't wait for the popup to fade out.
        EXPECT_TRUE(audible(h.audio, &musicCue()));
        EXPECT_EQ(h.audio.playCount("click"), 2);
        EXPECT_TRUE(node->activeSelf());  // still fading out
        // The node goes off 0.18 s after closing starts, and the pause flag drops with it.
        h.advance(0.2);
        EXPECT_FALSE(node->activeSelf());
        EXPECT_FALSE(Game_level_menu_controller::check_pause_is_true);
    }
}

TEST_F(Settings, BackKeyOpensTheExitPopupAgainWhenItIsOpen) {
    open();
    h.back();
    h.frame();
    EXPECT_TRUE(sc->exitpop->activeSelf());
    EXPECT_TRUE(h.audio.masterPaused());
    // A second frame without a key press shows that one press is handled once and not repeated.
    h.frame();
    EXPECT_EQ(h.audio.playCount("click"), 1);  // no back key, no click
    h.back();
    h.frame();
    h.frame();
    // Back on an open exit popup doesn't close it: the popup and the pause stay, and a second
    // click is played.
    EXPECT_TRUE(sc->exitpop->activeSelf());
    EXPECT_TRUE(h.audio.masterPaused());
    EXPECT_EQ(h.audio.playCount("click"), 2);
}

TEST_F(Settings, QuitAsksTheDevice) {
    open();
    sc->Quit();
    EXPECT_TRUE(h.device.quitCalled);
}

// ------------------------------------------------------------- navigation

struct NavCase {
    const char* name;
    void (*press)(soundcontroll&);
    int scene;
    const char* sound;
    bool gameplayMusic;
};
void PrintTo(const NavCase& c, std::ostream* os) { *os << c.name; }

class Navigation : public Settings, public ::testing::WithParamInterface<NavCase> {};

TEST_P(Navigation, LoadsItsSceneHalfASecondAfterThePress) {
    const NavCase& c = GetParam();
    open();
    // The gameplay clip may already have been counted when the scene started, so the check below
    // looks at the difference.
    const int gameplayBefore = h.audio.playCount("gameplay");
    c.press(*sc);
    h.frame();
    EXPECT_EQ(h.audio.playCount(c.sound), 1);
    EXPECT_EQ(h.audio.playCount("gameplay"), gameplayBefore + (c.gameplayMusic ? 1 : 0));
    h.advance(0.45);
    // The index stays at -1 until a registered scene loads. One frame and 0.45 s are still short
    // of the half second, and the next 0.1 s passes it.
    EXPECT_EQ(h.world.sceneIndex(), -1);
    h.advance(0.1);
    EXPECT_EQ(h.world.sceneIndex(), c.scene);
    EXPECT_EQ(loadsOf[c.scene], 1);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, Navigation,
    ::testing::Values(NavCase{"Home", [](soundcontroll& s) { s.Home(); }, 2, "click", true},
                      NavCase{"Play", [](soundcontroll& s) { s.playbtn(); }, 1, "play", false},
                      NavCase{"Collect", [](soundcontroll& s) { s.Collectbtn(); }, 3, "play",
                              false}),
    caseName);

TEST_F(Settings, TwoPressesWithinHalfASecondBothEndInTheSameScene) {
    open();
    sc->playbtn();
    h.advance(0.2);
    sc->playbtn();
    h.advance(1.0);
    EXPECT_EQ(h.world.sceneIndex(), 1);
    // The first press loads the scene at about 0.5 s, and the second would be due at 0.7 s. The
    // test accepts one load or more and fixes just the scene that ends up open.
    EXPECT_GE(loadsOf[1], 1);
    EXPECT_EQ(loadsOf[2] + loadsOf[3], 0);
    EXPECT_EQ(h.audio.playCount("play"), 2);
}

TEST_F(Settings, AnAdvertHoldsTheSceneChange) {
    open();
    sc->Collectbtn();
    // The delay counts scaled time, so 3 s at scale 0 don't shorten it. After the scale returns,
    // 0.6 s covers the full half second.
    h.world.setTimeScale(0);
    h.advance(3.0);
    EXPECT_EQ(h.world.sceneIndex(), -1);
    h.world.setTimeScale(1);
    h.advance(0.6);
    EXPECT_EQ(h.world.sceneIndex(), 3);
}

TEST_F(Settings, WithoutAMusicPlayerItLogsAndGoesOn) {
    // Created before the scene opens, so lines logged during its start are captured too.
    engine::log::LogCapture log;
    open(false);
    EXPECT_EQ(sc->i, 1);
    EXPECT_EQ(h.audio.masterVolume(), 1.0f);
    EXPECT_TRUE(soundLook->sprite == on);
    sc->ClickMusic();
    // The switch changes its state even though there is no music cue to turn down.
    EXPECT_EQ(sc->i2, 2);
    sc->Home();
    h.advance(0.6);
    // Home can't restart the gameplay clip without a player, but the skipped step must not stop
    // the load of scene 2.
    EXPECT_EQ(h.world.sceneIndex(), 2);
    bool skipped = false;
    for (const std::string& line : log.lines())
        skipped = skipped || line.find("skipped ChangeClipgameplay") != std::string::npos;
    EXPECT_TRUE(skipped);
}

}  // namespace
