/*
 * Keeps three things in step for each switch: the stored preference, the live volume and the
 * button's look. onStart restores them from the preferences and sets i and i2, which the click
 * handlers then read to decide which way to flip. Opening a popup pauses the master audio and
 * closing it lifts the pause before the fade starts. The navigation buttons play their sound first
 * and hand the scene change to a delayed routine.
 */
#include "soundcontroll.h"

#include "BgSoundController.h"
#include "PopUpAnimation.h"
#include "PrefKeys.h"
#include "platform/core/log.h"
#include "platform/core/prefstore.h"
#include "platform/core/world.h"
#include "platform/services/device.h"

namespace {
constexpr float kMusicOnVolume = 0.5f;
constexpr float kSceneChangeDelay = 0.5f;
}  // namespace

// ------------------------------------------------------------- audio helpers

void soundcontroll::play(engine::AudioCue* cue) {
    if (cue) cue->play();
}

void soundcontroll::setMasterVolume(float volume) {
    if (engine::AudioSystem* audio = world().services().audio) {
        audio->setMasterVolume(volume);
    } else {
        engine::log::warning("settings: no audio system for the master volume");
    }
}

void soundcontroll::setMasterPaused(bool paused) {
    if (engine::AudioSystem* audio = world().services().audio) {
        audio->setMasterPaused(paused);
    } else {
        engine::log::warning("settings: no audio system for the master pause");
    }
}

// Goes with every change of the master volume here: without the mark, a master volume of 0 would
// silence the music as well.
void soundcontroll::markMusicIgnoresMasterVolume() {
    BgSoundController::instance.call("the music cue's master-volume mark",
                                     [](BgSoundController& music) {
                                         if (music.audioSource)
                                             music.audioSource->ignoreListenerVolume = true;
                                     });
}

void soundcontroll::setMusicVolume(float volume) {
    BgSoundController::instance.call("the music volume", [volume](BgSoundController& music) {
        if (music.audioSource) music.audioSource->setVolume(volume);
    });
}

// A missing button and a button without an image take the same path: a warning that names the
// switch, and no change of look.
void soundcontroll::setLook(engine::ui::Button* button, const engine::Sprite& look,
                            const char* what) {
    engine::ui::Image* image = button ? button->image() : nullptr;
    if (!image) {
        engine::log::warning("settings: the ", what, " switch has no image to show its state");
        return;
    }
    image->sprite = look;
}

// ---------------------------------------------------------------- scene start

void soundcontroll::onStart() {
    engine::PrefStore& store = prefs();

    // With no stored choice the sound starts on, and "yes" is written so that the next start takes
    // the branch below.
    if (!store.hasKey(PrefKeys::Sound)) {
        setMasterVolume(1);
        markMusicIgnoresMasterVolume();
        i = 1;
        store.setString(PrefKeys::Sound, PrefKeys::Yes);
    } else if (store.getString(PrefKeys::Sound) == PrefKeys::Yes) {
        i = 1;
        setMasterVolume(1);
        markMusicIgnoresMasterVolume();
    } else {
        // Any stored text other than "yes" counts as off.
        i = 2;
        setMasterVolume(0);
        markMusicIgnoresMasterVolume();
    }
    setLook(Soundbtn, i == 1 ? Soundon : Soundoff, "sound");

    // Same three cases as the sound switch, but on the music cue's own volume, so the two settings
    // can be combined freely.
    if (!store.hasKey(PrefKeys::Music)) {
        setMusicVolume(kMusicOnVolume);
        i2 = 1;
        store.setString(PrefKeys::Music, PrefKeys::Yes);
    } else if (store.getString(PrefKeys::Music) == PrefKeys::Yes) {
        i2 = 1;
        setMusicVolume(kMusicOnVolume);
    } else {
        i2 = 2;
        // Off is a volume of 0, not a stop, so switching back on only has to restore 0.5.
        setMusicVolume(0);
    }
    setLook(Musicbtn, i2 == 1 ? Soundon : Soundoff, "music");
}

void soundcontroll::onUpdate() {
    if (input().backPressed) openexit();
}

// ------------------------------------------------------------------- switches

void soundcontroll::ClickSound() {
    // i is 0 until onStart has run, and a click then matches neither branch and changes nothing.
    // Otherwise each click flips between 1 and 2 and stores the new choice straight away.
    if (i == 2) {
        prefs().setString(PrefKeys::Sound, PrefKeys::Yes);
        play(norma);
        setMasterVolume(1);
        markMusicIgnoresMasterVolume();
        setLook(Soundbtn, Soundon, "sound");
        i = 1;
    } else if (i == 1) {
        prefs().setString(PrefKeys::Sound, PrefKeys::No);
        play(norma);
        setMasterVolume(0);
        markMusicIgnoresMasterVolume();
        setLook(Soundbtn, Soundoff, "sound");
        i = 2;
    }
}

void soundcontroll::ClickMusic() {
    // Flips i2 in the same way; the master volume is left alone.
    if (i2 == 2) {
        prefs().setString(PrefKeys::Music, PrefKeys::Yes);
        play(norma);
        setMusicVolume(kMusicOnVolume);
        setLook(Musicbtn, Soundon, "music");
        i2 = 1;
    } else if (i2 == 1) {
        prefs().setString(PrefKeys::Music, PrefKeys::No);
        play(norma);
        setMusicVolume(0);
        setLook(Musicbtn, Soundoff, "music");
        i2 = 2;
    }
}

// --------------------------------------------------------------------- popups

void soundcontroll::openPopup(engine::Node* popup, const char* what) {
    play(norma);
    setMasterPaused(true);
    // The click has just been started and the master pause would hold it; this mark lets it sound
    // through. It stays set afterwards, so later clicks ignore the pause too.
    if (norma) norma->ignoreListenerPause = true;
    if (popup) {
        popup->setActive(true);
    } else {
        engine::log::warning("settings: no ", what, " popup to open");
    }
}

void soundcontroll::fadeOut(engine::Node* popup, const char* what) {
    // A missing popup and a popup without a PopUpAnimation both end in the warning below.
    PopUpAnimation* fade = popup ? popup->get<PopUpAnimation>() : nullptr;
    if (!fade) {
        engine::log::warning("settings: the ", what, " popup has no fade to close it");
        return;
    }
    fade->FadeOut();
}

void soundcontroll::opensetting() {
    openPopup(settingpopup, "settings");
}

void soundcontroll::Closesetting() {
    // The pause is lifted here rather than at the end of the fade, so the audio resumes as soon as
    // the popup starts to close.
    setMasterPaused(false);
    play(norma);
    fadeOut(settingpopup, "settings");
}

void soundcontroll::openexit() {
    openPopup(exitpop, "exit");
}

void soundcontroll::Closeexiit() {
    setMasterPaused(false);
    play(norma);
    fadeOut(exitpop, "exit");
}

void soundcontroll::Quit() {
    if (engine::DeviceServices* device = world().services().device) {
        device->quit();
    } else {
        engine::log::warning("settings: no device services to quit through");
    }
}

// ----------------------------------------------------------------- navigation

void soundcontroll::Home() {
    play(norma);
    // The music is told to change at the press, before the wait, not when the new scene loads.
    BgSoundController::instance.call("ChangeClipgameplay",
                                     [](BgSoundController& music) { music.ChangeClipgameplay(); });
    startRoutine(Startscene(2));
}

void soundcontroll::playbtn() {
    play(Playbtn);
    startRoutine(Startscene(1));
}

void soundcontroll::Collectbtn() {
    play(Playbtn);
    startRoutine(Startscene(3));
}

// The coroutine takes load by value, so the number is still valid after the wait. The delay leaves
// the press sound half a second before the scene is replaced.
engine::Routine soundcontroll::Startscene(int load) {
    co_await engine::waitSeconds(kSceneChangeDelay);
    world().loadScene(load);
}
