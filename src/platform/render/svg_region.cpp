#include "svg_region.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "svg_cull.h"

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

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The root tag with its viewBox, width, height and preserveAspectRatio taken
// out, so that our own can be put in.
std::string stripSizing(const std::string& tag) {
    static const char* const names[] = {"viewBox", "width", "height", "preserveAspectRatio"};
    std::string out;
    out.reserve(tag.size());
    std::size_t i = 0;
    while (i < tag.size()) {
        bool removed = false;
        if (i > 0 && isSpace(tag[i - 1])) {
            for (const char* name : names) {
                const std::size_t n = std::char_traits<char>::length(name);
                if (tag.compare(i, n, name) != 0) continue;
                std::size_t p = i + n;
                while (p < tag.size() && isSpace(tag[p])) ++p;
                if (p >= tag.size() || tag[p] != '=') continue;
                ++p;
                while (p < tag.size() && isSpace(tag[p])) ++p;
                if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) continue;
                const std::size_t end = tag.find(tag[p], p + 1);
                if (end == std::string::npos) continue;
                i = end + 1;
                removed = true;
                break;
            }
        }
        if (!removed) out += tag[i++];
    }
    return out;
}

}  // namespace

SDL_Surface* rasteriseSvgRegion(const std::vector<std::uint8_t>& svg, const Sprite::Box& box, int fullWidth,
                                int fullHeight, const PixelRect& region, bool cull) {
    if (region.empty() || fullWidth <= 0 || fullHeight <= 0) {
        SDL_SetError("empty region");
        return nullptr;
    }
    const std::string doc(svg.begin(), svg.end());
    const std::size_t open = doc.find("<svg");
    const std::size_t close = open == std::string::npos ? open : doc.find('>', open);
    if (close == std::string::npos) {
        SDL_SetError("no svg element");
        return nullptr;
    }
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
    const bool selfClosing = close > open && doc[close - 1] == '/';
    const std::size_t tagEnd = selfClosing ? close - 1 : close;
    std::string edited;
    edited.reserve(doc.size() + 256);
    edited.append(doc, 0, open + 4);
    edited += stripSizing(doc.substr(open + 4, tagEnd - open - 4));
    edited += sizing;
    edited.append(doc, tagEnd, std::string::npos);
    // The reader visits every shape for every row: what lies outside goes first.
    if (cull) edited = withoutShapesOutside(edited, {vx, vy, vw, vh}, 2 * ux, 2 * uy);

    SDL_RWops* rw = SDL_RWFromConstMem(edited.data(), static_cast<int>(edited.size()));
    SDL_Surface* raw = rw ? IMG_LoadSizedSVG_RW(rw, region.w, region.h) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!raw) return nullptr;
    SDL_Surface* made = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!made || (made->w == region.w && made->h == region.h)) return made;
    // The reader rounds its size up: keep the top-left region.w x region.h.
    SDL_Surface* exact = SDL_CreateRGBSurfaceWithFormat(0, region.w, region.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (exact) {
        SDL_SetSurfaceBlendMode(made, SDL_BLENDMODE_NONE);
        SDL_FillRect(exact, nullptr, 0);
        SDL_BlitSurface(made, nullptr, exact, nullptr);
    }
    SDL_FreeSurface(made);
    return exact;
}

}  // namespace engine
