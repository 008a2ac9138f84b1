// The portrait window's picture: a phone on the game's pink, drawn whole on
// a tall screen, turning on its side and back.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/display.h"
#include "scenes/turn_me.h"

namespace {

TEST(TurnMe, APhoneTurnsOnItsSideOnATallScreen) {
    EXPECT_TRUE(scenes::wantsTurning(1080, 2400));
    EXPECT_FALSE(scenes::wantsTurning(2400, 1080));
    EXPECT_FALSE(scenes::wantsTurning(1024, 768));

    constexpr int kW = 270, kH = 600;
    scenes::Assets assets{VESTALO_ASSET_DIR};
    auto stage = scenes::buildTurnMeStage(assets);
    stage->setScreenSize(kW, kH);
    stage->drawEnabled = false;
    auto display = engine::Display::openHeadless(kW, kH);
    ASSERT_NE(display, nullptr);
    // The lilac of the phone's body: is it standing (taller than wide)?
    auto standing = [&] {
        display->renderer().drawFrame(*stage, kW, kH);
        const engine::Image image = display->read();
        int x0 = kW, x1 = -1, y0 = kH, y1 = -1;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const auto p = image.pixel(x, y);
                if (p.r > 160 && p.r < 200 && p.g > 135 && p.g < 175 && p.b > 220)
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        EXPECT_GE(x1, x0) << "the phone is drawn";
        return y1 - y0 > x1 - x0;
    };
    auto advance = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) stage->frame(1.0 / 60, {});
    };
    advance(0.3);
    EXPECT_TRUE(standing()) << "upright first";
    advance(1.3);
    EXPECT_FALSE(standing()) << "then on its side";
    // The whole picture keeps inside a tall screen: the edges show only the pink.
    display->renderer().drawFrame(*stage, kW, kH);
    const engine::Image image = display->read();
    const engine::Rgba8 pink{0xff, 0xe9, 0xf2, 255};
    for (int y = 0; y < kH; ++y) {
        EXPECT_EQ(image.pixel(0, y), pink) << y;
        EXPECT_EQ(image.pixel(kW - 1, y), pink) << y;
    }
}

}  // namespace
