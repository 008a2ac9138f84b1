// The collection: the photos this game saved to its album, newest first, as
// a grid of pages; a tap on a photo opens it large, a tap on the large one
// closes it. An empty album shows a friendly hint to play.
//
// A page keeps only its thumbnails, each decoded straight at thumbnail size;
// the full photo is decoded when it is opened and let go when it is closed.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/core/controller.h"
#include "platform/render/image.h"
#include "platform/render/sprite.h"
#include "platform/ui/ui.h"

namespace scenes {

// "Vestalo<N>.png" files of a folder, highest number (newest) first.
std::vector<std::filesystem::path> listAlbum(const std::filesystem::path& folder);

class PhotoAlbum : public engine::Controller {
public:
    static constexpr int kPerPage = 6;
    static constexpr int kThumbnailWidth = 720;
    std::filesystem::path folder;
    std::vector<engine::ui::Image*> slots;   // kPerPage thumbnails, in reading order
    engine::Node* hint = nullptr;            // shown when the album is empty
    engine::Node* large = nullptr;           // the opened photo
    engine::ui::Image* largeImage = nullptr;
    engine::Node* previous = nullptr;
    engine::Node* next = nullptr;
    engine::ui::Text* pageLabel = nullptr;

    void onStart() override;
    void NextPage();
    void PreviousPage();
    void Open(int slot);
    void Close();
    int page() const { return page_; }
    int photoCount() const { return static_cast<int>(files_.size()); }

private:
    void showPage();
    std::vector<std::filesystem::path> files_;
    std::vector<std::filesystem::path> pageFiles_;  // per slot; empty where none shows
    int page_ = 0;
};

}  // namespace scenes
