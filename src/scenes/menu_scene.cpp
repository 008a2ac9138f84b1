// Scene 2: the main menu. Play, the collection, settings, rating, and the
// privacy consent that shows until it is accepted.
#include "characters.h"
#include "common.h"
#include "screen_fit.h"
#include "old Script/Game_level_menu_controller.h"
#include "old Script/MianMEn.h"
#include "old Script/load_privacy_firsttime.h"
#include "old Script/soundcontroll.h"
#include "scenes.h"

namespace scenes {

void buildMenuScene(engine::World& world, SceneContext& context) {
    Assets& assets = context.assets;
    buildCameraRig(world, assets, {0, 0, 0});
    root(world, assets, "Background").sprite("stage/dressup_bg2.svg", "Background", 0);
    // Feet a little above the bottom of the shortest view (21:9).
    root(world, assets, "Spot").at(-2.6f, -1.85f).sprite("stage/floor_spot.svg", "Default", 0);
    N characters = root(world, assets, "Characters").at(-2.6f, -2.0f).scale(0.85f);
    buildGirl(characters);
    N rabbit = root(world, assets, "Rabbit");
    buildRabbit(rabbit, {-0.7f, -1.95f}, 0.6f);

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
    consent.panel.child("Body").at(0, 90).text(
        "Your progress and photos stay on this device.\nPlease read our privacy policy with a grown-up.",
        42, kPlum, {1000, 240});
    N policy = consent.panel.child("Policy").at(-250, -150);
    policy.image("ui/btn_privacy.svg");
    policy.button().onClick(menu, &MianMEn::VisitUs);
    policy.child("Label").at(0, -115).text("Privacy policy", 40, kPlum, {400, 70});
    N accept = consent.panel.child("Accept").at(180, -150);
    accept.image("ui/btn_accept.svg");
    accept.button().onClick(menu, &MianMEn::AcceptUs);
    accept.child("Label").text("Accept", 60, kCream, {400, 100});
    menu.PRicvacy = consent.node;
    N privacy = iconButton(ui, "Privacy", "ui/btn_privacy.svg", 125, 125, 0, 0);
    privacy.node().get<engine::ui::Button>()->onClick(menu, &MianMEn::OpenPrivacy);
    controllers.add<load_privacy_firsttime>().loadpolicyfirst = consent.node;
}

}  // namespace scenes
