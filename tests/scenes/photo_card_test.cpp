// The photo card's frame is one outline all round: drawn through the real
// draw path at the share panel's and the album's sizes, its top and bottom
// lines in the stretched middle are the same rows, as thick, as at both
// ends (a stroke stretched sideways grows thicker than the ends' and stands
// off them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "platform/render/display.h"
#include "platform/render/image.h"
#include "platform/testing/harness.h"
#include "scenes/builder.h"
#include "scenes/photo_card.h"

namespace {

struct CardCase {
    const char* what;
    int w, h;
    engine::Vec2 box;  // as the scene gives it
    float aspect;      // the photo's shape
};
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.what; }

class PhotoCardFrame : public ::testing::TestWithParam<CardCase> {};

TEST_P(PhotoCardFrame, TheMiddleOfTheOutlineMeetsItsEnds) {
    const CardCase& c = GetParam();
    scenes::Assets assets{VESTALO_ASSET_DIR};
    engine::Harness h(c.w, c.h);
    scenes::PhotoCard* card = nullptr;
    h.open([&](engine::World& w) {
        scenes::N canvas = scenes::root(w, assets, "Canvas");
        canvas.add<engine::ui::Canvas>();
        card = &scenes::buildPhotoCard(canvas.child("Card").node(), assets, c.box);
        // A plain photo of the screen's shape in its window.
        auto photo = std::make_shared<engine::Image>(static_cast<int>(90 * c.aspect), 90);
        for (int y = 0; y < photo->height(); ++y)
            for (int x = 0; x < photo->width(); ++x) photo->setPixel(x, y, {90, 60, 140, 255});
        card->picture->sprite = engine::Sprite::fromImage(photo, 100);
    });
    h.frame();
    auto display = engine::Display::openHeadless(c.w, c.h);
    ASSERT_NE(display, nullptr);
    display->renderer().drawFrame(h.world, c.w, c.h);
    const engine::Image image = display->read();

    const auto left = card->left->screenRect(c.w, c.h), middle = card->middle->screenRect(c.w, c.h),
               right = card->right->screenRect(c.w, c.h);
    ASSERT_GT(middle.width, 20) << "the photo is wide enough for the middle to stretch";
    const float unit = left.width / 200;  // screen pixels per unit of the frame's art
    // Columns clear of the tapes and the hearts: one in each end, one in the middle.
    const int columns[] = {static_cast<int>(left.x + 170 * unit), static_cast<int>(middle.x + middle.width / 2),
                           static_cast<int>(right.x + 30 * unit)};
    const int top = std::max(0, static_cast<int>(c.h - (left.y + left.height)) - 2);
    const int bottom = std::min(c.h - 1, static_cast<int>(c.h - left.y) + 2);
    int darkRows = 0;
    for (int y = top; y <= bottom; ++y) {
        const engine::Rgba8 end = image.pixel(columns[0], y);
        darkRows += end.r < 120 && end.g < 90;
        for (const int x : {columns[1], columns[2]}) {
            const engine::Rgba8 p = image.pixel(x, y);
            const int off = std::max({std::abs(p.r - end.r), std::abs(p.g - end.g), std::abs(p.b - end.b)});
            EXPECT_LE(off, 24) << c.what << ": row " << y << " at x " << x << " differs from the left end's by " << off;
        }
    }
    // The outline and the window's edge, top and bottom, are there to compare.
    EXPECT_GE(darkRows, 4 * static_cast<int>(7 * unit * 0.6f)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    SharePanelAndAlbum, PhotoCardFrame,
    ::testing::Values(CardCase{"share panel at 1280x720", 1280, 720, {1000, 520}, 1280.0f / 720},
                      CardCase{"share panel at 2400x1080", 2400, 1080, {1000, 520}, 2400.0f / 1080},
                      CardCase{"album page at 1280x720", 1280, 720, {2000, 610}, 1280.0f / 720},
                      CardCase{"album page at 2400x1080", 2400, 1080, {2000, 610}, 2400.0f / 1080},
                      CardCase{"album page at 2560x1080", 2560, 1080, {2000, 610}, 2560.0f / 1080}),
    [](const auto& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

}  // namespace
