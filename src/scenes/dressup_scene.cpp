// Scene 1: the dress-up stage and, below it in the same scene, the show.
//
// World layout (world units; the main camera follows the character group):
//   dress-up: the girl's soles at (0, -2.05), the camera centred on (0, 0);
//             bubbles left and right of her, the six step icons in a row on
//             top, the rabbit at the bottom left;
//   show:     the stage switch moves the girl to (0.4, -16.05), so the show
//             is centred on (0.4, -14).
#include <string>
#include <tuple>

#include "Flashlight/FlashlightPlugin.h"
#include "ScreenShoot/ScreenshotController.h"
#include "ScreenShoot/SharingController.h"
#include "Scriptes/BubbleAnimation.h"
#include "Scriptes/CharcterAnimationComplete.h"
#include "Scriptes/DicoController.h"
#include "Scriptes/StartUpDressController.h"
#include "Scriptes/Switchsce.h"
#include "Scriptes/flashoff.h"
#include "characters.h"
#include "camera_follow.h"
#include "last_outfit.h"
#include "offer_life.h"
#include "pet_offer_life.h"
#include "touch_answer.h"
#include "common.h"
#include "photo_album.h"
#include "photo_card.h"
#include "photo_effects.h"
#include "scene_ahead.h"
#include "screen_fit.h"
#include "device/Android.h"
#include "old Script/Game_level_menu_controller.h"
#include "old Script/soundcontroll.h"
#include "scenes.h"

namespace scenes {

using engine::AnimClip;
using engine::AnimProperty;
using engine::Color;
using engine::Node;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr Vec3 kGirlAtDressUp{0, -2.05f, 0};
constexpr Vec3 kCameraOffset{0, 2.05f, 0};
constexpr Vec3 kShowCentre{0.4f, -14.0f, 0};
// The photo's view: the girl on her show mark (soles at -16.05, where the
// theatre's boards begin) with floor under her shoes above the frame's
// bottom band (a quarter of a unit of it), and room above her crown for a hop.
constexpr float kPhotoCentreY = -14.42f;
constexpr float kPhotoHalfHeight = 2.15f;
constexpr float kBubbleX = 2.75f, kBubbleY = 0.35f;
constexpr float kItemFit = 1.25f;  // world units an offered item may fill in its bubble

const char* kStepIcons[] = {"icon_hair", "icon_dress", "icon_skirt",
                            "icon_acc",  "icon_shoes", "icon_face"};

engine::Particles& burst(const N& at, const std::string& art, int count, Color color,
                         float speedMax, float gravity) {
    auto& p = at.add<engine::Particles>();
    p.sprite = at.assets().sprite(art);
    p.settings.count = count;
    p.settings.speedMin = speedMax * 0.35f;
    p.settings.speedMax = speedMax;
    p.settings.gravity = gravity;
    p.settings.color = color;
    p.settings.sizeStart = 0.35f;
    p.settings.sizeEnd = 0.08f;
    return p;
}

// One offered item inside a bubble: a node named like the wardrobe item
// with its pictures scaled to fit, the part behind it (a ponytail, the head
// under a face) counted too.
Node* offer(const N& items, const std::string& name, const std::string& art,
            const std::string& behindArt = {}) {
    N n = items.child(name);
    auto& sprite = n.sprite(art, "Bubbles", 5);
    Vec2 size = sprite.sprite.worldSize();
    if (!behindArt.empty()) {
        const Vec2 behind = n.child("Behind").sprite(behindArt, "Bubbles", 4).sprite.worldSize();
        size = {std::max(size.x, behind.x), std::max(size.y, behind.y)};  // both centred on the node
    }
    const float fit = std::min(kItemFit / std::max(size.x, 0.01f), kItemFit / std::max(size.y, 0.01f));
    n.scale(std::min(fit, 2.5f));
    n.active(false);
    return n;
}

struct Bubble {
    Node* node = nullptr;
    Node* ring = nullptr;
    Node* items = nullptr;
};

Bubble buildBubble(const N& stage, const std::string& name, float x, const std::string& art) {
    N ring = stage.child(name + "Ring").at(x, kBubbleY);
    ring.sprite("stage/ring.svg", "Bubbles", 0, {0.5f, 1.0f - 200.0f / 420.0f});
    N b = stage.child(name).at(x, kBubbleY).scale(0);
    b.sprite(art, "Bubbles", 1, {0.5f, 1.0f - 200.0f / 420.0f});
    N items = b.child("Items");
    // Children 1 and 2 light up once both offers were presented.
    b.child("SparkleA").at(-0.7f, 0.7f).scale(0.9f).sprite("fx/sparkle.svg", "Bubbles", 7);
    b.child("SparkleB").at(0.75f, -0.55f).scale(0.7f).sprite("fx/sparkle.svg", "Bubbles", 7);
    return {b, ring, items};
}

// Fills both bubbles' offer lists, category by category.
void buildOffers(StartUpDressController& dress, Node& left, Node& right, Assets& assets) {
    auto fill = [&](Node& items, StartUpDressController::Nodes& hair, StartUpDressController::Nodes& dresses,
                    StartUpDressController::Nodes& skirts, StartUpDressController::Nodes& accs,
                    StartUpDressController::Nodes& shoes, StartUpDressController::Nodes& faces,
                    StartUpDressController::Nodes& all) {
        N it(items, assets);
        auto add = [&](StartUpDressController::Nodes& list, Node* n) {
            list.push_back(n);
            all.push_back(n);
        };
        for (int i = 1; i <= kHairs; ++i)
            add(hair, offer(it, "hair" + std::to_string(i), "girl/hair" + std::to_string(i) + ".svg",
                            "girl/hair" + std::to_string(i) + "_back.svg"));
        for (int i = 1; i <= kDresses; ++i)
            add(dresses, offer(it, "dress" + std::to_string(i), "girl/dress" + std::to_string(i) + ".svg"));
        for (int i = 1; i <= kSkirts; ++i)
            add(skirts, offer(it, "skirt" + std::to_string(i), "girl/skirt" + std::to_string(i) + ".svg"));
        for (int i = 1; i <= kAccessories; ++i)
            add(accs, offer(it, "acc" + std::to_string(i), "girl/acc" + std::to_string(i) + ".svg"));
        for (int i = 1; i <= kShoes; ++i)
            add(shoes, offer(it, "shoes" + std::to_string(i), "girl/shoes" + std::to_string(i) + ".svg"));
        for (int i = 1; i <= kFaces; ++i) {
            Node* face = offer(it, "face" + std::to_string(i), "girl/face" + std::to_string(i) + ".svg",
                               "girl/body_head.svg");
            add(faces, face);
            // The head an expression is offered on is hers: it takes her tint.
            dress.PArts.push_back(face->find("Behind")->get<engine::SpriteRenderer>());
        }
    };
    // The first lists sit in the left bubble, the second ones in the right.
    fill(left, dress.UIHair, dress.UIDress, dress.UISkirt, dress.UIAccories, dress.UIShoes,
         dress.UIExpersion, dress.AllLeftSideItem);
    fill(right, dress.UIHair2, dress.UIDress2, dress.UISkirt2, dress.UIAccories2, dress.UIShoes2,
         dress.UIExpersion2, dress.AllRightSideItem);
}

// The rabbit's presentation of a pair: pop away what is left, grow, present
// the left offer ("This one" ... "or"), the right one ("this one?"), then
// taps are open. About two seconds from a step's start to taps enabled.
AnimClip presentation(const char* name, bool firstStep) {
    AnimClip c{name, 2.0f, false, {}, {}};
    c.event(0.0f, firstStep ? "DecreasAllSize2" : "DecreasAllSize");
    c.event(0.3f, "IncreaseAllSize");
    c.event(0.65f, "IncreaseLeftSize");
    c.event(1.3f, "IncreaseRightSize");
    c.event(1.75f, "ClickAbless");
    // A happy hop and a wave while presenting.
    c.key("Figure/Hop", AnimProperty::positionY, {{0, 0}, {0.15f, 0.25f}, {0.3f, 0}, {0.45f, 0.12f}, {0.6f, 0}, {2.0f, 0}});
    c.key("Figure/Hop/ArmL", AnimProperty::rotation, {{0.5f, 0}, {0.65f, 120}, {1.0f, 100}, {1.2f, 0}});
    c.key("Figure/Hop/ArmR", AnimProperty::rotation, {{1.15f, 0}, {1.3f, -120}, {1.65f, -100}, {1.85f, 0}});
    c.key("Figure/Hop/Head", AnimProperty::rotation, {{0.5f, 0}, {0.65f, 10}, {1.2f, 10}, {1.3f, -10}, {1.85f, -10}, {2.0f, 0}});
    return c;
}

// A step icon: 0 base, 1 marked (the step began), 2 done, 3 glow, 4 sparkle,
// 5 the icon itself (it pulses on landing).
Node* stepIcon(const N& row, int index, float x) {
    N icon = row.child(std::string("Step") + std::to_string(index + 1)).at(x, 0);
    icon.child("Base").sprite("ui/step_base.svg", "Front", 1);
    icon.child("Marked").active(false).sprite("ui/step_marked.svg", "Front", 3);
    icon.child("Done").at(0.22f, -0.22f).scale(0.6f).active(false).sprite("ui/step_done.svg", "Front", 6);
    icon.child("Glow").sprite("ui/step_pulse.svg", "Front", 0);
    icon.child("Sparkle").at(-0.3f, 0.3f).scale(0.5f).active(false).sprite("fx/sparkle.svg", "Front", 7);
    icon.child("Icon").sprite(std::string("ui/") + kStepIcons[index] + ".svg", "Front", 4);
    return icon;
}

}  // namespace

void buildDressUpScene(engine::World& world, SceneContext& context) {
    Assets& assets = context.assets;

    // ---------------------------------------------------------------- characters
    N characters = root(world, assets, "Characters").at(kGirlAtDressUp.x, kGirlAtDressUp.y).scale(0.92f);
    Girl girl = buildGirl(characters);
    girl.body->add<CharcterAnimationComplete>();
    CameraRig rig = buildCameraRig(world, assets, kGirlAtDressUp + kCameraOffset, characters, kCameraOffset);

    // ---------------------------------------------------------------- dress-up stage
    N stage = root(world, assets, "DressUpStage");
    N bg1 = stage.child("Bedroom");
    bg1.sprite("stage/dressup_bg1.svg", "Background", 0);
    N bg2 = stage.child("Garden");
    bg2.sprite("stage/dressup_bg2.svg", "Background", 0);
    stage.child("Spot").at(0, -2.0f).sprite("stage/floor_spot.svg", "Default", 0);
    N point = stage.child("Point").at(0, 0);

    N controllerNode = root(world, assets, "DressUp");
    auto& dress = controllerNode.add<StartUpDressController>();
    dress.cam = rig.camera;
    dress.DressTop = girl.dresses;
    dress.DressRightArmtop = girl.sleeveRightUpper;
    dress.DressRighArmLower = girl.sleeveRightLower;
    dress.DressLeftArmtop = girl.sleeveLeftUpper;
    dress.DressLeftArmLower = girl.sleeveLeftLower;
    dress.Skirt = girl.skirts;
    dress.Shoes = girl.shoes;
    dress.Accsories = girl.accessories;
    dress.Hairs = girl.hairs;
    dress.Expersions = girl.faces;
    dress.PArts = girl.skin;  // the offered faces' heads join them below
    dress.colors = skinPalette();
    dress.Characteran = girl.anim;
    dress.Point = point;
    dress.bg1 = bg1;
    dress.bg2 = bg2;
    dress.temp = controllerNode.child("ReshuffleTimer");

    Bubble left = buildBubble(stage, "LeftBubble", -kBubbleX, "stage/bubble_left.svg");
    Bubble right = buildBubble(stage, "RightBubble", kBubbleX, "stage/bubble_right.svg");
    buildOffers(dress, *left.items, *right.items, assets);
    dress.LeftBubble = left.node;
    dress.RightBubble = right.node;
    dress.ring1 = right.ring;
    dress.ring2 = left.ring;

    N fx = stage.child("Effects");
    const Color lilac = Color::hex(0xd9b8ff), gold = Color::hex(0xffd866), white = Color::white();
    dress.LeftExpo = &burst(fx.child("LeftExpo").at(-kBubbleX, kBubbleY), "fx/sparkle.svg", 18, gold, 3.5f, -2);
    dress.RightExpo = &burst(fx.child("RightExpo").at(kBubbleX, kBubbleY), "fx/sparkle.svg", 18, gold, 3.5f, -2);
    dress.SmokePOp = &burst(fx.child("SmokePOp").at(0, 0.1f), "fx/smoke.svg", 16, white, 2.2f, 0.5f);

    // The row is drawn at 0.85 so that each icon rests at scale 1, where its
    // landing pulse ends.
    constexpr float kIconScale = 0.85f, kIconRowY = 1.92f;
    N icons = stage.child("StepIcons").at(0, kIconRowY).scale(kIconScale);
    for (int k = 0; k < 6; ++k)
        dress.UIbuttons.push_back(stepIcon(icons, k, (-2.0f + 0.8f * k) / kIconScale));
    // A short view (21:9) would cut the icons at the top: the row keeps under
    // the view's top edge and above the top of her head.
    auto& iconFit = icons.add<KeepUnderViewTop>();
    iconFit.camera = rig.camera;
    iconFit.authoredY = kIconRowY;
    iconFit.authoredScale = kIconScale;
    iconFit.halfHeight = 0.4f;
    iconFit.floorY = 1.52f;
    iconFit.halfWidth = 2.0f / kIconScale + 0.4f;  // the outer icons centred at +-2.0, each 0.8 wide at scale 1

    // The rabbit presents each pair; its clips drive the bubbles.
    N rabbitRoot = stage.child("Rabbit");
    Rabbit rabbit = buildRabbit(rabbitRoot, {-4.25f, -1.95f}, 0.62f);
    rabbit.anim->addTriggerState("action", presentation("action", false));
    rabbit.anim->addTriggerState("action2", presentation("action2", true));
    dress.Rabbitan = rabbit.anim;
    auto& besideNotch = rabbitRoot.add<KeepBesideNotch>();  // its face never under a notch
    besideNotch.camera = rig.camera;
    besideNotch.centreX = -4.25f;
    besideNotch.halfWidth = 0.5f;
    auto& bubbles = rabbitRoot.add<BubbleAnimation>();
    bubbles.BubbleLeft = left.node;
    bubbles.BubbleRight = right.node;
    bubbles.ring1 = right.ring;
    bubbles.ring2 = left.ring;
    bubbles.Impact1 = &burst(fx.child("Impact1").at(kBubbleX, kBubbleY), "fx/smoke.svg", 12, lilac, 2.5f, 0);
    bubbles.Impact2 = &burst(fx.child("Impact2").at(-kBubbleX, kBubbleY), "fx/smoke.svg", 12, lilac, 2.5f, 0);
    bubbles.impact3 = &burst(fx.child("Impact3").at(kBubbleX, kBubbleY), "fx/confetti.svg", 14, white, 3, -3);
    bubbles.impact4 = &burst(fx.child("Impact4").at(-kBubbleX, kBubbleY), "fx/confetti.svg", 14, white, 3, -3);
    N voices = rabbitRoot.child("Voices");
    bubbles.Voiceleft = &voices.child("Left").sound("voice/left.ogg");
    bubbles.VoiceOr = &voices.child("Or").sound("voice/or.ogg");
    bubbles.VoiceRight = &voices.child("Right").sound("voice/right.ogg");
    bubbles.Expo = &voices.child("Pop").sound("sfx/pop.wav", 0.8f);

    // The bubbles swell with a rising wobble, their sparkles twinkle when
    // both offers are presented, and the chosen item whooshes off.
    auto& grow = voices.child("Grow").sound("sfx/grow.wav", 0.7f);
    rabbit.anim->on(grow, "IncreaseAllSize", [&grow] { grow.play(); });
    auto& twinkle = voices.child("Sparkle").sound("sfx/sparkle.wav", 0.45f);
    rabbit.anim->on(twinkle, "IncreaseRightSize", [&twinkle] { twinkle.play(); });
    N girlSounds(*girl.body, assets);
    auto& whoosh = girlSounds.child("Whoosh").sound("sfx/whoosh.wav", 0.6f);
    girl.anim->on(whoosh, "PassFunc2", [&whoosh] { whoosh.play(); });

    // Every touch on the stage is answered where it lands, and the offers
    // stay alive while the child decides.
    N touchNode = stage.child("TouchAnswer");
    auto& touch = touchNode.add<TouchAnswer>();
    touch.camera = rig.camera;
    touch.sound = &touchNode.sound("sfx/touch.wav", 0.5f);
    N ripple = stage.child("Ripple");
    ripple.sprite("fx/ripple.svg", "Ui particles", 30);
    touch.ripple = ripple;
    touch.wobbly = {left.node, right.node};
    auto& life = touchNode.add<OfferLife>();
    life.breathing = {left.items, right.items};
    life.bubbles = {left.node, right.node};
    life.rings = {left.ring, right.ring};
    N hand = stage.child("HintHand").scale(0.75f);
    hand.sprite("ui/hint_hand.svg", "Ui particles", 32, {83.0f / 200.0f, 1.0f - 16.0f / 240.0f});
    life.hand = hand;
    life.hintFrom = {-kBubbleX + 0.25f, kBubbleY - 0.35f, 0};
    life.hintTo = {kBubbleX + 0.25f, kBubbleY - 0.35f, 0};
    life.waiting = [&dress] { return dress.enabled && dress.ClickAbles; };

    // What she wears once the six picks are made is kept for the menu.
    auto& keeper = touchNode.add<OutfitKeeper>();
    keeper.girl = girl;
    keeper.palette = dress.colors;
    keeper.done = [&dress] { return dress.State >= 7; };
    keeper.into = &context.lastPlayedOutfit;
    auto& leftover = touchNode.add<LeftoverPop>();
    leftover.rabbit = rabbit.anim;
    leftover.ended = [&dress] { return dress.State >= 7; };

    N sounds = controllerNode.child("Sounds");
    dress.coolsound = &sounds.child("Cool").sound("voice/cool.ogg");
    dress.wowsound = &sounds.child("Wow").sound("voice/wow.ogg");
    dress.awesomesound = &sounds.child("Awesome").sound("voice/awesome.ogg");
    dress.amazingsound = &sounds.child("Amazing").sound("voice/amazing.ogg");
    dress.uinormalsound = &sounds.child("Click").sound("sfx/click.wav", 0.9f);
    dress.tapuileftorrightsound = &sounds.child("Tap").sound("sfx/tap_side.wav");
    dress.dresstopsound = &sounds.child("Land").sound("sfx/land.wav");

    // ---------------------------------------------------------------- dress-up HUD
    N hud = canvas(world, assets, "Canvas", 1);
    N dressHud = hud.child("DressUpHud");
    // The step icons are the interface too: a tap on them picks no side.
    N iconCover = dressHud.child("StepIconsCover");
    auto& cover = iconCover.add<IconRowCover>();
    cover.camera = rig.camera;
    cover.icons = dress.UIbuttons;
    cover.iconHalfSize = 0.4f;
    cover.cover = &iconCover.plainImage({1, 1}, Color{1, 1, 1, 0});
    cover.sound = touch.sound;
    iconCover.button().onClick(cover, &IconRowCover::Touched);
    // The burst and the word share a node, the burst drawn first, so that
    // showing and hiding the label shows and hides both.
    // The longest word ("Awesome") still inside the burst's rays.
    N comment = dressHud.child("Comment").scale(0.8f);
    comment.image("ui/comment_burst.svg").raycastTarget = false;
    dress.comment = &comment.text("", 64, Color::hex(0xff5fa2), {460, 150});
    comment.active(false);
    auto& praise = touchNode.add<PraisePlace>();
    praise.camera = rig.camera;
    praise.comment = comment;
    praise.pickedRight = [&dress] { return dress.rightclick; };

    N reshuffle = iconButton(dressHud, "Reshuffle", "ui/btn_reshuffle.svg", -130, 130, 1, 0);
    reshuffle.node().get<engine::ui::Button>()->onClick(dress, &StartUpDressController::ReShafulStateChange);
    praise.keepClearOf.push_back(reshuffle.node().get<engine::ui::Widget>());

    N petPanel = dressHud.child("PetPanel").at(170, -170);
    petPanel.anchor(0, 1).image("ui/pet_panel.svg");
    // The frame waits for a pet from the first step on: a touch on it gets a
    // little wiggle (and is no pick of a side).
    auto& petJiggle = petPanel.add<Jiggle>();
    petJiggle.sound = touch.sound;
    petPanel.button().onClick(petJiggle, &Jiggle::start);
    for (int k = 1; k <= kPets; ++k) {
        N shown = petPanel.child("Pet" + std::to_string(k));
        shown.image("pets/pet" + std::to_string(k) + ".svg").size = {200, 200};
        shown.active(false);
    }
    dress.petsui = petPanel;
    N petOffer = dressHud.child("PetOffer").at(-130, 40);
    petOffer.anchor(1, 0.5f);
    for (int k = 1; k <= kPets; ++k) {
        N button = petOffer.child("PetButton" + std::to_string(k)).at(420, 0);
        button.anchor(1, 0.5f).image("ui/pet_button.svg");
        button.child("Pet").image("pets/pet" + std::to_string(k) + ".svg").size = {150, 150};
        button.button().onClick(dress, [&dress, k] { dress.ClickPet(k); });
        button.active(false);
        dress.petbtns.push_back(button);
    }

    // The offer pops in with a sound and wiggles; the rabbit points at it.
    auto& petLife = petOffer.add<PetOfferLife>();
    petLife.buttons = dress.petbtns;
    petLife.pop = &petOffer.child("PetPop").sound("sfx/heart_tap.wav", 0.7f);
    petLife.pointingArm = rabbitRoot.node().find("Figure/Hop/ArmL");  // the arm on the offer's side
    petLife.pointDegrees = 115;

    N menuNode = root(world, assets, "Menu");
    menuNode.add<Game_level_menu_controller>();
    N popups = canvas(world, assets, "Popups", kPopupCanvasOrder);
    soundcontroll& sc = buildSettings(hud, popups, menuNode, true);
    N home = iconButton(hud, "HomeButton", "ui/btn_home.svg", -325, -125, 1, 1);
    home.node().get<engine::ui::Button>()->onClick(sc, &soundcontroll::Home);
    // Moved in from a notch, the corner buttons may stand at the row's height.
    for (const char* beside : {"HomeButton", "SettingsButton", "DressUpHud/PetPanel"})
        if (engine::Node* n = hud.node().find(beside)) iconFit.keepClearOf.push_back(n->get<engine::ui::Widget>());

    // ---------------------------------------------------------------- show stage
    N show = root(world, assets, "ShowStage").at(kShowCentre.x, kShowCentre.y);
    auto& dico = show.add<DicoController>();
    N sbg1 = show.child("Theatre").scale(1.35f);
    sbg1.sprite("stage/show_bg1.svg", "Background", 0);
    N sbg2 = show.child("Disco").scale(1.35f);
    sbg2.sprite("stage/show_bg2.svg", "Background", 0);
    dico.bg1 = sbg1;
    dico.bg2 = sbg2;
    dico.Characters = girl.anim;
    N spot = show.child("Spot").at(0.1f, -2.0f).scale(1.3f);
    spot.sprite("stage/floor_spot.svg", "Default", 0);
    N pets = show.child("Pets").at(2.2f, -2.05f);
    for (int k = 1; k <= kPets; ++k) dico.pets.push_back(N(*buildPet(pets, k, "Character", 20), assets).active(false));
    N dancer = show.child("Rabbit");
    Rabbit showRabbit = buildRabbit(dancer, {-2.6f, -2.1f}, 0.7f);
    danceAlong(show, girl, showRabbit, dico.pets);
    N hearts = show.child("Hearts");
    dico.Heartsss = &burst(hearts, "fx/heart.svg", 14, Color::hex(0xff6fae), 4, -3);
    dico.Heartsss->settings.direction = 90;
    dico.Heartsss->settings.spread = 100;
    dico.bastap = &show.child("TapSound").sound("sfx/heart_tap.wav");
    dico.norm = &show.child("Click").sound("sfx/click.wav", 0.9f);
    dico.homebtn = home;
    dico.setinh = hud.node().find("SettingsButton");
    dico.flashon = assets.sprite("ui/torch_on.svg");
    dico.flashoff = assets.sprite("ui/torch_off.svg");

    N showUi = show.child("ShowCanvas");
    auto& showCanvas = showUi.add<engine::ui::Canvas>();
    showCanvas.sortingOrder = 2;
    dico.ui = &showCanvas;
    auto counter = [&](const char* name, const char* art, float x, float ax) {
        N pill = showUi.child(name).at(x, -100);
        pill.anchor(ax, 1).image(art).raycastTarget = false;
        return &pill.child("Value").at(50, 0).text("0.00 M", 58, kPlum, {240, 90});
    };
    dico.Heart = counter("Hearts", "ui/counter_heart.svg", 230, 0);
    dico.View = counter("Views", "ui/counter_views.svg", -230, 1);
    // The interface keeps to the corners so that the girl, her outfit and
    // her pet stay free, on the screen and in the photo: the climbing bar
    // under the hearts, its count above it; the torch under the views.
    // The show's progress reads on its own bar, climbing to a star at its end.
    N slider = showUi.child("Progress").at(280, -280);
    slider.anchor(0, 1);
    dico.ViewSlider = &slider.slider({460, 72}, 0, 100, "ui/slider_track.svg", "ui/slider_fill.svg");
    dico.slidertext = &slider.child("Label").text("0.00 M", 44, kCream, {300, 72});
    slider.child("Goal").at(250, 0).image("ui/star_full.svg").size = {96, 96};
    slider.node().find("Goal")->get<engine::ui::Image>()->raycastTarget = false;
    N torch = iconButton(showUi, "Torch", "ui/torch_on.svg", -125, -280, 1, 1);
    dico.flashbtn = torch.node().get<engine::ui::Button>();
    dico.flashbtn->onClick(dico, [&dico] { dico.ClickFlash(); });
    N tapFlash = showUi.child("TapFlash");
    tapFlash.plainImage({6000, 3000}, Color{1, 1, 1, 0.22f}).raycastTarget = false;
    tapFlash.add<flashoff>().timess = 0.08f;
    tapFlash.active(false);
    dico.flsash = tapFlash;

    // The torch wrapper and the device bridge live outside the show so they
    // are created with the scene.
    N device = root(world, assets, "Device");
    dico.flash = &device.add<FlashlightPlugin>();
    device.add<Android>();

    // ---------------------------------------------------------------- photo, notice and share panel
    // The share panel opens in the frame of the capture; the flash and the
    // saved-photo notice sit on a canvas above it, so the flash covers the
    // whole stage and the notice is seen.
    N photoUi = canvas(world, assets, "PhotoCanvas", 20);
    N photoTop = canvas(world, assets, "PhotoNoticeCanvas", 25);
    N flashEffect = photoTop.child("FlashEffect");
    auto& flashLook = flashEffect.plainImage({6000, 3000}, Color{1, 1, 1, 0.9f});
    flashLook.raycastTarget = false;
    flashEffect.add<FlashFade>().image = &flashLook;
    flashEffect.active(false);
    // The notice grows from the top edge, over the share panel's top.
    N notice = photoTop.child("SavedNotice").scale(0);
    N card = notice.child("Card").at(0, -90).scale(0.8f);
    card.anchor(0.5f, 1).image("ui/notice.svg").raycastTarget = false;
    card.child("Text").at(55, 0).text("Photo saved!", 60, kPlum, {510, 110});
    // A photo that could not be kept shows instead, in the same place, the
    // photo small in its taped card with a rain cloud on its corner and no
    // tick: nothing to read.
    N notSaved = photoTop.child("NotSavedNotice").scale(0);
    N notSavedCard = notSaved.child("Card").at(0, -118);
    auto& notSavedPlace = notSavedCard.node().add<engine::ui::Widget>();
    notSavedPlace.anchor = {0.5f, 1};
    notSavedPlace.size = {500, 150};
    notSavedPlace.raycastTarget = false;
    PhotoCard& notSavedPhoto = buildPhotoCard(notSavedCard, assets, {500, 150});
    notSavedPhoto.picture->color = {0.8f, 0.78f, 0.86f, 1};  // a little grey, as under a cloud
    N cloud = notSavedCard.child("Cloud").scale(0.72f);
    cloud.image("ui/notice_not_saved.svg").raycastTarget = false;
    notSavedPhoto.pins.push_back({cloud, {0.47f, 0.06f}});
    notSaved.active(false);

    // The photo camera looks at the girl on her show mark from nearer than
    // the screen does (PhotoFraming below), so she and her pet fill the print.
    N photoRig = root(world, assets, "PhotoCamera").at(kShowCentre.x, kPhotoCentreY, -10);
    auto& photoCam = photoRig.add<engine::Camera>();
    photoCam.isMain = false;
    photoCam.steady = true;  // a root of its own: never shaken with the screen's camera
    photoCam.orthographicSize = kPhotoHalfHeight;
    photoCam.background = Color::hex(0x2a1838);
    dico.screnshhotcam = &photoCam;
    // The photo's own frame, drawn only into the photo: a thick white
    // sticker edge cut out with a pink line, a heart and a sparkle stuck
    // on its corners, the show's views on a sticker and the game's name in a
    // corner, so the wide picture reads as a print to keep. The show's own
    // controls stay out of the photo.
    N keepsake = root(world, assets, "PhotoFrame");
    auto& keepsakeCanvas = keepsake.add<engine::ui::Canvas>();
    keepsakeCanvas.renderCamera = &photoCam;
    keepsakeCanvas.sortingOrder = 3;
    constexpr float kBorder = 46, kLine = 9, kShade = 8;
    const Color stickerWhite = Color::hex(0xfffdf8), stickerPink = Color::hex(0xff8fc8);
    const Color shade{0.16f, 0.07f, 0.22f, 0.22f};
    struct Edge {
        const char* name;
        Vec2 anchor;
        bool across;
    };
    for (const Edge& e : {Edge{"Top", {0.5f, 1}, true}, Edge{"Bottom", {0.5f, 0}, true},
                          Edge{"Left", {0, 0.5f}, false}, Edge{"Right", {1, 0.5f}, false}}) {
        // From the edge inwards: the pink cut line, the white border, a soft
        // shade where the sticker lifts off the picture.
        const float sign = e.across ? (e.anchor.y > 0.5f ? -1.0f : 1.0f) : (e.anchor.x > 0.5f ? -1.0f : 1.0f);
        auto band = [&](const std::string& name, float from, float thick, Color colour) {
            const float mid = sign * (from + thick / 2);
            const Vec2 size = e.across ? Vec2{8000, thick} : Vec2{thick, 3000};
            N n = keepsake.child(name).at(e.across ? 0 : mid, e.across ? mid : 0);
            n.anchor(e.anchor.x, e.anchor.y).plainImage(size, colour).raycastTarget = false;
        };
        band(std::string(e.name) + "Shade", kBorder, kShade, shade);
        band(e.name, kLine, kBorder - kLine, stickerWhite);
        band(std::string(e.name) + "Line", 0, kLine, stickerPink);
    }
    for (const auto& [name, art, x, y, ax, ay, size] :
         {std::tuple{"HeartSticker", "fx/heart.svg", 62.0f, -62.0f, 0.0f, 1.0f, 2.6f},
          std::tuple{"SparkleSticker", "fx/sparkle.svg", 58.0f, 58.0f, 0.0f, 0.0f, 2.0f}}) {
        N sticker = keepsake.child(name).at(x, y).scale(size);
        sticker.anchor(ax, ay).image(art).raycastTarget = false;
    }
    // The views, as a small sticker in the top corner (the counter on the
    // screen stays out of the photo).
    N viewsSticker = keepsake.child("ViewsSticker").at(-260, -105).scale(0.9f);
    viewsSticker.anchor(1, 1).image("ui/counter_views.svg").raycastTarget = false;
    auto& sticker = keepsake.add<PhotoSticker>();
    sticker.text = &viewsSticker.child("Value").at(50, 0).text("0.00 M", 58, kPlum, {240, 90});
    N stamp = keepsake.child("Stamp").at(-200, 105).scale(0.28f);
    stamp.anchor(1, 0).image("ui/logo.svg").raycastTarget = false;
    auto& inside = stamp.add<StampInsideStage>();
    inside.photoCamera = &photoCam;
    inside.stage = show;
    // The speakers' inner sides at 2020 of the rooms' 2400 (the curtains'
    // tie-backs a little further out), the rooms drawn at 1.35.
    inside.openingRight = (2020.0f - 1200.0f) / 200.0f * 1.35f;
    auto& framing = keepsake.add<PhotoFraming>();
    framing.photoCamera = &photoCam;
    framing.show = show;
    framing.halfHeight = photoCam.orthographicSize;
    // The stage as the photo sees it; the show's canvas stays out of it.
    framing.seen = {sbg1, sbg2, spot, pets, dancer, hearts, characters, keepsake};
    // The girl's face stays clear in the photo: no heart burst, no praise word over it.
    auto& clearFace = photoRig.add<KeepFaceClear>();
    clearFace.face = girl.body->find("Head");
    clearFace.bursts = {dico.Heartsss};
    clearFace.words = {comment};
    auto& shot = photoRig.add<ScreenshotController>();
    dico.cn = &shot;
    shot.FlashEffect = flashEffect;
    shot.SavedText = notice;
    shot.NotSavedNotice = notSaved;
    shot.NotSavedPhoto = notSavedPhoto.picture;
    auto& sharing = photoRig.add<SharingController>();
    sharing.camersound = &photoRig.child("Shutter").sound("sfx/camera.wav");
    sharing.Scanvas = showUi;

    Popup panel = buildPopup(photoUi, "SharePanel", "");
    panel.node.node().find("Backdrop")->get<engine::ui::Image>()->color.a = 0.45f;
    panel.panel.at(0, 20).scale(0.88f);
    // The photo in a card shaped to it: whole, with no bands, whatever the
    // screen's shape, in the panel's 1000 x 520 place for it.
    N frame = panel.panel.child("Photo").at(0, 70).scale(0.88f);
    N photoCard = frame.child("Card").at(0, -30);
    PhotoCard& shareCard = buildPhotoCard(photoCard, assets, {1000, 520});
    auto& photo = *shareCard.picture;
    framing.card = &shareCard;
    // The photo from its render target in the panel's first frame, at its size.
    auto& print = frame.add<PrintIn>();
    print.restScale = 0.88f;
    print.shownAtOnce = true;
    print.pop = &frame.child("Pop").sound("sfx/pop.wav", 0.9f);
    for (Vec2 at : {Vec2{-455, 190}, Vec2{470, -200}, Vec2{430, 215}}) {
        N sparkle = frame.child("Sparkle").at(at.x, at.y).scale(0);
        sparkle.image("fx/sparkle.svg").raycastTarget = false;
        print.sparkles.push_back(sparkle);
    }
    sharing.SharingReference = &photo;
    // "Your show got 24.37 M views!" on one line under the photo, inside the panel.
    auto& got = panel.panel.child("ViewsLabel").at(-360, -250).text("Your show got", 46, kPlum, {420, 70});
    got.align = engine::ui::Text::Align::right;
    N views = panel.panel.child("Views").at(40, -250);
    shot.tx = &views.text("0.00 M", 76, Color::hex(0xff5fa2), {360, 110});
    dico.newview = shot.tx;
    auto& suffix = panel.panel.child("ViewsSuffix").at(405, -250).text("views!", 46, kPlum, {340, 70});
    suffix.align = engine::ui::Text::Align::left;
    N share = iconButton(panel.panel, "Share", "ui/btn_share.svg", -190, -480, 0.5f, 0.5f);
    share.node().get<engine::ui::Button>()->onClick(shot, &ScreenshotController::ShareImage);
    N next = iconButton(panel.panel, "Next", "ui/btn_play.svg", 180, -480, 0.5f, 0.5f);
    next.node().get<engine::ui::Button>()->onClick(shot, &ScreenshotController::Sceneload);
    sharing.SharingPanel = panel.node;
    sticker.from = dico.View;
    framing.until = panel.node;
    // While the panel shows, the collection's pictures are made for it.
    auto& warmup = panel.node.add<AlbumWarmup>();
    warmup.folder = context.albumDir;
    warmup.pictures = context.albumPictures.get();
    // And the collection's room, once the photo is read back and written.
    panel.node.add<CheckAhead>();  // its share button asks a grown-up first
    auto& collectionAhead = panel.node.add<SceneAhead>();
    collectionAhead.delaySeconds = 1.5f;
    collectionAhead.hiddenPanels = false;  // the collection makes its popups itself, once it shows
    collectionAhead.build = [&context](engine::World& w) { buildCollectionScene(w, context); };
    // The album's first page as it will open: the newest photo in its card,
    // the card's frame at that photo's shape.
    collectionAhead.settle = [](engine::World& w) {
        w.forEachNode([](engine::Node& n) {
            if (auto* album = n.get<PhotoAlbum>()) album->layOutAhead();
        });
    };

    // ---------------------------------------------------------------- the stage switch
    N flashUi = canvas(world, assets, "FlashCanvas", 30);
    N flash = flashUi.child("Flash");
    auto& flashImage = flash.plainImage({6000, 3000}, Color{1, 1, 1, 0});
    flashImage.raycastTarget = false;
    N switchNode = root(world, assets, "StageSwitch");
    auto& sw = switchNode.add<Switchsce>();
    sw.Flash = &flashImage;
    sw.offall = {stage, dressHud};
    sw.Other = show;
    sw.Characters = characters;
    sw.sp = &dress;
    sw.ShowCamera = &photoCam;
    sw.MainCamera = rig.camera;
    sw.SharePanel = &panel.node.node();
    show.active(false);
}

}  // namespace scenes
