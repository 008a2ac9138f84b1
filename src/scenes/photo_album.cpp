/*
 * Reads the photo list from the album folder at start, then shows it a page at a time. NextPage
 * and PreviousPage only step the page number; showPage brings it back into range, fills the slots
 * and notes in pageFiles_ which file each slot holds. Open goes through that note to load the full
 * photo, so showPage has to run first.
 */
#include "photo_album.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/core/log.h"
#include "platform/core/safe_file.h"

namespace scenes {

std::vector<std::filesystem::path> listAlbum(const std::filesystem::path& folder) {
    std::vector<std::pair<long, std::filesystem::path>> found;
    std::error_code ec;
    // The error_code form makes a missing folder an empty album instead of an exception.
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return {};
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!engine::files::isRegularEntry(entry)) continue;  // a FIFO, a link, a folder by a photo's name
        const std::string name = entry.path().filename().string();
        // Seven letters of prefix and four of ending make 11, so a longer name has room for at
        // least one digit. "Vestalo12.png" has 13 characters and leaves "12" for the number.
        if (name.size() <= 11 || name.rfind("Vestalo", 0) != 0 || name.substr(name.size() - 4) != ".png")
            continue;
        const std::string digits = name.substr(7, name.size() - 11);
        // At most nine digits keep std::stol in range even where long is 32 bits, so it does not
        // throw here.
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), ::isdigit) || digits.size() > 9)
            continue;
        found.emplace_back(std::stol(digits), entry.path());
    }
    // Numbers are compared, not names, so photo 10 comes before photo 9.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::filesystem::path> out;
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

void PhotoAlbum::onStart() {
    files_ = listAlbum(folder);
    if (hint) hint->setActive(files_.empty());
    if (large) large->setActive(false);
    showPage();
}

void PhotoAlbum::showPage() {
    // Rounds up, and an empty album still counts as one page, which keeps the clamp's upper bound
    // from falling below 0.
    const int pages = std::max(1, (photoCount() + kPerPage - 1) / kPerPage);
    page_ = std::clamp(page_, 0, pages - 1);
    // Cleared first, so a slot that is skipped or unreadable below keeps an empty path, which Open
    // refuses.
    pageFiles_.assign(slots.size(), {});
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::size_t index = static_cast<std::size_t>(page_) * kPerPage + i;
        engine::ui::Image* slot = slots[i];
        if (!slot) continue;
        if (index >= files_.size()) {
            slot->node().setActive(false);
            continue;
        }
        auto thumbnail = engine::loadPngShrunk(files_[index], kThumbnailWidth);
        if (!thumbnail) {
            engine::log::warning("collection: cannot read ", files_[index].filename().string());
            slot->node().setActive(false);
            continue;
        }
        pageFiles_[i] = files_[index];
        slot->sprite = engine::Sprite::fromImage(std::make_shared<engine::Image>(std::move(*thumbnail)), 100);
        slot->node().setActive(true);
    }
    if (previous) previous->setActive(page_ > 0);
    if (next) next->setActive(page_ + 1 < pages);
    if (pageLabel)
        pageLabel->text = files_.empty() ? "" : std::to_string(page_ + 1) + " / " + std::to_string(pages);
}

void PhotoAlbum::NextPage() {
    ++page_;
    showPage();
}

void PhotoAlbum::PreviousPage() {
    --page_;
    showPage();
}

void PhotoAlbum::Open(int slot) {
    if (slot < 0 || slot >= static_cast<int>(pageFiles_.size()) || pageFiles_[slot].empty()) return;
    auto photo = engine::loadPng(pageFiles_[slot]);
    if (!photo) {
        // Gone or damaged since the page was shown: stay on the grid.
        engine::log::warning("collection: cannot open ", pageFiles_[slot].filename().string());
        return;
    }
    if (largeImage)
        largeImage->sprite = engine::Sprite::fromImage(std::make_shared<engine::Image>(std::move(*photo)), 100);
    if (large) large->setActive(true);
}

void PhotoAlbum::Close() {
    if (large) large->setActive(false);
    if (largeImage) largeImage->sprite = {};  // the full photo is not kept
}

}  // namespace scenes
