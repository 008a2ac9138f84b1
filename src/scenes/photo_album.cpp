#include "photo_album.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "photo_effects.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/sprite.h"

namespace scenes {

namespace {
// The card's window while its picture is still being made: the matte's lilac.
const engine::Color kWaiting = engine::Color::hex(0xf3e6ff);
}  // namespace

int PhotoAlbum::pictureSide(int screenWidth) {
    // Rounded up, so that a window resized a little reuses what is made.
    constexpr int step = 256;
    return std::max(step, (screenWidth + step - 1) / step * step);
}

AlbumPictures& PhotoAlbum::store() {
    if (pictures) return *pictures;
    if (!own_) own_ = std::make_unique<AlbumPictures>();
    return *own_;
}

void PhotoAlbum::layOutAhead() {
    onStart();
    takeMadePicture();
    if (card) card->place();
}

void PhotoAlbum::onStart() {
    side_ = pictureSide(world().screenWidth());
    if (large) large->setActive(false);
    // Listed off the frame loop; meanwhile the last listing there is.
    AlbumPictures& made = store();
    const AlbumPictures::Listing known = made.listing(folder);
    asked_ = known.number;
    listed_ = folder.empty();
    // The newest pictures are asked for as soon as the listing is in.
    made.prepare(folder, 2, side_);
    list_ = known.files;
    if (hint) hint->setActive(listed_ || (known.number > 0 && files().empty()));
    showPage();
    // Nothing known yet: the card waits empty, as for a picture not made yet.
    if (card && known.number == 0 && !listed_) card->node().setActive(true);
}

void PhotoAlbum::takeListing() {
    if (listed_) return;
    AlbumPictures::Listing fresh = store().listing(folder);
    if (fresh.number <= asked_) return;
    listed_ = true;
    if (!fresh.error.empty())
        engine::log::warning("collection: the album is unknown (", fresh.error, "); no photos shown");
    static const std::vector<std::filesystem::path> none;
    const std::vector<std::filesystem::path>& now = fresh.files ? *fresh.files : none;
    if (hint) hint->setActive(now.empty());
    const std::filesystem::path was = page_ < photoCount() ? files()[static_cast<std::size_t>(page_)] : std::filesystem::path{};
    const bool cardRight = card == nullptr || card->node().activeSelf() == !now.empty();
    const bool samePage = page_ < static_cast<int>(now.size()) && now[static_cast<std::size_t>(page_)] == was;
    const bool sameCount = now.size() == files().size();
    list_ = std::move(fresh.files);
    // The same photos on the same page (the last listing was up to date): nothing moves.
    if (sameCount && (samePage || now.empty()) && cardRight) return;
    // The page's photo stays where it was, if it is still there.
    const auto at = was.empty() ? files().end() : std::find(files().begin(), files().end(), was);
    page_ = at == files().end() ? 0 : static_cast<int>(at - files().begin());
    showPage();
}

int PhotoAlbum::pageCount() const { return std::max(1, (photoCount() + kPerPage - 1) / kPerPage); }

void AlbumWarmup::onEnable() { prepare(); }

void AlbumWarmup::onUpdate() {
    if (world().time().realTime - last_ >= everySeconds) prepare();
    if (pictures) pictures->pump();
}

void AlbumWarmup::prepare() {
    last_ = world().time().realTime;
    if (pictures) pictures->prepare(folder, count, PhotoAlbum::pictureSide(world().screenWidth()));
}

void PhotoAlbum::showPage() {
    page_ = std::clamp(page_, 0, pageCount() - 1);
    shown_.reset();
    if (card) {
        card->picture->sprite = {};
        card->picture->color = kWaiting;
        card->node().setActive(!files().empty());
    }
    if (previous) previous->setActive(page_ > 0);
    if (next) next->setActive(page_ + 1 < pageCount());
    if (pageLabel)
        pageLabel->text = files().empty() ? "" : std::to_string(page_ + 1) + " / " + std::to_string(pageCount());
    if (files().empty()) return;
    // The neighbours are made ahead, so a page turn finds them ready.
    AlbumPictures& made = store();
    for (int p : {page_, page_ + 1, page_ - 1})
        if (p >= 0 && p < photoCount()) made.get(files()[static_cast<std::size_t>(p)], side_);
}

void PhotoAlbum::onUpdate() {
    store().pump();
    takeListing();
    takeMadePicture();
    followPointer();
}

void PhotoAlbum::finishPictures() {
    store().waitIdle();
    store().pump();
    takeListing();
    store().waitIdle();
    store().pump();
    takeMadePicture();
}

void PhotoAlbum::takeMadePicture() {
    AlbumPictures& made = store();
    if (!shown_ && card && !files().empty()) {
        const auto& file = files()[static_cast<std::size_t>(page_)];
        if (engine::Sprite picture = made.sprite(file, side_); picture.valid()) {
            shown_ = picture.image();
            card->picture->sprite = std::move(picture);
            card->picture->color = {1, 1, 1, 1};
        } else if (made.state(file, side_) == AlbumPictures::State::failed) {
            card->node().setActive(false);  // damaged or refused: logged by pump()
        }
    }
}

// Presses and releases the widgets do not take: a sideways swipe turns the
// page, a tap that stays on the photo opens it.
void PhotoAlbum::followPointer() {
    const engine::Input& in = world().input();
    const bool largeOpen = large && large->activeSelf();
    if (in.pointerDown) {
        pressed_ = true;
        pressedOnLarge_ = largeOpen;
        pressAt_ = in.pointerPosition;
    }
    if (!in.pointerUp || !pressed_) return;
    pressed_ = false;
    if (pressedOnLarge_ || largeOpen) return;
    const float dx = in.pointerPosition.x - pressAt_.x, dy = in.pointerPosition.y - pressAt_.y;
    const float swipe = kSwipe * static_cast<float>(world().screenWidth());
    if (std::fabs(dx) >= swipe && std::fabs(dx) > 1.5f * std::fabs(dy)) {
        if (dx < 0)
            NextPage();
        else
            PreviousPage();
        return;
    }
    if (std::hypot(dx, dy) < swipe / 2 && card && card->picture && card->node().activeInHierarchy()) {
        const auto r = card->picture->screenRect();
        if (r.contains(pressAt_) && r.contains(in.pointerPosition)) Open();
    }
}

void PhotoAlbum::turnTo(int page) {
    if (page < 0 || page >= pageCount() || page == page_) return;
    page_ = page;
    if (pageSound) pageSound->play();
    showPage();
}

void PhotoAlbum::NextPage() { turnTo(page_ + 1); }

void PhotoAlbum::PreviousPage() { turnTo(page_ - 1); }

void PhotoAlbum::Open() {
    // Only a photo already on its page opens: nothing is decoded here.
    if (!shown_ || !large || (large->activeSelf())) return;
    if (largeCard && largeCard->picture) largeCard->picture->sprite = card->picture->sprite;
    if (openSound) openSound->play();
    large->setActive(true);
}

void PhotoAlbum::Close() {
    if (!large || !large->activeSelf()) return;
    large->setActive(false);
    if (largeCard && largeCard->picture) largeCard->picture->sprite = {};
    if (pageSound) pageSound->play();
}

}  // namespace scenes
