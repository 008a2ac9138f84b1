// Scene 0: the logo and the loading bar. It also holds the two controllers
// that live as long as the game: the music player and the ads manager.
#include "AdsScripts/AdsManager.h"
#include "common.h"
#include "old Script/BgSoundController.h"
#include "old Script/first_screen_controller.h"
#include "scene_ahead.h"
#include "scenes.h"

namespace scenes {

void buildLoadingScene(engine::World& world, SceneContext& context) {
    Assets& assets = context.assets;
    CameraRig rig = buildCameraRig(world, assets, {0, 0, 0});
    N bg = root(world, assets, "Background");
    bg.sprite("stage/dressup_bg2.svg", "Background", 0);

    N music = root(world, assets, "Music");
    auto& player = music.add<BgSoundController>();
    auto& cue = music.sound("music/gameplay.ogg", 0.5f);
    cue.loop = true;
    cue.playOnAwake = true;
    player.audioSource = &cue;
    player.clip1 = assets.clip("music/gameplay.ogg");
    player.clip2 = assets.clip("music/dance1.ogg");
    player.clip3 = assets.clip("music/dance2.ogg");
    player.clip4 = assets.clip("music/dance3.ogg");

    N ads = root(world, assets, "Ads");
    auto& manager = ads.add<AdsManager>();
    manager._androidGameId = context.settings.adsAndroidGameId;
    manager._iOSGameId = context.settings.adsIosGameId;
    manager._testMode = context.settings.adsTestMode;

    N ui = canvas(world, assets, "Canvas");
    ui.child("Logo").at(0, 160).image("ui/logo.svg");
    N barNode = ui.child("LoadingBar").at(0, -260);
    auto& bar = barNode.slider({1400, 90}, 0, 1, "ui/loading_bar_back.svg", "ui/loading_bar_fill.svg");
    ui.child("Hint").at(0, -400).text("Getting the wardrobe ready...", 56, kPlum, {1400, 90});

    auto& loader = root(world, assets, "Loader").add<first_screen_controller>();
    loader.bar = &bar;
    loader.load = kMenuScene;

    // The menu's pictures are made while the bar fills.
    auto& ahead = root(world, assets, "MenuAhead").add<SceneAhead>();
    ahead.camera = rig.camera;

    ahead.build = [&context](engine::World& w) { buildMenuScene(w, context); };
}

}  // namespace scenes
