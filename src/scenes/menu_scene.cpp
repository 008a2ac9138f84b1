// Scene 2: the main menu. Play, the collection, settings, rating, and the
// privacy consent that shows until it is accepted.
#include "characters.h"
#include "common.h"
#include "menu_life.h"
#include "privacy_notice.h"
#include "screen_fit.h"
#include "touch_answer.h"
#include "old Script/Game_level_menu_controller.h"
#include "old Script/MianMEn.h"
#include "old Script/load_privacy_firsttime.h"
#include "old Script/soundcontroll.h"
#include "scenes.h"

namespace scenes {

namespace {

// The girl giggles: her head shakes, she hops and her arms swing a little.
engine::AnimClip giggleClip() {
    using engine::AnimProperty;
    engine::AnimClip c{"giggle", 0.9f, false, {}, {}};
    c.key("Head", AnimProperty::rotation, {{0, 0}, {0.12f, 9}, {0.27f, -8}, {0.42f, 8}, {0.6f, -5}, {0.9f, 0}});
    c.key("", AnimProperty::positionY, {{0, 0}, {0.12f, 0.1f}, {0.25f, 0}, {0.37f, 0.06f}, {0.5f, 0}, {0.9f, 0}});
    c.key("ArmRU", AnimProperty::rotation, {{0, 0}, {0.15f, -14}, {0.3f, 6}, {0.45f, -12}, {0.6f, 4}, {0.9f, 0}});
    c.key("ArmLU", AnimProperty::rotation, {{0, 0}, {0.15f, 14}, {0.3f, -6}, {0.45f, 12}, {0.6f, -4}, {0.9f, 0}});
    return c;
}

// The rabbit waves hello with a hop.
engine::AnimClip waveClip() {
    using engine::AnimProperty;
    engine::AnimClip c{"wave", 1.0f, false, {}, {}};
    c.key("Figure/Hop", AnimProperty::positionY, {{0, 0}, {0.15f, 0.2f}, {0.3f, 0}, {1.0f, 0}});
    c.key("Figure/Hop/ArmR", AnimProperty::rotation,
          {{0, 0}, {0.15f, -125}, {0.3f, -95}, {0.45f, -125}, {0.6f, -95}, {0.75f, -120}, {1.0f, 0}});
    c.key("Figure/Hop/Head", AnimProperty::rotation, {{0, 0}, {0.2f, -10}, {0.8f, -10}, {1.0f, 0}});
    return c;
}

}  // namespace

void buildMenuScene(engine::World& world, SceneContext& context) {
    Assets& assets = context.assets;
    CameraRig rig = buildCameraRig(world, assets, {0, 0, 0});
    root(world, assets, "Background").sprite("stage/dressup_bg2.svg", "Background", 0);
    // Feet a little above the bottom of the shortest view (21:9).
    root(world, assets, "Spot").at(-2.6f, -1.85f).sprite("stage/floor_spot.svg", "Default", 0);
    N characters = root(world, assets, "Characters").at(-2.6f, -2.0f).scale(0.85f);
    Girl girl = buildGirl(characters);
    N rabbit = root(world, assets, "Rabbit");
    Rabbit friendRabbit = buildRabbit(rabbit, {-0.7f, -1.95f}, 0.6f);

    // She wears the child's last outfit; both answer a touch.
    girl.anim->addTriggerState("giggle", giggleClip());
    friendRabbit.anim->addTriggerState("wave", waveClip());
    auto& life = rabbit.add<MenuLife>();
    life.girl = girl;
    life.palette = skinPalette();
    life.lastPlayed = &context.lastPlayedOutfit;
    life.rabbit = friendRabbit.anim;
    life.rabbitFigure = rabbit.node().find("Figure");
    life.camera = rig.camera;
    life.giggle = &characters.child("Giggle").sound("voice/giggle.ogg");
    life.hello = &rabbit.child("Hello").sound("voice/hello.ogg");

    // Every touch on the menu is answered, off the figures too.
    answerTouches(world, assets);

    N controllers = root(world, assets, "Menu");
    controllers.add<Game_level_menu_controller>();
    N ui = canvas(world, assets, "Canvas");
    // The logo and the buttons keep right of the rabbit: on a 4:3 screen
    // they close up and the logo shrinks so that it is never cut.
    auto fit = [](const N& n, AspectLayout::Placement narrow, AspectLayout::Placement wide) {
        auto& layout = n.add<AspectLayout>();
        layout.narrow = narrow;
        layout.wide = wide;
    };
    N logo = ui.child("Logo");
    logo.image("ui/logo.svg");
    fit(logo, {{230, 170}, 0.66f}, {{330, 240}, 1});

    N popups = canvas(world, assets, "Popups", kPopupCanvasOrder);
    soundcontroll& sc = buildSettings(ui, popups, controllers, true);
    N play = ui.child("Play");
    play.image("ui/btn_play.svg");
    fit(play, {{260, -120}, 1}, {{330, -90}, 1});
    play.button().onClick(sc, &soundcontroll::playbtn);
    N collect = iconButton(ui, "Collection", "ui/btn_collect.svg", 110, -330, 0.5f, 0.5f);
    fit(collect, {{60, -330}, 1}, {{130, -330}, 1});
    collect.node().get<engine::ui::Button>()->onClick(sc, &soundcontroll::Collectbtn);

    N ratePopup = buildRatePopup(popups, context.settings.storePageUrl);
    N rate = iconButton(ui, "Rate", "ui/btn_rate.svg", 530, -330, 0.5f, 0.5f);
    fit(rate, {{460, -330}, 1}, {{530, -330}, 1});
    rate.node().get<engine::ui::Button>()->onClick(sc, [popup = &ratePopup.node()] {
        popup->setActive(true);
    });

    // The consent popup: the first start shows it until Accept.
    auto& menu = controllers.add<MianMEn>();
    menu.privacyPolicyUrl = context.settings.privacyPolicyUrl;
    menu.normalbt = &controllers.child("Click").sound("sfx/click.wav", 0.9f);
    Popup consent = buildPopup(popups, "PrivacyPopup", "Hello!");
    consent.node.node().find("Backdrop")->get<engine::ui::Image>()->color.a = 0.5f;
    // The privacy button opens the game's own notice, or the policy page a
    // packager set in its place; either after the grown-ups' check.
    const bool policyLink = !context.settings.privacyPolicyUrl.empty();
    consent.panel.child("Body").at(0, 90).text(
        policyLink ? "Your progress and photos stay on this device.\nPlease read our privacy policy with a grown-up."
                   : "Your progress and photos stay on this device.\nPlease read our privacy notice with a grown-up.",
        42, kPlum, {1000, 240});
    // Its caption above the panel's bottom band.
    N policy = consent.panel.child("Policy").at(-250, -120);
    policy.image("ui/btn_privacy.svg");
    policy.button().onClick(menu, &MianMEn::VisitUs);
    policy.child("Label").at(0, -115).text(policyLink ? "Privacy policy" : "Privacy notice", 40, kPlum, {400, 70});
    N accept = consent.panel.child("Accept").at(180, -150);
    accept.image("ui/btn_accept.svg");
    accept.button().onClick(menu, &MianMEn::AcceptUs);
    accept.child("Label").text("Accept", 60, kCream, {400, 100});
    menu.PRicvacy = consent.node;
    // Over the consent, on the same canvas: the notice a grown-up reads.
    Popup notice = buildPopup(popups, "PrivacyNotice", "");
    notice.node.node().find("Backdrop")->get<engine::ui::Image>()->color.a = 0.5f;
    notice.panel.child("Title").at(-40, 290).text(kPrivacyNoticeTitle, 62, kPlum, {900, 100});
    float y = 140;
    for (const char* paragraph : kPrivacyNotice) {
        notice.panel.child("Paragraph").at(0, y).text(paragraph, 34, kPlum, {1000, 100}).outline.a = 0;
        y -= 145;
    }
    N closeNotice = iconButton(notice.panel, "Close", "ui/btn_close.svg", 480, 290, 0.5f, 0.5f);
    closeNotice.node().get<engine::ui::Button>()->onClick(menu, &MianMEn::CloseNotice);
    menu.PrivacyNotice = notice.node;
    N privacy = iconButton(ui, "Privacy", "ui/btn_privacy.svg", 125, 125, 0, 0);
    privacy.node().get<engine::ui::Button>()->onClick(menu, &MianMEn::OpenPrivacy);
    controllers.add<load_privacy_firsttime>().loadpolicyfirst = consent.node;
}

}  // namespace scenes
