// Settings and navigation of a scene: the sound and music switches
// (restored from and stored as "yes"/"no"), the settings and exit popups
// (all audio paused while one is open, except the click), quitting, the back
// key opening the exit popup, and the navigation buttons that load another
// scene half a second of game time after the press.
//
// The sound switch is the master volume; the music cue ignores it, so sound
// off never mutes the music, and the music switch sets that cue's own volume.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/controller.h"
#include "platform/render/sprite.h"
#include "platform/ui/ui.h"

class soundcontroll : public engine::Controller {
  public:
    engine::ui::Button* Soundbtn = nullptr;
    engine::ui::Button* Musicbtn = nullptr;
    engine::Sprite Soundon;   // the "on" look of both switches
    engine::Sprite Soundoff;  // the "off" look of both switches
    int i = 0;                // sound switch: 1 on, 2 off
    int i2 = 0;               // music switch: 1 on, 2 off
    engine::Node* settingpopup = nullptr;
    engine::Node* exitpop = nullptr;
    engine::AudioCue* norma = nullptr;    // the ordinary click
    engine::AudioCue* Playbtn = nullptr;  // the play and collect buttons' sound

    void ClickSound();
    void ClickMusic();
    void opensetting();
    void Closesetting();
    void openexit();
    void Closeexiit();
    void Quit();
    void Home();
    void playbtn();
    void Collectbtn();

    engine::Routine Startscene(int load);

    void onStart() override;
    void onUpdate() override;

  private:
    void play(engine::AudioCue* cue);
    void setMasterVolume(float volume);
    void setMasterPaused(bool paused);
    void markMusicIgnoresMasterVolume();
    void setMusicVolume(float volume);
    void setLook(engine::ui::Button* button, const engine::Sprite& look, const char* what);
    void openPopup(engine::Node* popup, const char* what);
    void fadeOut(engine::Node* popup, const char* what);
};
