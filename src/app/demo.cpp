/*
 * Builds a small stage straight into a given world: a camera, sprites on sorting layers, a
 * particle burst with its sound, and a canvas with a label and a button. The builder runs once and
 * keeps nothing itself. Afterwards the button's click handler drives the stage, reaching the
 * burst, sound, label, pet and camera rig through what it captured.
 */
#include "demo.h"

#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"
#include "platform/ui/ui.h"

namespace demo {

using namespace engine;

namespace {

// The file is relative to the art folder, and order is the sorting order within the layer. The
// renderer is returned so that the caller can tint or flip it, or reach its node.
SpriteRenderer& place(World& world, const std::filesystem::path& art, const char* name, const char* file,
                      Vec3 at, const char* layer, int order = 0) {
    Node& node = world.createNode(name);
    node.setLocalPosition(at);
    auto& r = node.add<SpriteRenderer>(Sprite::fromFile(art / file));
    r.sortingLayer = layer;
    r.sortingOrder = order;
    return r;
}

}  // namespace

void buildDemoStage(World& world, const std::filesystem::path& assets) {
    const auto art = assets / "art";
    Node& cameraNode = world.createNode("Main Camera");
    cameraNode.setLocalPosition({0, 0, -10});
    auto& camera = cameraNode.add<Camera>();
    camera.background = Color::hex(0x2a1f3d);
    auto& rig = cameraNode.add<VirtualCamera>();
    rig.lens.orthographicSize = 5;

    // Sprites on sorting layers: the background behind, pets in front.
    place(world, art, "Background", "stage/dressup_bg1.svg", {0, 0, 0}, "Background");
    place(world, art, "Spot", "stage/floor_spot.svg", {0, -3, 0}, "Default");
    auto& pet = place(world, art, "Pet", "pets/pet1.svg", {-3, -2.2f, 0}, "Character");
    auto& tinted = place(world, art, "Tinted pet", "pets/pet2.svg", {3, -2.2f, 0}, "Character");
    tinted.color = Color::hex(0xffb0d0);
    tinted.flipX = true;

    // A particle burst over the stage, and the sound that goes with it.
    Node& burstNode = world.createNode("Burst");
    burstNode.setLocalPosition({0, 0.5f, 0});
    auto& burst = burstNode.add<Particles>();
    burst.sprite = Sprite::fromFile(art / "fx" / "sparkle.svg");
    burst.settings.count = 24;
    auto& sound = burstNode.add<AudioCue>(AudioClip::fromFile(assets / "audio" / "sfx" / "sparkle.wav"));

    // The canvas: a label and a button that bursts, plays, pops and shakes.
    Node& canvasNode = world.createNode("Canvas");
    auto& canvas = canvasNode.add<ui::Canvas>();
    Node& labelNode = canvasNode.createChild("Label");
    labelNode.setLocalPosition({0, -90, 0});
    auto& label = labelNode.add<ui::Text>("Tap the button!");
    // Anchored to the middle of the top edge, so the -90 offset moves the label down from there;
    // the button's anchor is the bottom edge, and its 160 moves it up.
    label.anchor = {0.5f, 1};
    label.size = {1400, 140};
    label.fontSize = 90;

    Node& buttonNode = canvasNode.createChild("Play");
    buttonNode.setLocalPosition({0, 160, 0});
    auto& look = buttonNode.add<ui::Image>(Sprite::fromFile(art / "ui" / "btn_play.svg"));
    look.anchor = {0.5f, 0};
    look.size = {300, 300};
    auto& button = buttonNode.add<ui::Button>();
    Node* petNode = &pet.node();
    World* w = &world;
    // Shared rather than a plain local: the count must outlive this function, and a handler's
    // by-copy captures are const.
    auto presses = std::make_shared<int>(0);
    // The reference captures name components, not locals, so they stay valid after the return, but
    // only while those nodes exist.
    button.onClick(canvas, [=, &burst, &sound, &label, &rig] {
        ++*presses;
        burst.play();
        sound.play();
        label.text = "Pressed " + std::to_string(*presses) + (*presses == 1 ? " time" : " times");
        // A hop with a tween chain, and a short shake through the virtual camera.
        w->tweens().scale(*petNode, {1.3f, 1.3f, 1}, 0.15f).onComplete([w, petNode] {
            // Both targets are absolute, so repeated presses don't make the pet grow step by step.
            w->tweens().scale(*petNode, {1, 1, 1}, 0.2f);
        });
        rig.noise.amplitudeGain = 2;
        w->tweens().value(rig, [&rig] { return rig.noise.amplitudeGain; },
                          [&rig](float v) { rig.noise.amplitudeGain = v; }, 0, 0.4f);
    });
}

}  // namespace demo
