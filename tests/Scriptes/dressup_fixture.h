// A small dress-up stage for the tests: a catalogue of a few names per
// category (each name in both bubbles), the girl's wardrobe with sleeve
// pieces, two bubbles with rings, six step icons with six children each,
// the companion whose clips drive the bubbles, the girl whose "right" and
// "left" clips end in PassFunc2, pet buttons and the pet panel, the comment,
// the reshuffle button, the flash and the stage switch, a camera with its
// shake. Everything is wired as the scene author would wire it.
//
// Screen 2400 x 1080, main camera at the origin with size 5: world x maps to
// screen x as 1200 + 108 x, and the divider stands at world x 0.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Scriptes/BubbleAnimation.h"
#include "Scriptes/CharcterAnimationComplete.h"
#include "Scriptes/StartUpDressController.h"
#include "Scriptes/Switchsce.h"
#include "AdsScripts/AdsManager.h"
#include "old Script/CameraShake.h"
#include "old Script/Game_level_menu_controller.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"
#include "platform/testing/harness.h"
#include "platform/ui/ui.h"

namespace dressup_test {

using engine::Node;
using Names = std::vector<std::string>;

struct Catalogue {
    Names hair{"hair1", "hair2", "hair3"};
    Names dress{"dress1", "dress3", "dress4", "dress5"};
    Names skirt{"skirt1", "skirt2", "skirt3"};
    Names accessory{"acc1", "acc2"};
    Names shoes{"shoes1", "shoes2"};
    Names expression{"face1", "face2", "face3"};
    std::vector<engine::Color> colours{engine::Color::hex(0xff0000), engine::Color::hex(0x00ff00),
                                       engine::Color::hex(0x0000ff), engine::Color::hex(0xffff00)};
    bool withAds = true;
};

// Screen x of a world x on the fixture's camera.
inline float screenX(float worldX) { return 1200.0f + 108.0f * worldX; }

inline engine::AudioClip clip(const char* relative) {
    return engine::AudioClip::fromFile(std::string(VESTALO_ASSET_DIR) + "/audio/" + relative);
}

// Counts camera shakes: a shake (re)starts the timer, which otherwise only
// runs down between two frames.
struct ShakeLog {
    struct Shake {
        float intensity, time;
    };
    std::vector<Shake> shakes;
    float last = 0;
    void sample() {
        CameraShake* shake = CameraShake::Instance.get();
        if (!shake) return;
        const float now = shake->shakeTimer;
        if (now > 0 && now >= last) shakes.push_back({shake->startingIntensity, shake->shakeTimerTotal});
        last = now;
    }
};

class DressStage {
public:
    explicit DressStage(Catalogue catalogue = {}) : cat(std::move(catalogue)) {}

    // Builds the stage; the next frame creates and starts it.
    void open(std::uint64_t seed = 1) {
        h.world.random().reseed(seed);
        h.world.addHook(engine::Hook::input, [this] { shakes.sample(); });
        h.open([this](engine::World& w) { build(w); });
        h.frame();
    }

    // Runs frames until `done` holds or `seconds` have passed; true if it held.
    template <class F>
    bool runUntil(F done, double seconds = 10) {
        const long long frames = static_cast<long long>(seconds * 60);
        for (long long i = 0; i < frames; ++i) {
            if (done()) return true;
            h.frame();
        }
        return done();
    }
    // The step is offered and taps are open.
    bool waitForChoice(double seconds = 10) {
        return runUntil([this] { return dress->ClickAbles; }, seconds);
    }
    void tapRight() { h.tapAt(screenX(5), 540); }
    void tapLeft() { h.tapAt(screenX(-5), 540); }
    // Taps the centre of a widget, as a finger would, and runs the frames
    // of its squash: a button's action comes with the next frame.
    void tapWidget(Node* node) {
        auto* widget = node->get<engine::ui::Widget>();
        const auto r = widget->screenRect();
        h.tapAt(r.x + r.width / 2, r.y + r.height / 2);
        h.frame();
        h.advance(engine::ui::Button::kActionDelay - 1.0 / 120);
    }

    int plays(const std::string& node) const {
        int n = 0;
        for (const auto& p : h.audio.plays())
            if (p.node == node) ++n;
        return n;
    }

    // Names of the active nodes of an array, in order.
    static Names shown(const StartUpDressController::Nodes& nodes) {
        Names out;
        for (Node* n : nodes)
            if (n->activeSelf()) out.push_back(n->name());
        return out;
    }

    Catalogue cat;
    engine::Harness h;
    ShakeLog shakes;

    StartUpDressController* dress = nullptr;
    BubbleAnimation* bubbles = nullptr;
    Switchsce* switcher = nullptr;
    engine::AnimController* rabbit = nullptr;
    engine::AnimController* girlAnim = nullptr;
    engine::Camera* camera = nullptr;
    Node* characters = nullptr;
    Node* girl = nullptr;
    Node* dressStage = nullptr;
    Node* showStage = nullptr;
    Node* reshuffle = nullptr;
    Node* menuButton = nullptr;
    Node* rightBubble = nullptr;
    Node* leftBubble = nullptr;
    engine::ui::Image* flash = nullptr;
    std::vector<Node*> petButtons;
    int menuPresses = 0;

private:
    static Node& sprite(Node& parent, const std::string& name, bool active = false) {
        Node& n = parent.createChild(name);
        n.add<engine::SpriteRenderer>();
        n.setActive(active);
        return n;
    }
    static StartUpDressController::Nodes items(Node& parent, const Names& names) {
        StartUpDressController::Nodes out;
        for (const auto& name : names) out.push_back(&sprite(parent, name));
        return out;
    }
    static engine::AudioCue* cue(Node& parent, const std::string& name, const char* file) {
        return &parent.createChild(name).add<engine::AudioCue>(clip(file));
    }
    static engine::Particles* burst(Node& parent, const std::string& name) {
        return &parent.createChild(name).add<engine::Particles>();
    }
    static engine::AnimClip eventsClip(const std::string& name, float length,
                                       std::vector<std::pair<float, std::string>> events) {
        engine::AnimClip c;
        c.name = name;
        c.length = length;
        for (auto& [t, fn] : events) c.event(t, fn);
        return c;
    }

    void build(engine::World& w) {
        // Camera with its shake.
        Node& camNode = w.createNode("Main Camera");
        camera = &camNode.add<engine::Camera>();
        camera->orthographicSize = 5;
        camNode.add<engine::VirtualCamera>();
        camNode.add<CameraShake>();
        w.createNode("Menu").add<Game_level_menu_controller>();
        if (cat.withAds) w.createNode("Ads").add<AdsManager>();

        Node& ctl = w.createNode("DressUp");
        dress = &ctl.add<StartUpDressController>();
        StartUpDressController& d = *dress;

        // The girl and her wardrobe.
        characters = &w.createNode("Characters");
        girl = &characters->createChild("Girl");
        girl->setLocalPosition({0, -1, 0});
        girlAnim = &girl->add<engine::AnimController>();
        girlAnim->addTriggerState("right", eventsClip("pickRight", 0.5f, {{0.3f, "PassFunc2"}}));
        girlAnim->addTriggerState("left", eventsClip("pickLeft", 0.5f, {{0.3f, "PassFunc2"}}));
        girl->add<CharcterAnimationComplete>();
        Names dressNames = cat.dress;
        d.DressTop = items(girl->createChild("Dresses"), dressNames);
        for (int i = 0; i < 7; ++i) {
            d.DressRightArmtop.push_back(&sprite(*girl, "RightTop" + std::to_string(i)));
            d.DressLeftArmtop.push_back(&sprite(*girl, "LeftTop" + std::to_string(i)));
        }
        for (int i = 0; i < 2; ++i) {
            d.DressRighArmLower.push_back(&sprite(*girl, "RightLow" + std::to_string(i)));
            d.DressLeftArmLower.push_back(&sprite(*girl, "LeftLow" + std::to_string(i)));
        }
        d.Skirt = items(girl->createChild("Skirts"), cat.skirt);
        d.Shoes = items(girl->createChild("Shoes"), cat.shoes);
        d.Accsories = items(girl->createChild("Accessories"), cat.accessory);
        d.Hairs = items(girl->createChild("Hairs"), cat.hair);
        d.Expersions = items(girl->createChild("Faces"), cat.expression);
        for (const char* part : {"Body", "ArmL", "ArmR"})
            d.PArts.push_back(sprite(*girl, part, true).get<engine::SpriteRenderer>());
        d.colors = cat.colours;

        // The dress-up stage: backgrounds, divider, bubbles, icons, companion.
        dressStage = &w.createNode("DressStage");
        d.bg1 = &dressStage->createChild("bg1");
        d.bg2 = &dressStage->createChild("bg2");
        d.Point = &dressStage->createChild("Divider");
        d.temp = &dressStage->createChild("temp");

        rightBubble = &dressStage->createChild("RightBubble");
        rightBubble->setLocalPosition({3, 2, 0});
        leftBubble = &dressStage->createChild("LeftBubble");
        leftBubble->setLocalPosition({-3, 2, 0});
        for (Node* bubble : {rightBubble, leftBubble}) {
            bubble->createChild("Items");
            bubble->createChild("Glow");
            bubble->createChild("Label");
            bubble->setLocalScale({0, 0, 0});
        }
        d.RightBubble = rightBubble;
        d.LeftBubble = leftBubble;
        d.ring1 = &dressStage->createChild("ring1");
        d.ring2 = &dressStage->createChild("ring2");
        // First arrays in the right bubble, second arrays in the left one.
        Node& rightItems = *rightBubble->child(0);
        Node& leftItems = *leftBubble->child(0);
        d.UIHair = items(rightItems, cat.hair);
        d.UIDress = items(rightItems, cat.dress);
        d.UISkirt = items(rightItems, cat.skirt);
        d.UIAccories = items(rightItems, cat.accessory);
        d.UIShoes = items(rightItems, cat.shoes);
        d.UIExpersion = items(rightItems, cat.expression);
        d.UIHair2 = items(leftItems, cat.hair);
        d.UIDress2 = items(leftItems, cat.dress);
        d.UISkirt2 = items(leftItems, cat.skirt);
        d.UIAccories2 = items(leftItems, cat.accessory);
        d.UIShoes2 = items(leftItems, cat.shoes);
        d.UIExpersion2 = items(leftItems, cat.expression);
        for (auto* list : {&d.UIHair, &d.UIDress, &d.UISkirt, &d.UIAccories, &d.UIShoes,
                           &d.UIExpersion})
            d.AllRightSideItem.insert(d.AllRightSideItem.end(), list->begin(), list->end());
        for (auto* list : {&d.UIHair2, &d.UIDress2, &d.UISkirt2, &d.UIAccories2, &d.UIShoes2,
                           &d.UIExpersion2})
            d.AllLeftSideItem.insert(d.AllLeftSideItem.end(), list->begin(), list->end());

        Node& icons = dressStage->createChild("Icons");
        for (int k = 0; k < 6; ++k) {
            Node& icon = icons.createChild("icon" + std::to_string(k + 1));
            icon.setLocalPosition({-5.0f + 2.0f * static_cast<float>(k), 4, 0});
            for (int c = 0; c < 6; ++c) icon.createChild("c" + std::to_string(c)).setActive(c == 0 || c == 5);
            d.UIbuttons.push_back(&icon);
        }

        Node& fx = dressStage->createChild("Fx");
        d.SmokePOp = burst(fx, "SmokePOp");
        d.RightExpo = burst(fx, "RightExpo");
        d.LeftExpo = burst(fx, "LeftExpo");

        Node& sounds = w.createNode("Sounds");
        d.wowsound = cue(sounds, "wowsound", "voice/wow.ogg");
        d.coolsound = cue(sounds, "coolsound", "voice/cool.ogg");
        d.amazingsound = cue(sounds, "amazingsound", "voice/amazing.ogg");
        d.awesomesound = cue(sounds, "awesomesound", "voice/awesome.ogg");
        d.uinormalsound = cue(sounds, "uinormalsound", "sfx/click.wav");
        d.tapuileftorrightsound = cue(sounds, "tapuileftorrightsound", "sfx/tap_side.wav");
        d.dresstopsound = cue(sounds, "dresstopsound", "sfx/land.wav");

        // The companion: "action2" opens the hair step, "action" the others
        // and every reshuffle. Its clips pop, grow and present the bubbles,
        // then open the taps.
        Node& rabbitNode = dressStage->createChild("Rabbit");
        rabbit = &rabbitNode.add<engine::AnimController>();
        rabbit->addTriggerState("action2", eventsClip("present2", 1.5f,
                                                      {{0.05f, "DecreasAllSize"},
                                                       {0.2f, "IncreaseAllSize"},
                                                       {0.5f, "IncreaseLeftSize"},
                                                       {1.0f, "IncreaseRightSize"},
                                                       {1.4f, "notClickAbless"}}));
        rabbit->addTriggerState("action", eventsClip("present", 1.5f,
                                                     {{0.05f, "DecreasAllSize2"},
                                                      {0.2f, "IncreaseAllSize"},
                                                      {0.5f, "IncreaseLeftSize"},
                                                      {1.0f, "IncreaseRightSize"},
                                                      {1.4f, "ClickAbless"}}));
        bubbles = &rabbitNode.add<BubbleAnimation>();
        BubbleAnimation& b = *bubbles;
        b.BubbleRight = rightBubble;
        b.BubbleLeft = leftBubble;
        b.ring1 = d.ring1;
        b.ring2 = d.ring2;
        b.Impact1 = burst(fx, "Impact1");
        b.Impact2 = burst(fx, "Impact2");
        b.impact3 = burst(fx, "impact3");
        b.impact4 = burst(fx, "impact4");
        b.VoiceRight = cue(sounds, "VoiceRight", "voice/right.ogg");
        b.Voiceleft = cue(sounds, "Voiceleft", "voice/left.ogg");
        b.VoiceOr = cue(sounds, "VoiceOr", "voice/or.ogg");
        b.Expo = cue(sounds, "Expo", "sfx/pop.wav");
        d.Rabbitan = rabbit;
        d.Characteran = girlAnim;

        // The show stage, hidden until the switch.
        showStage = &w.createNode("ShowStage");
        showStage->setActive(false);

        // The overlay: reshuffle, a menu button, pets, pet panel, comment, flash.
        Node& canvasNode = w.createNode("Canvas");
        canvasNode.add<engine::ui::Canvas>();
        reshuffle = &canvasNode.createChild("Reshuffle");
        {
            auto& img = reshuffle->add<engine::ui::Image>();
            img.anchor = {0.5f, 0.1f};
            img.size = {200, 100};
            reshuffle->add<engine::ui::Button>().onClick(d, &StartUpDressController::ReShafulStateChange);
        }
        menuButton = &canvasNode.createChild("MenuButton");
        {
            auto& img = menuButton->add<engine::ui::Image>();
            img.anchor = {0.95f, 0.9f};
            img.size = {100, 100};
            menuButton->add<engine::ui::Button>().onClick(d, [this] { ++menuPresses; });
        }
        Node& pets = canvasNode.createChild("Pets");
        for (int n = 1; n <= 6; ++n) {
            Node& btn = pets.createChild("pet" + std::to_string(n));
            auto& img = btn.add<engine::ui::Image>();
            img.anchor = {0.85f, 0.5f};
            img.size = {150, 150};
            btn.setLocalPosition({400, 0, 0});
            btn.add<engine::ui::Button>().onClick(d, [this, n] { dress->ClickPet(n); });
            btn.setActive(false);
            petButtons.push_back(&btn);
            d.petbtns.push_back(&btn);
        }
        d.petsui = &canvasNode.createChild("PetPanel");
        for (int n = 1; n <= 6; ++n) d.petsui->createChild("pet" + std::to_string(n)).setActive(false);
        Node& commentNode = canvasNode.createChild("Comment");
        d.comment = &commentNode.add<engine::ui::Text>();
        d.comment->raycastTarget = false;  // a praise word must not eat side taps
        commentNode.setActive(false);
        Node& flashNode = canvasNode.createChild("Flash");
        flash = &flashNode.add<engine::ui::Image>();
        flash->size = {2400, 1080};
        flash->color = {1, 1, 1, 0};
        flash->raycastTarget = false;

        Node& switchNode = w.createNode("Switch");
        switcher = &switchNode.add<Switchsce>();
        switcher->Flash = flash;
        switcher->offall = {dressStage};
        switcher->Other = showStage;
        switcher->Characters = characters;
        switcher->sp = dress;
    }
};

// Copies a store into another, as the next launch would read it.
inline void copyPrefs(const engine::PrefStore& from, engine::PrefStore& to) {
    for (const auto& [key, value] : from.entries()) {
        if (auto* i = std::get_if<std::int32_t>(&value)) to.setInt(key, *i);
        else if (auto* f = std::get_if<float>(&value)) to.setFloat(key, *f);
        else to.setString(key, std::get<std::string>(value));
    }
}

// Resets the class-wide pause flag around each test.
class DressUpTest : public ::testing::Test {
protected:
    void SetUp() override { Game_level_menu_controller::check_pause_is_true = false; }
    void TearDown() override { Game_level_menu_controller::check_pause_is_true = false; }
};

}  // namespace dressup_test
