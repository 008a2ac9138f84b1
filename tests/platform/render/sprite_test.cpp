/*
 * Checks how a sprite gets its size and place in the world, from an SVG's viewBox, its width and
 * height, or an image's pixels, each divided by a pixels-per-unit scale. Bad sources must give an
 * invalid sprite and a log line rather than stop the program. The later tests cover the draw order
 * of sorting layers and what a cloned node's renderer keeps.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/sprite.h"

namespace engine {
namespace {

const std::filesystem::path kArt = std::filesystem::path(VESTALO_ASSET_DIR) / "art";

TEST(Sprite, SvgSizeComesFromItsViewBox) {
    const Sprite head = Sprite::fromFile(kArt / "girl" / "body_head.svg");
    ASSERT_TRUE(head.valid());
    EXPECT_EQ(head.name(), "body_head");
    const Sprite::Box box = head.viewBox();
    EXPECT_FLOAT_EQ(box.x, 211);
    EXPECT_FLOAT_EQ(box.y, 86);
    EXPECT_FLOAT_EQ(box.width, 278);
    EXPECT_FLOAT_EQ(box.height, 254);
    // No scale was passed, so the default of 200 units per world unit applies: 278 / 200 = 1.39
    // wide.
    EXPECT_FLOAT_EQ(head.worldSize().x, 278 / 200.0f);
    EXPECT_FLOAT_EQ(head.worldSize().y, 254 / 200.0f);
}

TEST(Sprite, FramePlacementLinesPartsUpInTheSharedFrame) {
    // The head's centre in the girl's 700 x 800 frame is (350, 213); placed
    // against the soles (350, 790) it sits 577 units up.
    const Sprite head = Sprite::fromFile(kArt / "girl" / "body_head.svg");
    // The default pivot is the viewBox's centre: 211 + 278 / 2 = 350 and 86 + 254 / 2 = 213.
    const Vec3 at = head.framePlacement({350, 790});
    EXPECT_NEAR(at.x, 0, 1e-5);
    EXPECT_NEAR(at.y, (790 - 213) / 200.0f, 1e-5);
    // A bottom-left pivot places the viewBox's bottom-left corner.
    const Sprite legs = Sprite::fromFile(kArt / "girl" / "body_legs.svg", 200, {0, 0});
    const Vec3 corner = legs.framePlacement({0, 0});
    EXPECT_NEAR(corner.x, 293 / 200.0f, 1e-5);
    // Frame y grows downwards and world y upwards, hence the minus: the bottom edge at 494 + 304 =
    // 798 lands at -3.99.
    EXPECT_NEAR(corner.y, -(494 + 304) / 200.0f, 1e-5);
}

TEST(Sprite, SizeFromWidthAndHeightWhenThereIsNoViewBox) {
    const auto file = std::filesystem::path(VESTALO_BINARY_DIR) / "sprite_test_plain.svg";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read. The mixed quotes, the px suffix and the line break are all forms the size reader
    // must accept.
    std::ofstream(file) << "<?xml version='1.0'?>\n<svg xmlns='http://www.w3.org/2000/svg'\n width='50px' height=\"40\"><rect/></svg>";
    const Sprite s = Sprite::fromFile(file, 10);
    ASSERT_TRUE(s.valid());
    EXPECT_FLOAT_EQ(s.worldSize().x, 5);
    EXPECT_FLOAT_EQ(s.worldSize().y, 4);
}

TEST(Sprite, MissingOrSizelessFilesGiveInvalidSprites) {
    log::LogCapture capture;
    EXPECT_FALSE(Sprite::fromFile(kArt / "no_such_file.svg").valid());
    const auto file = std::filesystem::path(VESTALO_BINARY_DIR) / "sprite_test_bad.svg";
    std::ofstream(file) << "<svg xmlns='http://www.w3.org/2000/svg'></svg>";
    EXPECT_FALSE(Sprite::fromFile(file).valid());
    EXPECT_FALSE(Sprite::fromImage(std::make_shared<Image>(), 100).valid());
    // One line for each of the three failures above.
    EXPECT_EQ(capture.lines().size(), 3u);
    EXPECT_EQ(Sprite{}.worldSize(), Vec2{});
}

TEST(Sprite, ImageSpritesMeasureInPixelsPerUnit) {
    auto image = std::make_shared<Image>(300, 120);
    const Sprite s = Sprite::fromImage(image, 100, {0, 1});
    EXPECT_FLOAT_EQ(s.worldSize().x, 3);
    EXPECT_FLOAT_EQ(s.worldSize().y, 1.2f);
    EXPECT_EQ(s.image(), image);
    EXPECT_EQ(s.pivot(), (Vec2{0, 1}));
}

TEST(SortingLayers, FixedOrderAndUnknownNamesDrawInDefault) {
    // Starting at -1 lets index 0 pass; the strict comparison also rules out two layers sharing an
    // index.
    int previous = -1;
    for (const char* name : kSortingLayers) {
        EXPECT_GT(sortingLayerIndex(name), previous) << name;
        previous = sortingLayerIndex(name);
    }
    // A layer inserted ahead of this one could leave the loop above passing, but would shift this
    // number.
    EXPECT_EQ(sortingLayerIndex("Ui particles"), 5);
    log::LogCapture capture;
    EXPECT_EQ(sortingLayerIndex("Nowhere"), sortingLayerIndex("Default"));
    EXPECT_EQ(sortingLayerIndex("Nowhere"), sortingLayerIndex("Default"));
    EXPECT_EQ(capture.lines().size(), 1u);  // said once
}

TEST(SpriteRendererCopy, CopiesCarryTheLook) {
    World world;
    Node& node = world.createNode("Item");
    auto& r = node.add<SpriteRenderer>(Sprite::fromImage(std::make_shared<Image>(2, 2), 1));
    r.color = {1, 0, 0, 0.5f};
    r.sortingLayer = "Front";
    r.sortingOrder = 7;
    r.flipX = true;
    Node& copy = node.cloneAt({3, 0, 0});
    auto* c = copy.get<SpriteRenderer>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->sprite, r.sprite);
    EXPECT_EQ(c->color, r.color);
    EXPECT_EQ(c->sortingLayer, "Front");
    EXPECT_EQ(c->sortingOrder, 7);
    EXPECT_TRUE(c->flipX);
}

}  // namespace
}  // namespace engine
