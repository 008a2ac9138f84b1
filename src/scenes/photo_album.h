// The collection: the photos this game saved to its album, newest first, one
// big photo a page in a card shaped to it. Arrows or a swipe turn the pages;
// a tap on the photo opens it large with a sound and sparkles, and a tap on
// the large one (or its close button, or the back key) goes back. An empty
// album shows a friendly hint to play.
//
// Pictures come from AlbumPictures: made off the frame loop at the size a
// page shows them and kept for the launch; a page whose picture is not made
// yet shows its card empty for those frames instead of waiting. The album
// is listed off the frame loop too (an album of thousands of photos takes
// the listing tens of milliseconds): the first frame lays out the last
// listing there is (the share panel's, just before) or an empty card as a
// stand-in, and the fresh listing takes over a few frames later.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "album_pictures.h"
#include "photo_card.h"
#include "platform/audio/audio.h"
#include "platform/core/controller.h"
#include "platform/core/math.h"
#include "platform/render/image.h"
#include "platform/ui/ui.h"

namespace scenes {

class PhotoAlbum : public engine::Controller {
public:
    static constexpr int kPerPage = 1;
    // A swipe moves at least this share of the screen's width, mostly sideways.
    static constexpr float kSwipe = 0.06f;

    std::filesystem::path folder;
    AlbumPictures* pictures = nullptr;  // the launch's; one of its own when none is given
    PhotoCard* card = nullptr;          // the page's photo
    engine::Node* hint = nullptr;       // shown when the album is empty
    engine::Node* large = nullptr;      // the opened photo, over everything
    PhotoCard* largeCard = nullptr;
    engine::AudioCue* openSound = nullptr;
    engine::AudioCue* pageSound = nullptr;
    engine::Node* previous = nullptr;
    engine::Node* next = nullptr;
    engine::ui::Text* pageLabel = nullptr;

    void onStart() override;
    void onUpdate() override;
    // The first page as the start lays it out, with the picture already
    // made if it is: for a copy of the scene that never runs (its pictures
    // made ahead, from the share panel).
    void layOutAhead();
    void NextPage();
    void PreviousPage();
    void Open();
    void Close();
    int page() const { return page_; }
    int pageCount() const;
    int photoCount() const { return static_cast<int>(files().size()); }
    // Whether the listing asked for at the start has arrived.
    bool listed() const { return listed_; }
    bool pictureShown() const { return shown_ != nullptr; }
    // Waits for the page's picture (the autoplay's screenshot of the collection).
    void finishPictures();
    // The size pictures are made at for a screen this wide: the page and the
    // large view show at most about that much.
    static int pictureSide(int screenWidth);

private:
    void showPage();
    // The listing asked for at the start, once it is there.
    void takeListing();
    void takeMadePicture();
    void turnTo(int page);
    void followPointer();
    AlbumPictures& store();
    // The album's photos as listed, newest first (shared with the listing: never copied).
    std::shared_ptr<const std::vector<std::filesystem::path>> list_;
    const std::vector<std::filesystem::path>& files() const {
        static const std::vector<std::filesystem::path> none;
        return list_ ? *list_ : none;
    }
    std::unique_ptr<AlbumPictures> own_;
    std::shared_ptr<const engine::Image> shown_;
    int page_ = 0;
    std::uint64_t asked_ = 0;  // the folder's listings before ours
    bool listed_ = false;
    int side_ = 0;
    bool pressed_ = false, pressedOnLarge_ = false;
    engine::Vec2 pressAt_{};
};

// On the share panel: while it shows, the collection's newest pictures are
// made (the photo just taken among them, once the gallery has written it),
// so the collection's first frame finds them ready.
class AlbumWarmup : public engine::Controller {
public:
    std::filesystem::path folder;
    AlbumPictures* pictures = nullptr;
    std::size_t count = 2;         // the first page and the next
    float everySeconds = 0.5f;     // listed again this often (real time) while shown
    void onEnable() override;
    void onUpdate() override;

private:
    void prepare();
    double last_ = -1;
};

}  // namespace scenes
