// Frames kept in a target and drawn again only where they changed: where a
// frame's draws differ from the last's, and that the screen then holds what
// the whole frame would have drawn.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/render/frame_record.h"

namespace engine {
namespace {

constexpr int kW = 640, kH = 320;

// Stand-in addresses: the damage only compares them.
SDL_Texture* fake(int n) {
    return reinterpret_cast<SDL_Texture*>(static_cast<std::uintptr_t>(0x1000 * n));
}

DrawCommand copy(SDL_Texture* t, float x, float y, float w, float h, Uint8 alpha = 255) {
    DrawCommand c;
    c.op = DrawCommand::Op::copy;
    c.texture = t;
    c.blend = SDL_BLENDMODE_BLEND;
    c.color = {255, 255, 255, alpha};
    c.rect = {x, y, w, h};
    c.bounds = boundsOf(c, kW, kH);
    return c;
}

DrawCommand turned(DrawCommand c, double angle) {
    c.turnable = true;
    c.angle = angle;
    c.centre = {c.rect.w / 2, c.rect.h / 2};
    c.bounds = boundsOf(c, kW, kH);
    return c;
}

DrawCommand background() {
    return copy(fake(1), 0, 0, kW, kH);
}

bool covers(const std::vector<PixelRect>& damage, const PixelRect& r) {
    // Every pixel of r lies in one of the rectangles.
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            bool in = false;
            for (const PixelRect& d : damage) in |= d.contains({x, y, 1, 1});
            if (!in) return false;
        }
    return true;
}

bool touches(const std::vector<PixelRect>& damage, const PixelRect& r) {
    for (const PixelRect& d : damage)
        if (!intersect(d, r).empty()) return true;
    return false;
}

struct DamageCase {
    std::string name;
    std::vector<DrawCommand> before, now;
    std::vector<SDL_Texture*> gone;
    std::vector<PixelRect> mustCover;  // pixels that may have changed
    PixelRect untouched;               // pixels that cannot have (empty: none asked)
    bool none = false;                 // no damage at all
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

// A sprite far from everything else: it never changes, and its pixels are
// never drawn again.
const DrawCommand kStill = copy(fake(9), 560, 240, 60, 60);
const PixelRect kStillPixels{576, 256, 48, 48};

std::vector<DamageCase> damageCases() {
    const DrawCommand a = copy(fake(2), 100, 100, 50, 50), b = copy(fake(3), 120, 110, 50, 50);
    const DrawCommand moved = copy(fake(2), 300, 100, 50, 50);
    std::vector<DrawCommand> burst;
    for (int k = 0; k < 20; ++k) burst.push_back(copy(fake(4), 200 + 3.0f * k, 40, 10, 10));
    std::vector<DamageCase> cases;
    cases.push_back({"nothing_changed",
                     {background(), a, kStill},
                     {background(), a, kStill},
                     {},
                     {},
                     {},
                     true});
    cases.push_back({"a_sprite_moved",
                     {background(), a, kStill},
                     {background(), moved, kStill},
                     {},
                     {{100, 100, 50, 50}, {300, 100, 50, 50}},
                     kStillPixels});
    cases.push_back({"a_sprite_appeared",
                     {background(), kStill},
                     {background(), a, kStill},
                     {},
                     {{100, 100, 50, 50}},
                     kStillPixels});
    cases.push_back({"a_sprite_went",
                     {background(), a, kStill},
                     {background(), kStill},
                     {},
                     {{100, 100, 50, 50}},
                     kStillPixels});
    cases.push_back({"its_alpha_changed",
                     {background(), a, kStill},
                     {background(), copy(fake(2), 100, 100, 50, 50, 128), kStill},
                     {},
                     {{100, 100, 50, 50}},
                     kStillPixels});
    // The same two draws, the other one on top: where they overlap changes.
    cases.push_back({"two_swapped_their_order",
                     {background(), a, b, kStill},
                     {background(), b, a, kStill},
                     {},
                     {{120, 110, 30, 40}},
                     kStillPixels});
    // A burst of twenty in the middle of the list: the draws after it are
    // still found as last frame's, so only the burst is damage.
    {
        std::vector<DrawCommand> now{background(), a};
        now.insert(now.end(), burst.begin(), burst.end());
        now.push_back(kStill);
        cases.push_back({"a_burst_came_in_the_middle",
                         {background(), a, kStill},
                         now,
                         {},
                         {{200, 40, 67, 10}},
                         PixelRect{100, 100, 50, 50}});
    }
    // The texture was destroyed and a new one has its address: not the same.
    cases.push_back({"its_texture_went_and_the_address_came_back",
                     {background(), a, kStill},
                     {background(), a, kStill},
                     {fake(2)},
                     {{100, 100, 50, 50}},
                     kStillPixels});
    // A target's pixels (the photo) may change under the same texture.
    {
        DrawCommand photo = copy(fake(5), 100, 100, 50, 50);
        photo.changing = true;
        cases.push_back({"a_target_is_drawn_again_every_frame",
                         {background(), photo, kStill},
                         {background(), photo, kStill},
                         {},
                         {{100, 100, 50, 50}},
                         kStillPixels});
    }
    // Turned, its corners reach beyond its square.
    cases.push_back({"a_turned_sprite_turned_further",
                     {background(), turned(copy(fake(2), 200, 100, 100, 20), 10), kStill},
                     {background(), turned(copy(fake(2), 200, 100, 100, 20), 45), kStill},
                     {},
                     {{215, 75, 70, 70}, {200, 100, 100, 20}},
                     kStillPixels});
    return cases;
}

class FrameDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(FrameDamage, FindsWhereTheFrameMayDifferAndNothingElse) {
    const DamageCase& c = GetParam();
    const std::unordered_set<SDL_Texture*> gone(c.gone.begin(), c.gone.end());
    const std::vector<PixelRect> damage = damageBetween(c.before, c.now, gone, kW, kH);
    if (c.none) {
        EXPECT_TRUE(damage.empty());
        return;
    }
    ASSERT_FALSE(damage.empty());
    for (const PixelRect& r : c.mustCover)
        EXPECT_TRUE(covers(damage, r)) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    if (!c.untouched.empty()) {
        EXPECT_FALSE(touches(damage, c.untouched));
    }
    for (const PixelRect& d : damage) EXPECT_TRUE((PixelRect{0, 0, kW, kH}).contains(d));
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameDamage, ::testing::ValuesIn(damageCases()),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             return info.param.name;
                         });

// Against SDL's software renderer, with copies at their own size and fills
// (its scaled copies round by the clip, so they are left out here).
class KeptFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        screen_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(screen_, nullptr);
        sdl_ = SDL_CreateSoftwareRenderer(screen_);
        ASSERT_NE(sdl_, nullptr);
        for (int k = 0; k < 3; ++k)
            textures_.push_back(square(0xFF000000u | (0x3F << (8 * k)), k == 2 ? 0x80 : 0xFF));
        kept_ = std::make_unique<RetainedFrame>(sdl_);
        kept_->makeAfterQuiet = 0;  // kept from the first quiet frame
    }
    void TearDown() override {
        kept_.reset();
        for (SDL_Texture* t : textures_) SDL_DestroyTexture(t);
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (screen_) SDL_FreeSurface(screen_);
    }
    // A 40 x 40 texture of one colour and alpha, blended.
    SDL_Texture* square(Uint32 argb, Uint8 alpha) {
        std::vector<Uint32> px(40 * 40, (argb & 0x00FFFFFFu) | (Uint32{alpha} << 24));
        SDL_Texture* t =
            SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 40, 40);
        SDL_UpdateTexture(t, nullptr, px.data(), 40 * 4);
        return t;
    }
    DrawCommand fill(Uint8 r, Uint8 g, Uint8 b) {
        DrawCommand c;
        c.op = DrawCommand::Op::clear;
        c.color = {r, g, b, 255};
        return c;
    }
    DrawCommand at(int texture, int x, int y) {
        DrawCommand c =
            copy(textures_[texture], static_cast<float>(x), static_cast<float>(y), 40, 40);
        return c;
    }
    std::vector<Uint32> pixels() {
        SDL_RenderFlush(sdl_);
        std::vector<Uint32> px(static_cast<std::size_t>(kW) * kH);
        for (int y = 0; y < kH; ++y)
            std::memcpy(&px[static_cast<std::size_t>(y) * kW],
                        static_cast<const Uint8*>(screen_->pixels) + y * screen_->pitch, kW * 4);
        return px;
    }
    // The frame drawn through the kept target, then the same drawn whole.
    void expectFrame(const std::vector<DrawCommand>& frame, const std::string& what) {
        kept_->begin(kW, kH);
        for (const DrawCommand& c : frame) kept_->add(c);
        kept_->end();
        const std::vector<Uint32> seen = pixels();
        SDL_SetRenderDrawColor(sdl_, 255, 0, 255, 255);
        SDL_RenderClear(sdl_);
        for (DrawCommand c : frame) issue(sdl_, c, {});
        const std::vector<Uint32> whole = pixels();
        long long differing = 0;
        for (std::size_t k = 0; k < seen.size(); ++k)
            differing += ((seen[k] ^ whole[k]) & 0xFFFFFFu) != 0;
        EXPECT_EQ(differing, 0) << what;
    }
    SDL_Surface* screen_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::vector<SDL_Texture*> textures_;
    std::unique_ptr<RetainedFrame> kept_;
};

TEST_F(KeptFrames, HoldWhatTheWholeFrameWouldDraw) {
    const DrawCommand ground = fill(20, 40, 60);
    expectFrame({ground, at(0, 100, 100), at(1, 300, 100), at(2, 500, 200)},
                "the first frame, drawn whole");
    expectFrame({ground, at(0, 110, 104), at(1, 300, 100), at(2, 500, 200)}, "one square moved");
    expectFrame({ground, at(0, 110, 104), at(2, 500, 200)}, "one went");
    expectFrame({ground, at(2, 90, 90), at(0, 110, 104), at(2, 500, 200)},
                "a half-seen one came under another");
    expectFrame({ground, at(0, 110, 104), at(2, 90, 90), at(2, 500, 200)}, "the two swapped");
    expectFrame({ground, at(0, 110, 104), at(2, 90, 90), at(2, 500, 200)}, "nothing changed");
    EXPECT_GE(kept_->stats().unchanged, 1);

    // A texture destroyed and its address given to a new one: here the same
    // texture with new pixels, which only forgetting it tells the frame.
    std::vector<Uint32> red(40 * 40, 0xFFFF0000u);
    SDL_UpdateTexture(textures_[0], nullptr, red.data(), 40 * 4);
    kept_->forget(textures_[0]);
    expectFrame({ground, at(0, 110, 104), at(2, 90, 90), at(2, 500, 200)},
                "new pixels at the same address");

    const long long directBefore = kept_->stats().direct;
    expectFrame({fill(200, 200, 200), at(1, 10, 10)}, "everything changed: drawn straight");
    EXPECT_EQ(kept_->stats().direct, directBefore + 1);
    expectFrame({fill(200, 200, 200), at(1, 14, 10)},
                "then kept again, drawn whole into the target first");
    expectFrame({fill(200, 200, 200), at(1, 18, 10)}, "and again where it changed");
}

}  // namespace
}  // namespace engine
