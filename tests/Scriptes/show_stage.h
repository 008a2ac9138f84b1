// The show stage for tests: the main camera with its shake, the show's
// canvas with the torch button and the four labels, the character, six
// pets, two backgrounds, the heart emitter, the tap flash, the home and
// settings controls, the torch wrapper, and the photo corner. The show node
// starts inactive, as the stage switch activates it.
#pragma once

#include <vector>

#include "../ScreenShoot/photo_stage.h"
#include "Flashlight/FlashlightPlugin.h"
#include "Scriptes/DicoController.h"
#include "Scriptes/flashoff.h"
#include "old Script/CameraShake.h"
#include "platform/anim/anim.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace vestalo_test {

struct ShowStage {
    PhotoStage photo;
    engine::Camera* mainCamera = nullptr;
    CameraShake* shake = nullptr;
    engine::Node* show = nullptr;
    DicoController* dico = nullptr;
    engine::ui::Button* torchButton = nullptr;
    engine::AnimController* girl = nullptr;
    std::vector<engine::Node*> pets;
    engine::Node* bg1 = nullptr;
    engine::Node* bg2 = nullptr;
    engine::Node* flash = nullptr;
    engine::Node* home = nullptr;
    engine::Node* settings = nullptr;
    engine::Particles* hearts = nullptr;
    engine::ui::Slider* slider = nullptr;
    engine::ui::Text* labels[4] = {};
    engine::Sprite flashOnSprite, flashOffSprite;
    // Pets shown as the scene author left them (pets 1 and 4).
    static constexpr bool kAuthoredPets[6] = {true, false, false, true, false, false};

    void build(engine::World& w) {
        photo.build(w);

        engine::Node& cam = w.createNode("Main Camera");
        cam.setLocalPosition({0, 0, -10});
        mainCamera = &cam.add<engine::Camera>();
        cam.add<engine::VirtualCamera>();
        shake = &cam.add<CameraShake>();

        engine::Node& torch = w.createNode("Torch");
        FlashlightPlugin& plugin = torch.add<FlashlightPlugin>();

        home = &w.createNode("Home");
        settings = &w.createNode("Settings");

        show = &w.createNode("Show");
        show->setActive(false);
        dico = &show->add<DicoController>();

        engine::Node& girlNode = show->createChild("Girl");
        girl = &girlNode.add<engine::AnimController>();
        for (int k = 0; k < 6; ++k) {
            engine::Node& pet = show->createChild("Pet" + std::to_string(k + 1));
            pet.setActive(kAuthoredPets[k]);
            pets.push_back(&pet);
        }
        bg1 = &show->createChild("Bg1");
        bg2 = &show->createChild("Bg2");
        hearts = &show->createChild("Hearts").add<engine::Particles>();
        flash = &show->createChild("Flash");
        flash->add<flashoff>().timess = 0.1f;
        flash->setActive(false);

        // The show's own canvas, on the show node: its widgets come and go with it.
        engine::Node& ui = show->createChild("ShowCanvas");
        engine::ui::Canvas& canvas = ui.add<engine::ui::Canvas>();
        engine::Node& button = ui.createChild("TorchButton");
        torchButton = &button.add<engine::ui::Button>();
        engine::ui::Image& look = button.add<engine::ui::Image>();
        look.anchor = torchButton->anchor = {1, 1};
        look.size = torchButton->size = {200, 200};
        button.setLocalPosition({-150, -150, 0});
        torchButton->onClick(*dico, &DicoController::ClickFlash);
        const char* names[] = {"Heart", "View", "Slider text", "New view"};
        for (int k = 0; k < 4; ++k) {
            engine::ui::Text& label = ui.createChild(names[k]).add<engine::ui::Text>();
            label.raycastTarget = false;
            labels[k] = &label;
        }
        engine::Node& sliderNode = ui.createChild("Slider");
        slider = &sliderNode.add<engine::ui::Slider>();
        slider->raycastTarget = false;
        slider->maxValue = 101;

        flashOnSprite = engine::Sprite::fromImage(std::make_shared<engine::Image>(2, 2), 100);
        flashOffSprite = engine::Sprite::fromImage(std::make_shared<engine::Image>(3, 3), 100);

        DicoController& d = *dico;
        d.Heart = labels[0];
        d.View = labels[1];
        d.slidertext = labels[2];
        d.newview = labels[3];
        d.Characters = girl;
        d.pets = pets;
        d.bg1 = bg1;
        d.bg2 = bg2;
        d.Heartsss = hearts;
        d.ViewSlider = slider;
        d.flsash = flash;
        d.cn = photo.shot;
        d.screnshhotcam = photo.photoCamera;
        d.ui = &canvas;
        d.bastap = &show->add<engine::AudioCue>(clip("sfx/heart_tap.wav"));
        d.norm = &show->add<engine::AudioCue>(clip("sfx/click.wav"));
        d.flash = &plugin;
        d.flashbtn = torchButton;
        d.flashon = flashOnSprite;
        d.flashoff = flashOffSprite;
        d.homebtn = home;
        d.setinh = settings;
    }

    // The centre of the torch button on the screen.
    engine::Vec2 torchButtonCentre() const {
        const auto r = torchButton->screenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
};

}  // namespace vestalo_test
