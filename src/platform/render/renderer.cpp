#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cmath>

#include "draw.h"
#include "picture_worker.h"
#include "platform/anim/anim.h"
#include "platform/core/asset_folder.h"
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

Renderer::Renderer(SDL_Renderer* target) : sdl_(target), text_(std::make_unique<TextCache>()) {
#ifdef __GLIBC__
    // Pictures are large and short-lived: always map them on their own so a
    // freed one goes back to the system (the allocator's moving threshold
    // would otherwise keep them in its heaps and the process only grows).
    static const bool mapped = mallopt(M_MMAP_THRESHOLD, 256 * 1024) == 1;
    (void)mapped;
#endif
    fontFile = defaultFontFile();
    SDL_RendererInfo info{};
    if (sdl_ && SDL_GetRendererInfo(sdl_, &info) == 0) {
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::string(info.name) == "software";
        maxTextureW_ = info.max_texture_width;
        maxTextureH_ = info.max_texture_height;
    }
    items_.reserve(256);
}

Renderer::~Renderer() {
clearCache(); }

void Renderer::drawSprite(const Sprite& sprite, float x, float y, float w, float h, Color tint,
                          float angle, float pivotX, float pivotY, bool flipX, bool flipY) {
    if (!sprite.valid() || tint.a <= 0 || w < 0.5f || h < 0.5f) return;
    const SpriteData& data = *sprite.data();
    if (data.plain && !naive) {
        if (!warming_) drawPlain(data, x, y, w, h, tint, angle, pivotX, pivotY);
        return;
    }
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    if (naive) {
        if (warming_) return;
        // One picture at the art's own size, scaled and modulated on every draw.
        const Sprite::Box box = sprite.viewBox();
        const int nw = std::max(1, static_cast<int>(std::lround(box.width)));
        const int nh = std::max(1, static_cast<int>(std::lround(box.height)));
        Got got;
        if (!picture({&sprite, nw, nh, 0xFFFFFF, {0, 0, nw, nh}, false, true}, got)) return;
        SDL_SetTextureColorMod(got.texture, channel(tint.r), channel(tint.g), channel(tint.b));
        SDL_SetTextureAlphaMod(got.texture, channel(tint.a));
        const SDL_FRect to{x, y, w, h};
        const SDL_FPoint centre{pivotX * w, pivotY * h};
        SDL_RenderCopyExF(sdl_, got.texture, nullptr, &to, angle, &centre, static_cast<SDL_RendererFlip>(flip));
        ++stats_.draws;
        return;
    }
    const int iw = std::max(1, static_cast<int>(std::lround(w))), ih = std::max(1, static_cast<int>(std::lround(h)));
    const int left = static_cast<int>(std::lround(x)), top = static_cast<int>(std::lround(y));
    // Turned art needs the whole picture; otherwise only the part on the target.
    const bool turned = angle != 0;
    PixelRect need{0, 0, iw, ih};
    if (!turned && targetW_ > 0 && targetH_ > 0) {
        const PixelRect seen = intersect({left, top, iw, ih}, {0, 0, targetW_, targetH_});
        if (seen.empty()) return;
        need = {seen.x - left, seen.y - top, seen.w, seen.h};
        if (flipX) need.x = iw - need.x - need.w;
        if (flipY) need.y = ih - need.y - need.h;
    }
    // The software renderer is fast only for plain copies: tint goes into the
    // picture there; an accelerated one modulates for free.
    const std::uint32_t tintKey = software_ ? rgbOf(tint) : 0xFFFFFF;
    Got got;
    if (!picture({&sprite, iw, ih, tintKey, need, true, turned}, got)) return;
    SDL_Texture* t = got.texture;
    if (!software_) SDL_SetTextureColorMod(t, channel(tint.r), channel(tint.g), channel(tint.b));
    SDL_SetTextureAlphaMod(t, channel(tint.a));
    const bool exact = got.key.w == iw && got.key.h == ih && got.rw == got.clip.w && got.rh == got.clip.h;
    if (turned) {
        const SDL_FRect to{std::round(x), std::round(y), static_cast<float>(iw), static_cast<float>(ih)};
        const SDL_FPoint centre{pivotX * static_cast<float>(iw), pivotY * static_cast<float>(ih)};
        if (exact) SDL_RenderCopyExF(sdl_, t, nullptr, &to, angle, &centre, static_cast<SDL_RendererFlip>(flip));
        else {
            const SDL_FRect scaled{x, y, w, h};
            const SDL_FPoint c{pivotX * w, pivotY * h};
            SDL_RenderCopyExF(sdl_, t, nullptr, &scaled, angle, &c, static_cast<SDL_RendererFlip>(flip));
        }
    } else if (exact) {
        // The part kept, where it sits in the whole picture (mirrored when flipped).
        const int cx = flipX ? iw - got.clip.x - got.clip.w : got.clip.x;
        const int cy = flipY ? ih - got.clip.y - got.clip.h : got.clip.y;
        const SDL_Rect to{left + cx, top + cy, got.clip.w, got.clip.h};
        if (flip) SDL_RenderCopyEx(sdl_, t, nullptr, &to, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        else SDL_RenderCopy(sdl_, t, nullptr, &to);
    } else {
        // A near size (or a cut at the texture limit), scaled onto the drawn rectangle.
        const float sx = w / static_cast<float>(got.key.w), sy = h / static_cast<float>(got.key.h);
        const int cx = flipX ? got.key.w - got.clip.x - got.clip.w : got.clip.x;
        const int cy = flipY ? got.key.h - got.clip.y - got.clip.h : got.clip.y;
        const SDL_FRect to{x + static_cast<float>(cx) * sx, y + static_cast<float>(cy) * sy,
                           static_cast<float>(got.clip.w) * sx, static_cast<float>(got.clip.h) * sy};
        if (flip) SDL_RenderCopyExF(sdl_, t, nullptr, &to, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        else SDL_RenderCopyF(sdl_, t, nullptr, &to);
    }
    ++stats_.draws;
}

void Renderer::drawPlain(const SpriteData& data, float x, float y, float w, float h, Color tint, float angle,
                         float pivotX, float pivotY) {
    const Color c{data.plainColour.r * tint.r, data.plainColour.g * tint.g, data.plainColour.b * tint.b,
                  data.plainColour.a * tint.a};
    if (c.a <= 0) return;
    ++stats_.fills;
    if (angle == 0) {
        fillRect(x, y, w, h, c);
        return;
    }
    // Turned: two triangles about the pivot.
    const float px = std::round(x) + pivotX * std::round(w), py = std::round(y) + pivotY * std::round(h);
    const float rad = angle * 3.14159265f / 180.0f, cs = std::cos(rad), sn = std::sin(rad);
    const SDL_Color colour{channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
    SDL_Vertex v[4];
    const float cornersX[4] = {0, 1, 1, 0}, cornersY[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
        const float dx = std::round(x) + cornersX[k] * std::round(w) - px;
        const float dy = std::round(y) + cornersY[k] * std::round(h) - py;
        v[k].position = {px + dx * cs - dy * sn, py + dx * sn + dy * cs};
        v[k].color = colour;
        v[k].tex_coord = {0, 0};
    }
    const int order[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(sdl_, nullptr, v, 4, order, 6);
    ++stats_.draws;
}

void Renderer::fillRect(float x, float y, float w, float h, Color color) {
    if (color.a <= 0 || warming_) return;
    SDL_SetRenderDrawBlendMode(sdl_, color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(sdl_, channel(color.r), channel(color.g), channel(color.b), channel(color.a));
    const SDL_Rect r{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                     static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
    SDL_RenderFillRect(sdl_, &r);
    ++stats_.draws;
}

void Renderer::collect(const Node& node, int& tree, bool evenInactive) {
    if (!evenInactive && !node.activeSelf()) return;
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
    targetW_ = width;
    targetH_ = height;
    drawWorld(world, camera, width, height, clear);
    drawCanvases(world, &camera, false, width, height);
}

void Renderer::drawWorld(const World& world, const Camera& camera, int width, int height, bool clear) {
    if (clear && !warming_) {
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
}

void Renderer::drawFrame(const World& world, int width, int height) {
    ++frame_;
    stats_.frameBytes = 0;
    screenBudget_ = budgetFor(width, height);
    targetW_ = width;
    targetH_ = height;
    evict();  // what the last frame left over the budget
    beginFrame();
    Camera* camera = findMainCamera(world);
    if (prepareInParallel && !naive) prepare(world, camera, width, height);
    rasterBudget_ = kRasterBudget;
    if (camera) {
        drawWorld(world, *camera, width, height, true);
        drawCanvases(world, camera, false, width, height);
        drawCanvases(world, nullptr, true, width, height);
        return;
    }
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
    // Warming looks at widgets not shown yet (their stage is still off).
    if (warming_ ? (widget.node().destroyed() || !widget.canvas()) : !widget.shown()) return;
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
            Got got;
            if (picture({&slider->fill, iw, ih, 0xFFFFFF, {0, 0, iw, ih}, true, true}, got)) {
                SDL_Texture* t = got.texture;
                SDL_SetTextureAlphaMod(t, 255);
                if (!software_) SDL_SetTextureColorMod(t, 255, 255, 255);
                const int cut = static_cast<int>(std::lround(static_cast<float>(got.rw) * part));
                const SDL_Rect from{0, 0, cut, got.rh};
                const SDL_Rect to{static_cast<int>(std::lround(rect.x)), static_cast<int>(std::lround(top)),
                                  static_cast<int>(std::lround(static_cast<float>(iw) * part)), ih};
                SDL_RenderCopy(sdl_, t, &from, &to);
                ++stats_.draws;
            }
        }
    } else if (auto* text = dynamic_cast<const ui::Text*>(&widget)) {
        // A label scaled to nothing (a notice waiting to pop) draws nothing,
        // rather than a speck at the smallest font size.
        if (text->text.empty() || text->color.a <= 0 || rect.height <= 0 || rect.width <= 0 || warming_) return;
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
