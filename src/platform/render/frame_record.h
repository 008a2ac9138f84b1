// A screen frame drawn only where it changed.
//
// The frame's draws are recorded as SDL would be asked for them, compared
// with the last frame's, and drawn again only inside the rectangles where
// they differ, into a target that keeps the last frame's pixels; the target
// is then copied to the screen. A dress-up frame in which only the girl
// breathes and a bubble bobs draws a fifth of the screen, not the whole of
// it blended layer on layer. A frame that changes most of the screen (a
// shake, the dancing show) is drawn straight to the screen as before.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "svg_region.h"

namespace engine {

// One draw of a frame, with all it needs to be drawn again: SDL keeps a
// texture's modulation and blending on the texture, so they are taken when
// the draw is made.
struct DrawCommand {
    enum class Op : std::uint8_t { clear, fill, copy, quad };
    Op op = Op::fill;
    // A target's pixels (the photo's) may change under the same texture:
    // such a draw is never taken as the same as last frame's.
    bool changing = false;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_Color color{255, 255, 255,
                    255};            // copy: colour and alpha modulation; else the colour drawn
    SDL_Texture* texture = nullptr;  // copy
    bool wholeSource = true;
    SDL_Rect source{};  // copy, when not the whole texture
    SDL_FRect rect{};   // copy and fill: where, output pixels
    double angle = 0;   // copy: degrees clockwise about `centre` (from the rectangle's corner)
    SDL_FPoint centre{};
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    bool turnable = false;    // copy: drawn as SDL's turning copy (a turn or a mirror)
    SDL_FPoint corners[4]{};  // quad: a filled four-cornered shape of `color`
    PixelRect bounds;         // every pixel it may touch (boundsOf)

    bool sameDrawAs(const DrawCommand& other) const;
    std::size_t hash() const;
};

// A copy of a texture (a part of it where source is set) onto `rect`,
// modulated and blended so.
DrawCommand copyCommand(SDL_Texture* texture, SDL_Color modulate, SDL_BlendMode blend, SDL_FRect rect);

// The pixels a draw may touch on a width x height target, a pixel over on
// each side for rounding and filtering.
PixelRect boundsOf(const DrawCommand& command, int width, int height);

// Draws it now on the renderer's current target. A clear fills `clip` (SDL's
// own clear would ignore the clip rectangle).
void issue(SDL_Renderer* sdl, const DrawCommand& command, const PixelRect& clip);

// Where the pixels of a frame drawn by `now` may differ from one drawn by
// `before`: the bounds of every draw of either that the other does not have
// in the same order. A draw of a texture in `gone` (destroyed since, so its
// address may be a new texture's) is never the same. Returned as a few
// rectangles on a grid of `tile` pixels, within the target.
std::vector<PixelRect> damageBetween(const std::vector<DrawCommand>& before,
                                     const std::vector<DrawCommand>& now,
                                     const std::unordered_set<SDL_Texture*>& gone, int width,
                                     int height, int tile = 64);

class RetainedFrame {
  public:
    explicit RetainedFrame(SDL_Renderer* sdl) : sdl_(sdl) {}
    ~RetainedFrame();
    RetainedFrame(const RetainedFrame&) = delete;
    RetainedFrame& operator=(const RetainedFrame&) = delete;

    // Starts recording a frame for the screen of width x height.
    void begin(int width, int height);
    bool recording() const { return recording_; }
    void add(DrawCommand command);
    // A texture destroyed: no later draw of its address is taken as the same.
    void forget(SDL_Texture* texture) { gone_.insert(texture); }
    // Draws the frame recorded; the screen holds all of it afterwards.
    void end();

    // A frame whose changed rectangles cover at least this share of the
    // screen is drawn straight to it: copying the target would add a screenful.
    // (Measured in a window: at 0.3 a dress-up frame costs what it did
    // drawn whole, and a still screen what the copy alone does.)
    double directFrom = 0.3;
    // The target is made after this many frames in a row that changed
    // little, and goes after this many in a row drawn straight.
    int makeAfterQuiet = 30;
    static constexpr int kLetGoAfterDirect = 120;
    // Self-check (tests): each frame drawn through the target is drawn again
    // whole and the two are compared; mismatches are counted.
    bool check = false;

    struct Stats {
        long long frames = 0;
        long long direct = 0;     // drawn straight to the screen
        long long unchanged = 0;  // nothing drawn again: only the copy
        double drawnShare = 0;    // of the screen drawn again, the last frame
        int rects = 0;            // the last frame's rectangles
        long long checked = 0, mismatched = 0;
        long long worstPixels = 0;  // the most pixels that differed in one checked frame
    };
    const Stats& stats() const { return stats_; }

  private:
    bool ensureTarget(int width, int height);
    // A target of the screen's own kind of pixels (null when none can be made).
    SDL_Texture* makeTargetTexture(int width, int height) const;
    void drawAll(const PixelRect& clip);
    void checkFrame();

    SDL_Renderer* sdl_;
    SDL_Texture* target_ = nullptr;
    int width_ = 0, height_ = 0;  // of the frame being recorded
    int targetW_ = 0, targetH_ = 0;
    int beforeW_ = 0, beforeH_ = 0;       // the last frame's size
    SDL_Texture* checkTarget_ = nullptr;  // the self-check's whole frame
    int checkW_ = 0, checkH_ = 0;
    bool recording_ = false;
    bool valid_ = false;  // the target holds the last frame's pixels
    int directRun_ = 0, quietRun_ = 0;
    std::vector<DrawCommand> before_, now_;
    std::unordered_set<SDL_Texture*> gone_;
    Stats stats_;
};

}  // namespace engine
