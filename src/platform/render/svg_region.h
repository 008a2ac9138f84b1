// Rasterising a rectangle of an SVG picture: the part of a picture drawn at
// fullWidth x fullHeight pixels that lies in `region` (pixels of that full
// picture), pixel for pixel as the whole picture would have it.
//
// Used for backgrounds larger than the view (only the part seen is made)
// and for warming a picture in bands a few milliseconds each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sprite.h"

struct SDL_Surface;

namespace engine {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool contains(const PixelRect& o) const {
        return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h;
    }
    bool operator==(const PixelRect&) const = default;
};

PixelRect unite(const PixelRect& a, const PixelRect& b);
PixelRect intersect(const PixelRect& a, const PixelRect& b);

// The SVG document that reads as that region alone: exactly region.w x
// region.h pixels, shapes wholly outside it left out; empty when the text
// has no svg element or the region is empty. Any SVG reader (ours, or the
// browser's own) makes the region from it.
std::string svgRegionDocument(const std::vector<std::uint8_t>& svg, const Sprite::Box& box, int fullWidth,
                              int fullHeight, const PixelRect& region, bool cull = true);

// A new ARGB8888 surface of exactly region.w x region.h, or null (the
// reader's error is in SDL_GetError()). `cull` takes out first the shapes
// that lie wholly outside the region (off: for the benchmark's comparison).
SDL_Surface* rasteriseSvgRegion(const std::vector<std::uint8_t>& svg, const Sprite::Box& box, int fullWidth,
                                int fullHeight, const PixelRect& region, bool cull = true);
// The same into rows intoRow .. intoRow + region.h of `into` (ARGB8888, at
// least region.w wide), converted on the way; false on failure.
bool rasteriseSvgRegionInto(const std::vector<std::uint8_t>& svg, const Sprite::Box& box, int fullWidth,
                            int fullHeight, const PixelRect& region, SDL_Surface* into, int intoRow, bool cull = true);

}  // namespace engine
