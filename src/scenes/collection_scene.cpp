// Scene 3: the collection of saved photos, with home and play.
#include "common.h"
#include "old Script/Game_level_menu_controller.h"
#include "old Script/soundcontroll.h"
#include "photo_album.h"
#include "screen_fit.h"
#include "touch_answer.h"
#include "scenes.h"

namespace scenes {

void buildCollectionScene(engine::World& world, SceneContext& context) {
    Assets& assets = context.assets;
    buildCameraRig(world, assets, {0, 0, 0});
    answerTouches(world, assets);  // a touch on the room answers too
    root(world, assets, "Background").sprite("stage/dressup_bg1.svg", "Background", 0);
    N controllers = root(world, assets, "Collection");
    controllers.add<Game_level_menu_controller>();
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
    // Three photos a row; a 4:3 screen shows them smaller, between the arrows.
    N grid = ui.child("Grid");
    auto& gridFit = grid.add<AspectLayout>();
    gridFit.narrow = {{0, -10}, 0.6f};
    gridFit.wide = {{0, -10}, 1};
    for (int i = 0; i < PhotoAlbum::kPerPage; ++i) {
        const float x = -560.0f + 560.0f * static_cast<float>(i % 3);
        const float y = 150.0f - 300.0f * static_cast<float>(i / 3);
        N slot = grid.child("Photo" + std::to_string(i + 1)).at(x, y);
        auto& image = slot.add<engine::ui::Image>();
        image.size = {520, 156};
        slot.child("Frame").image("ui/photo_frame.svg").size = {540, 280};
        slot.button().onClick(album, [&album, i] { album.Open(i); });
        album.slots.push_back(&image);
    }
    N prev = iconButton(ui, "Previous", "ui/btn_back.svg", 125, 0, 0, 0.5f);
    prev.node().get<engine::ui::Button>()->onClick(album, &PhotoAlbum::PreviousPage);
    album.previous = prev;
    N next = iconButton(ui, "Next", "ui/btn_back.svg", -125, 0, 1, 0.5f);
    next.scale(-1, 1);
    next.node().get<engine::ui::Button>()->onClick(album, &PhotoAlbum::NextPage);
    album.next = next;
    album.pageLabel = &ui.child("Page").at(0, -262).anchor(0.5f, 1).text("", 48, kPlum, {300, 80});

    N hint = ui.child("Hint").at(0, 0);
    hint.image("ui/hint_card.svg").raycastTarget = false;
    hint.child("Text").text("No photos yet!\nPlay a show and the camera will take one.", 52, kPlum, {900, 220});
    album.hint = hint;

    N large = ui.child("Large");
    large.plainImage({6000, 3000}, engine::Color{0.1f, 0.05f, 0.1f, 0.75f});
    N big = large.child("Photo");
    auto& bigImage = big.add<engine::ui::Image>();
    bigImage.size = {2100, 630};
    auto& bigFit = big.add<AspectLayout>();
    bigFit.narrow = {{0, 0}, 0.64f};
    large.button().onClick(album, &PhotoAlbum::Close);
    album.large = large;
    album.largeImage = &bigImage;
}

}  // namespace scenes
