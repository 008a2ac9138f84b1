#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "draw.h"
#include "platform/anim/anim.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "sprite_data.h"
#include "text_cache.h"

namespace engine {

namespace {

std::uint8_t channel(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

std::uint32_t rgbOf(Color c) {
    return (std::uint32_t{channel(c.r)} << 16) | (std::uint32_t{channel(c.g)} << 8) | channel(c.b);
}

// Sizes of particles in steps of 2^(1/12): close enough to the eye, few pictures.
float bucketSize(float px) {
    if (px < 1) return 0;
    const float k = std::round(12.0f * std::log2(px));
    return std::exp2(k / 12.0f);
}

void logOnce(const std::string& what) {
    static std::unordered_set<std::string> said;
    if (said.insert(what).second) log::warning(what);
}

}  // namespace

Camera* findMainCamera(const World& world) {
    Camera* main = nullptr;
    Camera* first = nullptr;
    world.forEachNode([&](Node& node) {
        if (main) return;
        auto* camera = node.get<Camera>();
        if (!camera || !node.activeInHierarchy()) return;
        if (camera->isMain) main = camera;
        else if (!first) first = camera;
    });
    return main ? main : first;
}

void applyVirtualCameras(World& world) {
    world.forEachNode([](Node& node) {
        if (!node.activeInHierarchy()) return;
        for (const auto& c : node.components())
            if (auto* v = dynamic_cast<VirtualCamera*>(c.get())) v->apply();
    });
}

std::size_t Renderer::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<std::uint64_t>{}(k.id);
    h ^= (static_cast<std::size_t>(k.w) * 0x9E3779B97F4A7C15ull) + (h << 6) + (h >> 2);
    h ^= (static_cast<std::size_t>(k.h) * 0xC2B2AE3D27D4EB4Full) + (h << 6) + (h >> 2);
    h ^= (static_cast<std::size_t>(k.tint) * 0x165667B19E3779F9ull) + (h << 6) + (h >> 2);
    return h;
}

Renderer::Renderer(SDL_Renderer* target) : sdl_(target), text_(std::make_unique<TextCache>()) {
    fontFile = std::filesystem::path(VESTALO_ASSET_DIR) / "fonts" / "Comfortaa-Bold.ttf";
    SDL_RendererInfo info{};
    if (sdl_ && SDL_GetRendererInfo(sdl_, &info) == 0)
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::string(info.name) == "software";
    items_.reserve(256);
}

Renderer::~Renderer() {
clearCache(); }

void Renderer::clearCache() {
    for (auto& [key, entry] : cache_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    cache_.clear();
    lru_.clear();
    lastKey_.clear();
    stats_.cachedBytes = 0;
    stats_.cachedEntries = 0;
    clearTextCache();
}

void Renderer::beginFrame() {
    stats_.draws = 0;
    stats_.rasterised = 0;
    // New pictures per frame beyond which a sprite changing size every frame
    // (a scale tween) is drawn scaled from its last picture instead.
    rasterBudget_ = 12;
}

SDL_Surface* Renderer::rasterise(const Sprite& sprite, int w, int h, std::uint32_t tint) {
    const SpriteData& data = *sprite.data();
    SDL_Surface* made = nullptr;
    if (data.svg) {
        SDL_RWops* rw = SDL_RWFromConstMem(data.svgBytes.data(), static_cast<int>(data.svgBytes.size()));
        SDL_Surface* raw = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!raw) {
            logOnce("sprite: cannot rasterise " + data.source + ": " + SDL_GetError());
            return nullptr;
        }
        made = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
    } else if (data.image) {
        const Image& image = *data.image;
        SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(image.data()), image.width(), image.height(), 32,
            image.width() * 4, SDL_PIXELFORMAT_RGBA32);
        if (view) {
            made = SDL_ConvertSurfaceFormat(view, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(view);
        }
    }
    if (!made) return nullptr;
    if (made->w != w || made->h != h) {
        // The SVG reader keeps the aspect and rounds up; images come at their
        // own size. Bring the picture to the exact size once, here.
        SDL_Surface* exact = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (exact) {
            SDL_SetSurfaceBlendMode(made, SDL_BLENDMODE_NONE);
            const bool nearSize = std::abs(made->w - w) <= 1 && std::abs(made->h - h) <= 1;
            if (nearSize) {
                SDL_FillRect(exact, nullptr, 0);
                SDL_BlitSurface(made, nullptr, exact, nullptr);
            } else {
                SDL_Rect to{0, 0, w, h};
                if (SDL_SoftStretchLinear(made, nullptr, exact, &to) != 0)
                    SDL_BlitScaled(made, nullptr, exact, &to);
            }
            SDL_FreeSurface(made);
            made = exact;
        }
    }
    if (tint != 0xFFFFFF) {
        const std::uint32_t tr = (tint >> 16) & 0xff, tg = (tint >> 8) & 0xff, tb = tint & 0xff;
        SDL_LockSurface(made);
        for (int y = 0; y < made->h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(made->pixels) + y * made->pitch);
            for (int x = 0; x < made->w; ++x) {
                const std::uint32_t p = row[x];
                const std::uint32_t r = ((p >> 16) & 0xff) * tr / 255, g = ((p >> 8) & 0xff) * tg / 255,
                                    b = (p & 0xff) * tb / 255;
                row[x] = (p & 0xff000000u) | (r << 16) | (g << 8) | b;
            }
        }
        SDL_UnlockSurface(made);
    }
    return made;
}

SDL_Texture* Renderer::picture(const Sprite& sprite, int w, int h, std::uint32_t tint, bool mayScale,
                               int& gotW, int& gotH) {
    const std::uint64_t id = sprite.data()->id;
    const Key key{id, w, h, tint};
    const std::uint64_t lastSlot = id * 0x100000001B3ull ^ tint;
    if (auto it = cache_.find(key); it != cache_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second.lru);
        gotW = w;
        gotH = h;
        return it->second.texture;
    }
    if (mayScale && rasterBudget_ <= 0) {
        if (auto last = lastKey_.find(lastSlot); last != lastKey_.end()) {
            if (auto it = cache_.find(last->second); it != cache_.end() && last->second.id == id) {
                lru_.splice(lru_.begin(), lru_, it->second.lru);
                gotW = last->second.w;
                gotH = last->second.h;
                return it->second.texture;
            }
        }
    }
    SDL_Surface* surface = rasterise(sprite, w, h, tint);
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(sdl_, surface);
    SDL_FreeSurface(surface);
    if (!texture) {
        logOnce(std::string("render: cannot make a texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    --rasterBudget_;
    ++stats_.rasterised;
    lru_.push_front(key);
    Entry entry{texture, static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, lru_.begin()};
    cache_.emplace(key, entry);
    lastKey_[lastSlot] = key;
    stats_.cachedBytes += entry.bytes;
    evict();
    stats_.cachedEntries = cache_.size();
    gotW = w;
    gotH = h;
    return texture;
}

void Renderer::evict() {
    // Keep what this frame uses (the front); drop from the back.
    while (stats_.cachedBytes > cacheLimitBytes && lru_.size() > 1) {
        const Key key = lru_.back();
        lru_.pop_back();
        auto it = cache_.find(key);
        if (it == cache_.end()) continue;
        stats_.cachedBytes -= it->second.bytes;
        SDL_DestroyTexture(it->second.texture);
        cache_.erase(it);
    }
}

void Renderer::drawSprite(const Sprite& sprite, float x, float y, float w, float h, Color tint,
                          float angle, float pivotX, float pivotY, bool flipX, bool flipY) {
    if (!sprite.valid() || tint.a <= 0 || w < 0.5f || h < 0.5f) return;
    if (naive) {
        // One picture at the art's own size, scaled and modulated on every draw.
        const Sprite::Box box = sprite.viewBox();
        const int nw = std::max(1, static_cast<int>(std::lround(box.width)));
        const int nh = std::max(1, static_cast<int>(std::lround(box.height)));
        int gw = 0, gh = 0;
        SDL_Texture* t = picture(sprite, nw, nh, 0xFFFFFF, false, gw, gh);
        if (!t) return;
        SDL_SetTextureColorMod(t, channel(tint.r), channel(tint.g), channel(tint.b));
        SDL_SetTextureAlphaMod(t, channel(tint.a));
        const SDL_FRect to{x, y, w, h};
        const SDL_FPoint centre{pivotX * w, pivotY * h};
        const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyExF(sdl_, t, nullptr, &to, angle, &centre, static_cast<SDL_RendererFlip>(flip));
        ++stats_.draws;
        return;
    }
    const int iw = static_cast<int>(std::lround(w)), ih = static_cast<int>(std::lround(h));
    // The software renderer is fast only for plain copies: tint goes into the
    // picture there; an accelerated one modulates for free.
    const std::uint32_t tintKey = software_ ? rgbOf(tint) : 0xFFFFFF;
    int gw = 0, gh = 0;
    SDL_Texture* t = picture(sprite, std::max(1, iw), std::max(1, ih), tintKey, true, gw, gh);
    if (!t) return;
    if (!software_) SDL_SetTextureColorMod(t, channel(tint.r), channel(tint.g), channel(tint.b));
    SDL_SetTextureAlphaMod(t, channel(tint.a));
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    if (angle == 0 && flip == 0) {
        if (gw == iw && gh == ih) {
            const SDL_Rect to{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), iw, ih};
            SDL_RenderCopy(sdl_, t, nullptr, &to);
        } else {
            const SDL_FRect to{x, y, w, h};
            SDL_RenderCopyF(sdl_, t, nullptr, &to);
        }
    } else {
        const SDL_FRect to{std::round(x), std::round(y), static_cast<float>(iw), static_cast<float>(ih)};
        const SDL_FPoint centre{pivotX * static_cast<float>(iw), pivotY * static_cast<float>(ih)};
        SDL_RenderCopyExF(sdl_, t, nullptr, &to, angle, &centre, static_cast<SDL_RendererFlip>(flip));
    }
    ++stats_.draws;
}

void Renderer::fillRect(float x, float y, float w, float h, Color color) {
    if (color.a <= 0) return;
    SDL_SetRenderDrawBlendMode(sdl_, color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(sdl_, channel(color.r), channel(color.g), channel(color.b), channel(color.a));
    const SDL_Rect r{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                     static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
    SDL_RenderFillRect(sdl_, &r);
    ++stats_.draws;
}

void Renderer::collect(const Node& node, int& tree) {
    if (!node.activeSelf()) return;
    const int index = tree++;
    for (const auto& c : node.components()) {
        if (auto* s = dynamic_cast<const SpriteRenderer*>(c.get())) {
            if (s->visible && s->sprite.valid() && s->color.a > 0)
                items_.push_back({sortingLayerIndex(s->sortingLayer), s->sortingOrder, index, s, nullptr});
        } else if (auto* p = dynamic_cast<const Particles*>(c.get())) {
            if (!p->particles().empty())
                items_.push_back({sortingLayerIndex(p->settings.sortingLayer), p->settings.sortingOrder, index,
                                  nullptr, p});
        }
    }
    for (const auto& child : node.children()) collect(*child, tree);
}

void Renderer::drawItem(const Item& item, const Camera& camera, int width, int height) {
    if (item.particles) {
        drawParticles(*item.particles, camera, width, height);
        return;
    }
    const SpriteRenderer& s = *item.sprite;
    const Node& node = s.node();
    const float ppu = static_cast<float>(height) / (2 * camera.orthographicSize);
    const Vec3 scale = node.worldScale();
    const Vec2 size = s.sprite.worldSize();
    const float w = std::abs(size.x * scale.x) * ppu, h = std::abs(size.y * scale.y) * ppu;
    if (w < 0.5f || h < 0.5f) return;
    const Vec3 c = camera.viewCentre();
    const Vec3 p = node.worldPosition();
    const float sx = (p.x - c.x) * ppu + static_cast<float>(width) * 0.5f;
    const float sy = static_cast<float>(height) * 0.5f - (p.y - c.y) * ppu;
    const bool flipX = s.flipX != (scale.x < 0);
    const bool flipY = scale.y < 0;
    const Vec2 pivot = s.sprite.pivot();
    const float px = flipX ? 1 - pivot.x : pivot.x;
    const float py = flipY ? pivot.y : 1 - pivot.y;  // from the top
    // Off the target (with room for any rotation about the pivot)?
    const float reach = std::max(w, h) * 1.5f;
    if (sx + reach < 0 || sx - reach > static_cast<float>(width) || sy + reach < 0 ||
        sy - reach > static_cast<float>(height))
        return;
    drawSprite(s.sprite, sx - px * w, sy - py * h, w, h, s.color, -node.worldRotationZ(), px, py, flipX, flipY);
}

void Renderer::drawParticles(const Particles& emitter, const Camera& camera, int width, int height) {
    const float ppu = static_cast<float>(height) / (2 * camera.orthographicSize);
    const Vec3 c = camera.viewCentre();
    const Vec2 art = emitter.sprite.valid() ? emitter.sprite.worldSize() : Vec2{1, 1};
    const float aspect = art.y > 0 ? art.x / art.y : 1;
    const Color base = emitter.settings.color;
    for (const auto& particle : emitter.particles()) {
        const float alpha = emitter.alphaOf(particle) * base.a;
        if (alpha <= 0) continue;
        const float h = bucketSize(emitter.sizeOf(particle) * ppu);
        if (h <= 0) continue;
        const float w = naive ? h * aspect : std::max(1.0f, std::round(h * aspect));
        const float sx = (particle.position.x - c.x) * ppu + static_cast<float>(width) * 0.5f;
        const float sy = static_cast<float>(height) * 0.5f - (particle.position.y - c.y) * ppu;
        if (sx + w < 0 || sx - w > static_cast<float>(width) || sy + h < 0 || sy - h > static_cast<float>(height))
            continue;
        const Color tint{base.r, base.g, base.b, alpha};
        if (emitter.sprite.valid())
            drawSprite(emitter.sprite, sx - w * 0.5f, sy - h * 0.5f, w, std::round(h), tint, -particle.rotation);
        else
            fillRect(sx - w * 0.5f, sy - h * 0.5f, w, h, tint);
    }
}

void Renderer::drawView(const World& world, const Camera& camera, int width, int height, bool clear) {
    beginFrame();
    if (clear) {
        const Color bg = camera.background;
        SDL_SetRenderDrawColor(sdl_, channel(bg.r), channel(bg.g), channel(bg.b), 255);
        SDL_RenderClear(sdl_);
    }
    if (camera.orthographicSize > 0) {
        items_.clear();
        int tree = 0;
        for (const auto& root : world.roots()) collect(*root, tree);
        std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            if (a.layer != b.layer) return a.layer < b.layer;
            if (a.order != b.order) return a.order < b.order;
            return a.tree < b.tree;
        });
        for (const Item& item : items_) drawItem(item, camera, width, height);
    }
    drawCanvases(world, &camera, false, width, height);
}

void Renderer::drawFrame(const World& world, int width, int height) {
    if (Camera* camera = findMainCamera(world)) {
        drawView(world, *camera, width, height, true);
        drawCanvases(world, nullptr, true, width, height);
        return;
    }
    beginFrame();
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    drawCanvases(world, nullptr, true, width, height);
}

void Renderer::drawCanvases(const World& world, const Camera* camera, bool screen, int width, int height) {
    // screen: the overlays (no renderCamera); else the canvases `camera` renders.
    canvases_.clear();
    world.forEachNode([&](Node& node) {
        if (!node.activeInHierarchy()) return;
        if (auto* canvas = node.get<ui::Canvas>()) {
            const bool wanted = screen ? canvas->renderCamera == nullptr : canvas->renderCamera == camera;
            if (wanted) canvases_.push_back(canvas);
        }
    });
    std::stable_sort(canvases_.begin(), canvases_.end(),
                     [](const ui::Canvas* a, const ui::Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (const ui::Canvas* canvas : canvases_) {
        // Widgets in tree order; a nested canvas draws on its own turn.
        struct Walk {
            Renderer& r;
            const ui::Canvas* canvas;
            int w, h;
            void visit(const Node& node) {
                if (!node.activeSelf()) return;
                if (node.get<ui::Canvas>() && node.get<ui::Canvas>() != canvas) return;
                for (const auto& c : node.components())
                    if (auto* widget = dynamic_cast<const ui::Widget*>(c.get())) r.drawWidget(*widget, w, h);
                for (const auto& child : node.children()) visit(*child);
            }
        } walk{*this, canvas, width, height};
        walk.visit(canvas->node());
    }
}

void Renderer::drawWidget(const ui::Widget& widget, int width, int height) {
    if (!widget.shown()) return;
    const ui::Widget::Rect rect = widget.drawnRect(width, height);
    const float top = static_cast<float>(height) - (rect.y + rect.height);
    if (auto* image = dynamic_cast<const ui::Image*>(&widget)) {
        if (!image->sprite.valid()) {
            fillRect(rect.x, top, rect.width, rect.height, image->color);
            return;
        }
        float x = rect.x, y = top, w = rect.width, h = rect.height;
        if (image->preserveAspect) {
            const Vec2 art = image->sprite.worldSize();
            if (art.x > 0 && art.y > 0) {
                const float s = std::min(w / art.x, h / art.y);
                x += (w - art.x * s) * 0.5f;
                y += (h - art.y * s) * 0.5f;
                w = art.x * s;
                h = art.y * s;
            }
        }
        drawSprite(image->sprite, x, y, w, h, image->color);
    } else if (auto* slider = dynamic_cast<const ui::Slider*>(&widget)) {
        drawSprite(slider->background, rect.x, top, rect.width, rect.height, Color::white());
        const float part = std::clamp(slider->normalized(), 0.0f, 1.0f);
        if (slider->fill.valid() && part > 0) {
            // The fill at the full track size, cut at the value: a plain copy.
            const int iw = std::max(1, static_cast<int>(std::lround(rect.width)));
            const int ih = std::max(1, static_cast<int>(std::lround(rect.height)));
            int gw = 0, gh = 0;
            SDL_Texture* t = picture(slider->fill, iw, ih, 0xFFFFFF, true, gw, gh);
            if (t) {
                SDL_SetTextureAlphaMod(t, 255);
                if (!software_) SDL_SetTextureColorMod(t, 255, 255, 255);
                const int cut = static_cast<int>(std::lround(static_cast<float>(gw) * part));
                const SDL_Rect from{0, 0, cut, gh};
                const SDL_Rect to{static_cast<int>(std::lround(rect.x)), static_cast<int>(std::lround(top)),
                                  static_cast<int>(std::lround(static_cast<float>(iw) * part)), ih};
                SDL_RenderCopy(sdl_, t, &from, &to);
                ++stats_.draws;
            }
        }
    } else if (auto* text = dynamic_cast<const ui::Text*>(&widget)) {
        // A label scaled to nothing (a notice waiting to pop) draws nothing,
        // rather than a speck at the smallest font size.
        if (text->text.empty() || text->color.a <= 0 || rect.height <= 0 || rect.width <= 0) return;
        // Reference pixels to screen pixels here, node scales included (a label can pop).
        const ui::Canvas* canvas = widget.canvas();
        const float scale = widget.size.y > 0 ? rect.height / widget.size.y
                            : canvas         ? canvas->scaleFor(width, height)
                                             : 1.0f;
        const float px = text->fontSize * scale;
        int tw = 0, th = 0;
        SDL_Texture* t = textTexture(text->text, px, text->color, text->outline, text->outline.a > 0, tw, th);
        if (!t) return;
        const Vec2 size{static_cast<float>(tw), static_cast<float>(th)};
        float x = rect.x;
        if (text->align == ui::Text::Align::centre) x = rect.x + (rect.width - size.x) * 0.5f;
        else if (text->align == ui::Text::Align::right) x = rect.x + rect.width - size.x;
        const float y = top + (rect.height - size.y) * 0.5f;
        SDL_SetTextureAlphaMod(t, channel(text->color.a));
        const SDL_Rect to{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), tw, th};
        SDL_RenderCopy(sdl_, t, nullptr, &to);
        ++stats_.draws;
    }
}

}  // namespace engine
