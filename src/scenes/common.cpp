/*
 * Assembles the parts that scenes have in common: the camera, popups and their buttons, plus the
 * art handed to the overlay. The builders only create nodes and wire clicks; what a click does is
 * left to the soundcontroll or RateUS component added along the way. Both popup builders start
 * from buildPopup, which gives back a hidden frame with a fully clear backdrop, and then fill its
 * panel. The backdrop is dealt with separately: the settings and exit popups hand it to a fade as
 * their last step, while the rating popup sets its dimness directly.
 */
#include "common.h"

#include <functional>

#include "camera_follow.h"
#include "old Script/CameraPropertiesCheck.h"
#include "old Script/CameraShake.h"
#include "old Script/PopUpAnimation.h"
#include "old Script/RateUS.h"
#include "old Script/soundcontroll.h"

namespace scenes {

using engine::Color;
using engine::Vec3;

// Only x and y of `at` are used; the camera stands at z = -10 whatever z is passed. With a
// `follow` node, `at` should be that node's position plus `offset`, so that the camera starts
// where the follower will hold it: the dress-up scene passes (0, -2.05) + (0, 2.05) = (0, 0).
CameraRig buildCameraRig(engine::World& world, Assets& assets, Vec3 at, engine::Node* follow,
                         Vec3 offset) {
    CameraRig rig;
    N cam = root(world, assets, "Main Camera").at(at.x, at.y, -10);
    rig.node = cam;
    rig.camera = &cam.add<engine::Camera>();
    rig.camera->background = Color::hex(0xffe9f2);
    // Half the height of the view: 2.3 shows 4.6 world units from bottom to top. The virtual
    // camera's lens below gets the same value, so change both together.
    rig.camera->orthographicSize = 2.3f;
    rig.virtualCamera = &cam.add<engine::VirtualCamera>();
    rig.virtualCamera->lens.orthographicSize = 2.3f;
    rig.virtualCamera->camera = rig.camera;
    cam.add<CameraShake>();
    // The fit's markers sit at the bottom corners of the screen.
    N left = root(world, assets, "LeftSide");
    N right = root(world, assets, "RightSide");
    auto& fit = cam.add<CameraPropertiesCheck>();
    fit.cam = rig.virtualCamera;
    fit.mainCam = rig.camera;
    fit.leftSide = left;
    fit.rightSide = right;
    if (follow) {
        auto& f = cam.add<CameraFollow>();
        f.target = follow;
        f.offset = offset;
    }
    return rig;
}

namespace {
// Every image of a popup fades with it; the backdrop fades on its own.
void collectImages(engine::Node& node, std::vector<engine::ui::Image*>& out,
                   const engine::ui::Image* except) {
    // Clears the alpha of what it collects, so the popup starts invisible. The excepted image is
    // left out, but its children are still visited.
    if (auto* image = node.get<engine::ui::Image>(); image && image != except) {
        image->color.a = 0;
        out.push_back(image);
    }
    for (const auto& child : node.children()) collectImages(*child, out, except);
}
}  // namespace

// The nodes' names matter: callers look up "Backdrop" and "Title" again with find. An empty title
// makes no Title node, so a lookup of it must allow for null.
Popup buildPopup(const N& canvas, const std::string& name, const std::string& title,
                 const std::string& panelArt) {
    N node = canvas.child(name);
    N backdrop = node.child("Backdrop");
    auto& dim = backdrop.plainImage({6000, 3000}, Color{0.18f, 0.08f, 0.16f, 0});
    dim.raycastTarget = true;  // nothing behind an open popup takes a tap
    N panel = node.child("Panel");
    const float height = panel.image(panelArt).size.y;
    // The title under the panel's top border (48 of its art), with room.
    if (!title.empty()) panel.child("Title").at(0, height / 2 - 120).text(title, 80, kPlum, {1000, 120});
    node.active(false);
    return {node, panel};
}

// Wires the fade once the popup's content is complete.
static PopUpAnimation& addFade(const N& popup) {
    // Run this after the last child is added: an image added later would miss the list and keep
    // its full alpha while the others start clear. The popup must come from buildPopup, since the
    // Backdrop lookup is used unchecked.
    auto& fade = popup.add<PopUpAnimation>();
    fade.fade = popup.node().find("Backdrop")->get<engine::ui::Image>();
    collectImages(popup.node(), fade.popup, fade.fade);
    return fade;
}

// (ax, ay) picks the point of the parent that (x, y) is measured from: -125, -125 with anchor 1, 1
// lies 125 in from the top right corner.
N iconButton(const N& parent, const std::string& name, const std::string& art, float x, float y,
             float ax, float ay) {
    N b = parent.child(name).at(x, y);
    b.anchor(ax, ay).image(art);
    b.button();
    return b;
}

soundcontroll& buildSettings(const N& canvas, const N& popups, engine::Node& host,
                             bool withSettingsButton) {
    Assets& assets = canvas.assets();
    auto& sc = host.add<soundcontroll>();
    sc.Soundon = assets.sprite("ui/toggle_on.svg");
    sc.Soundoff = assets.sprite("ui/toggle_off.svg");
    // The click sounds hang under the host and not under a popup, so they do not depend on a popup
    // being active.
    N clicks = N(host, assets).child("Clicks");
    sc.norma = &clicks.sound("sfx/click.wav", 0.9f);
    sc.Playbtn = &clicks.child("Play").sound("sfx/play.wav", 0.9f);

    if (withSettingsButton) {
        N open = iconButton(canvas, "SettingsButton", "ui/btn_settings.svg", -125, -125, 1, 1);
        open.node().get<engine::ui::Button>()->onClick(sc, &soundcontroll::opensetting);
    }

    Popup settings = buildPopup(popups, "SettingsPopup", "Settings", "ui/panel_small.svg");
    // Both switches share this layout; the member pointer decides which setting a row toggles. The
    // button is returned because soundcontroll keeps a pointer to it.
    auto row = [&](const char* name, const char* icon, float y, void (soundcontroll::*toggle)()) {
        N r = settings.panel.child(name).at(0, y);
        r.child("Icon").at(-200, 0).image(icon);
        N sw = r.child("Switch").at(120, 0);
        sw.image("ui/toggle_on.svg");
        auto& b = sw.button();
        b.onClick(sc, toggle);
        return &b;
    };
    sc.Soundbtn = row("Sound", "ui/icon_sound.svg", 20, &soundcontroll::ClickSound);
    sc.Musicbtn = row("Music", "ui/icon_music.svg", -130, &soundcontroll::ClickMusic);
    N close = iconButton(settings.panel, "Close", "ui/btn_close.svg", 400, 240, 0.5f, 0.5f);
    close.node().get<engine::ui::Button>()->onClick(sc, &soundcontroll::Closesetting);
    addFade(settings.node);
    sc.settingpopup = settings.node;

    Popup exit = buildPopup(popups, "ExitPopup", "Leave the game?", "ui/panel_small.svg");
    if (engine::Node* title = exit.panel.node().find("Title"))  // a long question: a smaller line, room at its ends
        title->get<engine::ui::Text>()->fontSize = 64;
    N yes = iconButton(exit.panel, "Yes", "ui/btn_exit_yes.svg", -170, -60, 0.5f, 0.5f);
    yes.node().get<engine::ui::Button>()->onClick(sc, &soundcontroll::Quit);
    N no = iconButton(exit.panel, "No", "ui/btn_exit_no.svg", 170, -60, 0.5f, 0.5f);
    no.node().get<engine::ui::Button>()->onClick(sc, &soundcontroll::Closeexiit);
    addFade(exit.node);
    sc.exitpop = exit.node;
    return sc;
}

engine::overlay::Look overlayLook(Assets& assets) {
    engine::overlay::Look look;
    look.panel = assets.sprite("ui/panel.svg");
    look.key = assets.sprite("ui/key.svg");
    look.pill = assets.sprite("ui/btn_accept.svg");
    look.quietPill = assets.sprite("ui/pill_quiet.svg");
    look.close = assets.sprite("ui/btn_close.svg");
    look.copy = assets.sprite("ui/btn_copy.svg");
    look.save = assets.sprite("ui/btn_save.svg");
    look.askGrownUp = assets.clip("voice/grownup.ogg");
    return look;
}

N buildRatePopup(const N& popups, const std::string& storeUrl) {
    Assets& assets = popups.assets();
    Popup popup = buildPopup(popups, "RatePopup", "Do you like Vestalo?", "ui/panel_small.svg");
    // The long title keeps left of the close button, and the menu behind
    // dims as it does behind the settings (no fade here: it is dim at once).
    if (engine::Node* title = popup.panel.node().find("Title")) {
        // A box 700 wide centred at -40 ends at x = 310, short of the close button's centre at
        // 400.
        title->setLocalPosition({-40, 150, 0});
        if (auto* text = title->get<engine::ui::Text>()) {
            text->fontSize = 56;
            text->size = {700, 110};
        }
    }
    // buildPopup leaves the backdrop at alpha 0 and no fade will raise it, so without this line
    // the menu would not dim.
    popup.node.node().find("Backdrop")->get<engine::ui::Image>()->color.a = 0.5f;
    // RateUS hides its own node once the store page is opened.
    auto& rate = popup.node.add<RateUS>();
    rate.GoldStar = assets.sprite("ui/star_full.svg");
    rate.storePageUrl = storeUrl;
    rate.nramlbtn = &popup.node.child("Click").sound("sfx/click.wav", 0.9f);
    // Addresses of the five fields, so the loop can fill s1 to s5 in order.
    engine::ui::Image** stars[] = {&rate.s1, &rate.s2, &rate.s3, &rate.s4, &rate.s5};
    for (int i = 0; i < 5; ++i) {
        // Spaced 160 apart and centred on the panel: -320, -160, 0, 160, 320.
        N star = popup.panel.child("Star" + std::to_string(i + 1)).at(-320.0f + 160.0f * i, -20);
        *stars[i] = &star.image("ui/star_empty.svg");
        // A copy for each star, captured by value, because the click comes long after the loop's
        // counter is gone. The third star (i = 2) calls Givestar(3).
        const int count = i + 1;
        star.button().onClick(rate, [&rate, count] { rate.Givestar(count); });
    }
    // No fade here: RateUS hides the popup itself, and a fade would leave the
    // pause flag raised behind it.
    N close = iconButton(popup.panel, "Close", "ui/btn_close.svg", 400, 240, 0.5f, 0.5f);
    close.node().get<engine::ui::Button>()->onClick(rate, [&rate] { rate.node().setActive(false); });
    return popup.node;
}

}  // namespace scenes
