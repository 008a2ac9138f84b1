// The photo corner of the show scene for tests: the photo camera node with
// the photo controller and the share panel controller, the saved-photo
// notice, the flash overlay, the view label, the share panel with its photo
// image, the user interface it replaces, the device bridge, the music player
// and the ads manager.
#pragma once

#include "AdsScripts/AdsManager.h"
#include "ScreenShoot/ScreenshotController.h"
#include "ScreenShoot/SharingController.h"
#include "device/Android.h"
#include "old Script/BgSoundController.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace vestalo_test {

inline engine::AudioClip clip(const char* relative) {
    return engine::AudioClip::fromFile(std::string(VESTALO_ASSET_DIR) + "/audio/" + relative);
}

struct PhotoStage {
    engine::Node* photoNode = nullptr;
    engine::Camera* photoCamera = nullptr;
    ScreenshotController* shot = nullptr;
    SharingController* sharing = nullptr;
    engine::Node* savedText = nullptr;
    engine::Node* notSaved = nullptr;  // the not-saved picture
    engine::ui::Image* notSavedPhoto = nullptr;
    engine::Node* flashEffect = nullptr;
    engine::Node* panel = nullptr;
    engine::Node* scanvas = nullptr;
    engine::ui::Text* tx = nullptr;
    engine::ui::Canvas* canvas = nullptr;
    Android* bridge = nullptr;
    BgSoundController* music = nullptr;

    // withBridge = false leaves the device bridge out of the scene.
    void build(engine::World& w, bool withBridge = true) {
        engine::Node& musicNode = w.createNode("Music");
        music = &musicNode.add<BgSoundController>();
        music->audioSource = &musicNode.add<engine::AudioCue>();
        music->clip1 = clip("music/gameplay.ogg");
        music->clip2 = clip("music/dance1.ogg");
        music->clip3 = clip("music/dance2.ogg");
        music->clip4 = clip("music/dance3.ogg");

        w.createNode("Ads").add<AdsManager>();

        engine::Node& ui = w.createNode("Canvas");
        canvas = &ui.add<engine::ui::Canvas>();
        scanvas = &ui.createChild("Scanvas");
        engine::Node& label = scanvas->createChild("Views");
        tx = &label.add<engine::ui::Text>("0.00 M");
        tx->raycastTarget = false;
        tx->anchor = {0.5f, 1};
        savedText = &ui.createChild("SavedText");
        savedText->add<engine::ui::Text>("Saved!").raycastTarget = false;
        savedText->setLocalScale({0, 0, 0});
        notSaved = &ui.createChild("NotSaved");
        notSavedPhoto = &notSaved->createChild("Photo").add<engine::ui::Image>();
        notSavedPhoto->raycastTarget = false;
        notSaved->setLocalScale({0, 0, 0});
        notSaved->setActive(false);
        flashEffect = &ui.createChild("FlashEffect");
        flashEffect->add<engine::ui::Image>().raycastTarget = false;
        flashEffect->setActive(false);
        panel = &ui.createChild("SharingPanel");
        panel->setActive(false);
        engine::ui::Image& photo = panel->createChild("Photo").add<engine::ui::Image>();

        photoNode = &w.createNode("PhotoCam");
        photoCamera = &photoNode->add<engine::Camera>();
        photoCamera->isMain = false;
        shot = &photoNode->add<ScreenshotController>();
        shot->SavedText = savedText;
        shot->NotSavedNotice = notSaved;
        shot->NotSavedPhoto = notSavedPhoto;
        shot->FlashEffect = flashEffect;
        shot->tx = tx;
        sharing = &photoNode->add<SharingController>();
        sharing->SharingPanel = panel;
        sharing->SharingReference = &photo;
        sharing->Scanvas = scanvas;
        sharing->camersound = &ui.add<engine::AudioCue>(clip("sfx/camera.wav"));

        if (withBridge) bridge = &w.createNode("Bridge").add<Android>();
    }
};

}  // namespace vestalo_test
