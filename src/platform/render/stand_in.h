// Stand-ins: which picture a draw uses while the one it wants is not made
// yet (being made away from the frame, or too many new sizes this frame).
// The nearest size of the same art already made, scaled onto the drawn
// rectangle, provided the part it kept covers what is seen; a plain-colour
// picture never needs one (it is a fill).
//
// Pure: sizes in, a choice out; the renderer owns the textures.
#pragma once

#include <vector>

#include "svg_region.h"

namespace engine {

// A size of one picture already made: w x h, of which `kept` (pixels of
// that size) is in its texture.
struct MadeSize {
    int w = 0, h = 0;
    PixelRect kept;
};

// The index in `made` of the size nearest w x h (the smallest sum of the
// two sides' differences; the first of equals) whose kept part covers
// `need` (pixels of the w x h picture) scaled to its size, and, when
// `nearFraction` >= 0, within that fraction of each side (at least a pixel).
// Sizes equal to w x h are skipped (their kept part did not cover). With
// `least` > 0, only sizes whose sides are at least that many times w and h,
// and with `most` > 0 at most that many times. -1: none.
int nearestMade(int w, int h, const PixelRect& need, const std::vector<MadeSize>& made, double nearFraction,
                double least = 0, double most = 0);

}  // namespace engine
