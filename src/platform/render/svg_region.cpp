#include "svg_region.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "svg_cull.h"
#include "svg_reader.h"

namespace engine {

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

std::string svgRegionDocument(const std::vector<std::uint8_t>& svg, const Sprite::Box& box, int fullWidth,
                              int fullHeight, const PixelRect& region, bool cull) {
    if (region.empty() || fullWidth <= 0 || fullHeight <= 0) return {};
    const std::string doc(svg.begin(), svg.end());
    const svg::Document read = svg::read(doc, 1);
    const svg::Tag* root = read.root();
    if (!root) return {};
    // The region as a viewBox in the picture's own units, mapped onto exactly
    // region.w x region.h pixels (each axis on its own: a picture may be drawn
    // stretched), so the reader reads it at scale 1.
    const double ux = box.width / static_cast<double>(fullWidth), uy = box.height / static_cast<double>(fullHeight);
    const double vx = box.x + region.x * ux, vy = box.y + region.y * uy;
    const double vw = region.w * ux, vh = region.h * uy;
    char sizing[256];
    std::snprintf(sizing, sizeof sizing,
                  " viewBox=\"%.6f %.6f %.6f %.6f\" width=\"%d\" height=\"%d\" preserveAspectRatio=\"none\"", vx, vy, vw,
                  vh, region.w, region.h);
    // The root again, its own sizing taken out and ours put in.
    std::string edited;
    edited.reserve(doc.size() + 256);
    edited.append(doc, 0, root->begin);
    edited += "<svg";
    for (const svg::Attribute& a : root->attributes) {
        if (a.name == "viewBox" || a.name == "width" || a.name == "height" || a.name == "preserveAspectRatio") continue;
        edited += ' ';
        edited.append(doc, a.begin, a.end - a.begin);
    }
    edited += sizing;
    edited += root->selfClosing ? "/>" : ">";
    edited.append(doc, root->end, std::string::npos);
    // The reader visits every shape for every row: what lies outside goes first.
    if (cull) edited = withoutShapesOutside(edited, {vx, vy, vw, vh}, 2 * ux, 2 * uy);
    return edited;
}

SDL_Surface* rasteriseSvgRegion(const std::vector<std::uint8_t>& svg, const Sprite::Box& box, int fullWidth,
                                int fullHeight, const PixelRect& region, bool cull) {
    if (region.empty() || fullWidth <= 0 || fullHeight <= 0) {
        SDL_SetError("empty region");
        return nullptr;
    }
    SDL_Surface* made = SDL_CreateRGBSurfaceWithFormat(0, region.w, region.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!made) return nullptr;
    if (!rasteriseSvgRegionInto(svg, box, fullWidth, fullHeight, region, made, 0, cull)) {
        SDL_FreeSurface(made);
        return nullptr;
    }
    return made;
}

bool rasteriseSvgRegionInto(const std::vector<std::uint8_t>& svg, const Sprite::Box& box, int fullWidth,
                            int fullHeight, const PixelRect& region, SDL_Surface* into, int intoRow, bool cull) {
    if (region.empty() || fullWidth <= 0 || fullHeight <= 0 || !into ||
        into->format->format != SDL_PIXELFORMAT_ARGB8888 || into->w < region.w || intoRow < 0 ||
        intoRow + region.h > into->h) {
        SDL_SetError("empty region, or no room for it");
        return false;
    }
    const std::string edited = svgRegionDocument(svg, box, fullWidth, fullHeight, region, cull);
    if (edited.empty()) {
        SDL_SetError("no svg element");
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(edited.data(), static_cast<int>(edited.size()));
    SDL_Surface* raw = rw ? IMG_LoadSizedSVG_RW(rw, region.w, region.h) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!raw) return false;
    // Straight into its rows, converted on the way: no copy in between. The
    // reader rounds its size up: the top-left region.w x region.h is kept
    // (and anything it fell short by left clear).
    auto* row = static_cast<std::uint8_t*>(into->pixels) + static_cast<std::ptrdiff_t>(intoRow) * into->pitch;
    const int w = std::min(raw->w, region.w), h = std::min(raw->h, region.h);
    if (w < region.w || h < region.h)
        for (int y = 0; y < region.h; ++y) std::memset(row + static_cast<std::ptrdiff_t>(y) * into->pitch, 0, static_cast<std::size_t>(region.w) * 4);
    const bool ok = SDL_ConvertPixels(w, h, raw->format->format, raw->pixels, raw->pitch, SDL_PIXELFORMAT_ARGB8888,
                                      row, into->pitch) == 0;
    SDL_FreeSurface(raw);
    return ok;
}

}  // namespace engine
