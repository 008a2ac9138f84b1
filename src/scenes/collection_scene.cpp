// Scene 3: the collection of saved photos, with home and play.
#include "common.h"
#include "old Script/Game_level_menu_controller.h"
#include "old Script/soundcontroll.h"
#include "photo_album.h"
#include "photo_card.h"
#include "photo_effects.h"
#include "scene_ahead.h"
#include "screen_fit.h"
#include "touch_answer.h"
#include "scenes.h"

namespace scenes {

void buildCollectionScene(engine::World& world, SceneContext& context) {
    Assets& assets = context.assets;
    const CameraRig rig = buildCameraRig(world, assets, {0, 0, 0});
    answerTouches(world, assets);  // a touch on the room answers too
    root(world, assets, "Background").sprite("stage/dressup_bg1.svg", "Background", 0);
    N controllers = root(world, assets, "Collection");
    controllers.add<Game_level_menu_controller>();
    controllers.add<PanelsAhead>();  // its popups and the photo opened large, a moment in
    N ui = canvas(world, assets, "Canvas");
    N popups = canvas(world, assets, "Popups", kPopupCanvasOrder);
    soundcontroll& sc = buildSettings(ui, popups, controllers, true);
    N home = iconButton(ui, "Home", "ui/btn_home.svg", 125, -125, 0, 1);
    home.node().get<engine::ui::Button>()->onClick(sc, &soundcontroll::Home);
    // Play sits at the bottom centre, on the rug (the pouf is at the right).
    N play = ui.child("Play").at(0, 125);
    play.anchor(0.5f, 0).image("ui/btn_play.svg");
    play.button().onClick(sc, &soundcontroll::playbtn);
    // The title hangs on a card of its own, in front of the curtain rod.
    N title = ui.child("Title").at(0, -125);
    title.anchor(0.5f, 1).image("ui/hint_card.svg").size = {640, 192};
    title.node().get<engine::ui::Image>()->raycastTarget = false;
    title.child("Text").at(67, 0).text("My photos", 80, kPlum, {430, 120});  // the card's cream part

    auto& album = controllers.add<PhotoAlbum>();
    album.folder = context.albumDir;
    album.pictures = context.albumPictures.get();
    album.pageSound = &controllers.child("PageSound").sound("sfx/whoosh.wav", 0.7f);
    album.openSound = &controllers.child("OpenSound").sound("sfx/grow.wav", 0.8f);
    // One big photo a page, between the arrows, under the title and above
    // Play; its card takes the photo's shape, so it is whole on every screen.
    N page = ui.child("Page").at(0, 0);
    PhotoCard& card = buildPhotoCard(page, assets, {2000, 610});
    card.screenMargin = 260;
    album.card = &card;
    // The window's curtain rod behind the card's top (680..1100 x 420..454
    // of the room's 2400 x 1700, centred on the camera) is hidden whole or
    // shown whole, never a sliver above the card (a 4:3 screen sees more of
    // the room above it).
    auto& rod = page.add<CoverOrClear>();
    rod.camera = rig.camera;
    rod.stripTop = (850.0f - 420.0f) / 200.0f;
    rod.stripBottom = (850.0f - 454.0f) / 200.0f;
    rod.card = {card.left, card.middle, card.right};
    rod.above = title.node().get<engine::ui::Widget>();
    rod.below = play.node().get<engine::ui::Widget>();
    // The page counter sits in the card's own bottom band, clear of the room.
    N counter = page.child("Counter");
    album.pageLabel = &counter.text("", 46, kPlum, {300, 70});
    card.caption = counter;
    N prev = iconButton(ui, "Previous", "ui/btn_back.svg", 125, 0, 0, 0.5f);
    prev.node().get<engine::ui::Button>()->onClick(album, &PhotoAlbum::PreviousPage);
    album.previous = prev;
    N next = iconButton(ui, "Next", "ui/btn_back.svg", -125, 0, 1, 0.5f);
    next.scale(-1, 1);
    next.node().get<engine::ui::Button>()->onClick(album, &PhotoAlbum::NextPage);
    album.next = next;

    N hint = ui.child("Hint").at(0, 0);
    hint.image("ui/hint_card.svg").raycastTarget = false;
    hint.child("Text").text("No photos yet!\nPlay a show and the camera will take one.", 52, kPlum, {900, 220});
    album.hint = hint;

    // The photo opened large, over everything; a tap anywhere, or the close
    // button, goes back to its page.
    N large = popups.child("Large");
    large.child("Backdrop").plainImage({6000, 3000}, engine::Color{0.1f, 0.05f, 0.1f, 0.8f});
    auto& anywhere = large.node().find("Backdrop")->add<engine::ui::Button>();
    anywhere.size = {6000, 3000};
    anywhere.onClick(album, &PhotoAlbum::Close);
    N big = large.child("Photo");
    PhotoCard& bigCard = buildPhotoCard(big, assets, {2400, 900});
    bigCard.screenMargin = 230;
    auto& print = big.add<PrintIn>();
    print.delaySeconds = 0;
    print.pop = &big.child("Sparkle").sound("sfx/sparkle.wav", 0.9f);
    for (engine::Vec2 at : {engine::Vec2{-0.47f, 0.42f}, engine::Vec2{0.48f, -0.4f}, engine::Vec2{0.44f, 0.45f}, engine::Vec2{-0.42f, -0.44f}}) {
        N sparkle = big.child("Sparkle").scale(0);
        sparkle.image("fx/sparkle.svg").raycastTarget = false;
        print.sparkles.push_back(sparkle);
        bigCard.pins.push_back({sparkle, at});
    }
    N close = iconButton(large, "Close", "ui/btn_close.svg", -115, -115, 1, 1);
    close.node().get<engine::ui::Button>()->onClick(album, &PhotoAlbum::Close);
    album.large = large;
    album.largeCard = &bigCard;
    large.active(false);
}

}  // namespace scenes
