// Labels through SDL_ttf: the fill drawn over a thicker outline pass of the
// same font, kept as one picture per (text, size, colours).
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "draw.h"
#include "frame_record.h"
#include "platform/core/log.h"
#include "text_cache.h"

namespace engine {

namespace {

// The alpha byte is fixed at 255, so a label's picture is made opaque and drawText applies the
// fill colour's alpha when it draws. A fading label thus keeps one cached picture instead of one
// for each step. Channels are clamped before rounding: 0.5 gives 128, 1.3 gives 255.
SDL_Color sdlColor(Color c) {
    auto ch = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b), 255};
}

}  // namespace

// Fonts have to be closed while SDL_ttf is still running, so TTF_Quit comes last, and only if our
// own TTF_Init succeeded. A size whose font failed to open can hold a null handle, hence the
// tests.
Renderer::TextCache::~TextCache() {
    clear();
    for (auto& [size, f] : fonts) {
        if (f.fill) TTF_CloseFont(f.fill);
        if (f.outline) TTF_CloseFont(f.outline);
    }
    fonts.clear();
    if (ttfStarted) TTF_Quit();  // reference counted by SDL_ttf
}

void Renderer::TextCache::clear() {
    for (auto& [key, label] : labels)
        if (label.texture) SDL_DestroyTexture(label.texture);
    labels.clear();
    lru.clear();
    bytes = 0;
}

// Textures go through the renderer's destroyTexture here. Each pointer is then nulled so that
// clear() skips it and does not destroy the same texture twice.
void Renderer::clearTextCache() {
    if (!text_) return;
    for (auto& [key, label] : text_->labels) {
        destroyTexture(label.texture);
        label.texture = nullptr;
    }
    text_->clear();
    stats_.textBytes = 0;
}

SDL_Texture* Renderer::textTexture(const std::string& text, float pixelSize, Color color, Color outline,
                                   bool withOutline, int& w, int& h) {
    TextCache& cache = *text_;
    // Sizes are rounded to whole pixels, so 12.4 and 12 share a font and a label.
    const int px = std::clamp(static_cast<int>(std::lround(pixelSize)), 4, 600);
    const SDL_Color fill = sdlColor(color), edge = sdlColor(outline);
    char head[64];
    // The text goes last in the key, after fields of a fixed form, so a '|' inside it cannot be
    // mistaken for a separator. White on black at 24 with an outline gives "24|ffffff|000000|1|"
    // and then the text.
    std::snprintf(head, sizeof head, "%d|%02x%02x%02x|%02x%02x%02x|%d|", px, fill.r, fill.g, fill.b, edge.r,
                  edge.g, edge.b, withOutline ? 1 : 0);
    std::string key = head;
    key += text;
    if (auto it = cache.labels.find(key); it != cache.labels.end()) {
        // splice moves the list node without invalidating the iterator that the label keeps to it.
        cache.lru.splice(cache.lru.begin(), cache.lru, it->second.lru);
        it->second.frame = frame_;
        w = it->second.w;
        h = it->second.h;
        return it->second.texture;
    }
    // A failed start or a missing font is remembered, so it is logged once and not tried again for
    // every label. The test comes after the lookup, so labels already made are still served.
    if (cache.fontMissing) return nullptr;
    if (!cache.ttfStarted) {
        if (TTF_Init() != 0) {
            log::error("text: SDL_ttf does not start: ", TTF_GetError());
            cache.fontMissing = true;
            return nullptr;
        }
        cache.ttfStarted = true;
    }
    // Each size needs two handles, because the outline width is a setting of the font itself and
    // the fill must be drawn without one.
    auto& fonts = cache.fonts[px];
    if (!fonts.fill) {
        fonts.fill = TTF_OpenFont(fontFile.string().c_str(), px);
        fonts.outline = TTF_OpenFont(fontFile.string().c_str(), px);
        if (!fonts.fill || !fonts.outline) {
            log::error("text: cannot open the font ", fontFile.string(), ": ", TTF_GetError());
            cache.fontMissing = true;
            return nullptr;
        }
        // Whole-number division with a floor of 1: size 48 gives 3, and size 13 would give 0 but
        // gets 1.
        fonts.outlineWidth = std::max(1, px / 14);
        TTF_SetFontOutline(fonts.outline, fonts.outlineWidth);
    }
    // Wrap length 0: lines break only at '\n'.
    SDL_Surface* front = TTF_RenderUTF8_Blended_Wrapped(fonts.fill, text.c_str(), fill, 0);
    if (!front) {
        log::warning("text: cannot draw '", text, "': ", TTF_GetError());
        return nullptr;
    }
    SDL_Surface* label = front;
    if (withOutline) {
        SDL_Surface* back = TTF_RenderUTF8_Blended_Wrapped(fonts.outline, text.c_str(), edge, 0);
        if (back) {
            // The outline pass is larger by the outline width on every side, so the fill is moved
            // in by that much to sit in its middle. If the outline pass fails, the fill alone
            // becomes the label.
            SDL_Rect at{fonts.outlineWidth, fonts.outlineWidth, front->w, front->h};
            SDL_SetSurfaceBlendMode(front, SDL_BLENDMODE_BLEND);
            SDL_BlitSurface(front, nullptr, back, &at);
            SDL_FreeSurface(front);
            label = back;
        }
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(sdl_, label);
    w = label->w;
    h = label->h;
    SDL_FreeSurface(label);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    // The key must be at the front of the list before the label is stored, as the label keeps
    // lru.begin() as its own place.
    cache.lru.push_front(key);
    cache.labels.emplace(key, TextCache::Label{texture, w, h, cache.lru.begin(), frame_});
    cache.bytes += static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    ++stats_.labelsMade;
    // Over the count, the oldest label goes even if it was just drawn. Over the bytes alone,
    // dropping stops at the first label used in this frame or the one before: at frame 10 a label
    // from 9 stays and one from 8 goes. The label just made is at the front with the current
    // frame, so it is never the one dropped.
    while (cache.labels.size() > TextCache::kMaxLabels || cache.bytes > TextCache::kMostBytes) {
        auto it = cache.labels.find(cache.lru.back());
        if (it != cache.labels.end()) {
            const bool recent = it->second.frame + 1 >= frame_;
            if (recent && cache.labels.size() <= TextCache::kMaxLabels) break;  // over the bytes only by what is shown
            cache.bytes -= static_cast<std::size_t>(it->second.w) * static_cast<std::size_t>(it->second.h) * 4;
            destroyTexture(it->second.texture);
            cache.labels.erase(it);
        }
        cache.lru.pop_back();
    }
    stats_.textBytes = cache.bytes;
    return texture;
}

Vec2 Renderer::drawText(const std::string& text, float x, float y, float pixelSize, Color color, Color outline,
                        bool withOutline) {
    int w = 0, h = 0;
    SDL_Texture* t = textTexture(text, pixelSize, color, outline, withOutline, w, h);
    if (!t) return {};
    const auto alpha = static_cast<Uint8>(std::lround(std::clamp(color.a, 0.0f, 1.0f) * 255.0f));
    // The position is rounded to whole pixels and the size is the picture's own, so the text is
    // neither scaled nor blurred between pixels.
    submit(copyCommand(t, {255, 255, 255, alpha}, SDL_BLENDMODE_BLEND,
                       {static_cast<float>(std::lround(x)), static_cast<float>(std::lround(y)), static_cast<float>(w),
                        static_cast<float>(h)}));
    return {static_cast<float>(w), static_cast<float>(h)};
}

// Measures by making the outlined label itself, in white on black, so the size includes the
// outline on both sides. The label enters the cache like a drawn one and counts towards its
// limits.
Vec2 Renderer::measureText(const std::string& text, float pixelSize) {
    int w = 0, h = 0;
    if (!textTexture(text, pixelSize, Color::white(), Color::black(), true, w, h)) return {};
    return {static_cast<float>(w), static_cast<float>(h)};
}

}  // namespace engine
