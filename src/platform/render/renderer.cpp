/*
 * Turns a world and a camera into SDL draw commands, one view or one frame at a time. A frame
 * gathers the visible sprites and drawables, sorts them, places them in target pixels, drops what
 * an opaque picture above hides, then draws the rest, followed by the camera's canvases and the
 * overlays. Each draw ends in submit(), which drops it while pictures are being warmed, adds it to
 * the retained frame while one is recorded, or issues it at once. The target size, the warming
 * flag, the statistics and the scratch lists are members shared by these steps, so the size must
 * be set before anything is placed or drawn. Textures freed during a recording wait until it ends.
 */
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cmath>

#include "async_pictures.h"
#include "draw.h"
#include "frame_record.h"
#include "picture_worker.h"
#include "platform/core/asset_folder.h"
#include "platform/core/log.h"
#include "platform/core/worker_pool.h"
#include "platform/core/world.h"
#include "sprite_data.h"
#include "text_cache.h"

namespace engine {

namespace {

// Rounds to the nearest step rather than cutting off: 0.5 gives 127.5 and so 128. Values outside 0
// to 1 are clamped first, so a bright tint cannot wrap around in the byte.
std::uint8_t channel(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Alpha is left out on purpose: it is applied at the copy, so a sprite fading out keeps the same
// key and the same picture. White gives 0xFFFFFF, the key of an untinted picture.
std::uint32_t rgbOf(Color c) {
    return (std::uint32_t{channel(c.r)} << 16) | (std::uint32_t{channel(c.g)} << 8) | channel(c.b);
}

// Sizes of particles in steps of 2^(1/12): close enough to the eye, few pictures.
float bucketSize(float px) {
    // Below one pixel the result is 0, which drawPieces() takes as nothing to draw; it also keeps
    // the logarithm from going negative.
    if (px < 1) return 0;
    // For 100 pixels, 12 * log2(100) is about 79.7, rounded to 80, and 2^(80/12) gives about
    // 101.6. Neighbouring sizes land on the same step and so share one picture.
    const float k = std::round(12.0f * std::log2(px));
    return std::exp2(k / 12.0f);
}

DrawCommand copyOf(SDL_Texture* texture, Color modulate, SDL_BlendMode blend, SDL_FRect rect) {
    return copyCommand(texture, {channel(modulate.r), channel(modulate.g), channel(modulate.b), channel(modulate.a)},
                       blend, rect);
}

// The angle is in degrees, clockwise on the screen, and the centre is counted from the rectangle's
// own top left corner, not from the target's. A flip without a turn comes through here too, with
// angle 0.
void turn(DrawCommand& c, float angle, SDL_FPoint centre, int flip) {
    c.turnable = true;
    c.angle = angle;
    c.centre = centre;
    c.flip = static_cast<SDL_RendererFlip>(flip);
}

// Alpha is forced to 255 whatever the colour holds, so a cleared target starts out opaque.
DrawCommand clearTo(Color colour) {
    DrawCommand c;
    c.op = DrawCommand::Op::clear;
    c.color = {channel(colour.r), channel(colour.g), channel(colour.b), 255};
    return c;
}

}  // namespace

// The first active camera marked main wins; failing that, the first active one in tree order. Null
// when no camera is active, which callers must handle as drawFrame() does.
Camera* findMainCamera(const World& world) {
    Camera* main = nullptr;
    Camera* first = nullptr;
    world.forEachNode([&](Node& node) {
        // The walk goes on over the remaining nodes after a match, so this keeps a second main
        // camera from replacing the first.
        if (main) return;
        auto* camera = node.get<Camera>();
        if (!camera || !node.activeInHierarchy()) return;
        if (camera->isMain) main = camera;
        else if (!first) first = camera;
    });
    return main ? main : first;
}

// Run this before drawFrame(), which takes the world as const and does not apply virtual cameras
// itself.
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
    // The pool of worker threads is made with the first renderer, once for
    // the process, so the first frame already has it and no later one starts a thread.
    if (WorkerPool::available()) (void)WorkerPool::shared();
    fontFile = defaultFontFile();
    SDL_RendererInfo info{};
    if (sdl_ && SDL_GetRendererInfo(sdl_, &info) == 0) {
        // Decides more than speed: with the software renderer the tint becomes part of the picture
        // and of its cache key, elsewhere it is applied at the copy.
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::string(info.name) == "software";
        stretchImagesWhereDrawn = !software_;
        maxTextureW_ = info.max_texture_width;
        maxTextureH_ = info.max_texture_height;
    }
    items_.reserve(256);
    async_ = browserPictures(sdl_);
    if (async_) log::info("render: SVG pictures made by the browser, away from the frames");
}

Renderer::~Renderer() {
    if (retained_ && retained_->check) {
        const RetainedFrame::Stats& k = retained_->stats();
        log::info("render: ", k.checked, " kept frames checked against the same frames drawn whole, ", k.mismatched,
                  " differed", k.mismatched ? " (at most " + std::to_string(k.worstPixels) + " pixels)" : std::string());
    }
    releaseTargets();
    clearCache();
}

// The rectangle is given by its top left corner in target pixels, and the pivot as fractions of it
// from that corner. Cases are tried in order: a plain colour, a photo's own target, the naive
// picture, then a cached picture made at the drawn size. While warming, the last case still asks
// for its picture, and submit() drops the draw.
void Renderer::drawSprite(const Sprite& sprite, float x, float y, float w, float h, Color tint,
                          float angle, float pivotX, float pivotY, bool flipX, bool flipY) {
    // Under half a pixel a side would round to 0, but the sizes below are raised to at least 1, so
    // without this test a vanishing sprite would stay as a dot.
    if (!sprite.valid() || tint.a <= 0 || w < 0.5f || h < 0.5f) return;
    const SpriteData& data = *sprite.data();
    if (data.plain && !naive) {
        if (!warming_) drawPlain(data, x, y, w, h, tint, angle, pivotX, pivotY);
        return;
    }
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    // An SDL texture can be drawn only by the renderer that made it, so the owner is compared
    // before the target is used.
    if (data.target && data.target->texture && data.target->owner == sdl_) {
        // The photo's own target, scaled as it is drawn: never converted first.
        if (warming_) return;
        DrawCommand c = copyOf(data.target->texture, tint, tint.a < 1 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE,
                               {x, y, w, h});
        turn(c, angle, {pivotX * w, pivotY * h}, flip);
        c.changing = true;  // drawn into again by the next photo
        submit(c);
        return;
    }
    if (naive) {
        if (warming_) return;
        // One picture at the art's own size, scaled and modulated on every draw.
        const Sprite::Box box = sprite.viewBox();
        const int nw = std::max(1, static_cast<int>(std::lround(box.width)));
        const int nh = std::max(1, static_cast<int>(std::lround(box.height)));
        Got got;
        if (!picture({&sprite, nw, nh, 0xFFFFFF, {0, 0, nw, nh}, false, true}, got)) return;
        DrawCommand c = copyOf(got.texture, tint, SDL_BLENDMODE_BLEND, {x, y, w, h});
        turn(c, angle, {pivotX * w, pivotY * h}, flip);
        submit(c);
        return;
    }
    const int iw = std::max(1, static_cast<int>(std::lround(w))), ih = std::max(1, static_cast<int>(std::lround(h)));
    const int left = static_cast<int>(std::lround(x)), top = static_cast<int>(std::lround(y));
    // Turned art needs the whole picture; otherwise only the part on the target.
    const bool turned = angle != 0;
    // The part wanted, in the picture's own pixels. A 100 pixel wide sprite at x = -30 shows its
    // last 70, so need.x is 30 and need.w is 70.
    PixelRect need{0, 0, iw, ih};
    if (!turned && targetW_ > 0 && targetH_ > 0) {
        const PixelRect seen = intersect({left, top, iw, ih}, {0, 0, targetW_, targetH_});
        // Leaves before picture() is asked, so a sprite off the target costs no picture.
        if (seen.empty()) return;
        need = {seen.x - left, seen.y - top, seen.w, seen.h};
        // A mirrored copy shows the other end of the art: in the same example need.x becomes 100 -
        // 30 - 70 = 0, the left 70 pixels of the unflipped picture.
        if (flipX) need.x = iw - need.x - need.w;
        if (flipY) need.y = ih - need.y - need.h;
    }
    // The software renderer is fast only for plain copies: tint goes into the
    // picture there; an accelerated one modulates for free.
    const std::uint32_t tintKey = software_ ? rgbOf(tint) : 0xFFFFFF;
    Got got;
    // Asks for the picture at the rounded size. When none can be had the sprite is left out of
    // this draw.
    if (!picture({&sprite, iw, ih, tintKey, need, true, turned}, got)) return;
    // A picture with no see-through pixel, drawn square and solid, is copied
    // over what is below rather than blended with it: the same pixels, less work.
    const bool solid = got.opaque && tint.a >= 1 && !turned;
    (solid ? stats_.copiedPixels : stats_.blendedPixels) += static_cast<double>(need.w) * need.h;
    // The software renderer has the tint in the picture already.
    const Color modulate = software_ ? Color{1, 1, 1, tint.a} : tint;
    const SDL_BlendMode blend = solid ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    // True when the picture has the size asked for and its raster was not made smaller than the
    // part it holds. It can then be copied pixel for pixel; otherwise it has to be scaled.
    const bool exact = got.key.w == iw && got.key.h == ih && got.rw == got.clip.w && got.rh == got.clip.h;
    DrawCommand c;
    if (turned) {
        // An exact picture is put on whole pixels at its whole size, so it is not resampled before
        // the turn. The pivot below is then taken from this rectangle, not from the unrounded w
        // and h.
        const SDL_FRect to = exact ? SDL_FRect{std::round(x), std::round(y), static_cast<float>(iw), static_cast<float>(ih)}
                                   : SDL_FRect{x, y, w, h};
        c = copyOf(got.texture, modulate, blend, to);
        turn(c, angle, {pivotX * to.w, pivotY * to.h}, flip);
    } else if (exact) {
        // The part kept, where it sits in the whole picture (mirrored when flipped).
        const int cx = flipX ? iw - got.clip.x - got.clip.w : got.clip.x;
        const int cy = flipY ? ih - got.clip.y - got.clip.h : got.clip.y;
        // Size and position are both whole numbers, so nothing is scaled. With the flipped sprite
        // at left = -30 and a clip of 0 to 70, cx is 100 - 0 - 70 = 30 and the copy starts at 0 on
        // the target.
        c = copyOf(got.texture, modulate, blend,
                   {static_cast<float>(left + cx), static_cast<float>(top + cy), static_cast<float>(got.clip.w),
                    static_cast<float>(got.clip.h)});
    } else {
        // A near size (or a cut at the texture limit), scaled onto the drawn rectangle.
        const float sx = w / static_cast<float>(got.key.w), sy = h / static_cast<float>(got.key.h);
        const int cx = flipX ? got.key.w - got.clip.x - got.clip.w : got.clip.x;
        const int cy = flipY ? got.key.h - got.clip.y - got.clip.h : got.clip.y;
        // The clip is counted in the picture's pixels and has to be stretched along with it: a
        // picture 96 wide drawn 100 wide puts a clip starting at 48 at x + 50.
        c = copyOf(got.texture, modulate, blend,
                   {x + static_cast<float>(cx) * sx, y + static_cast<float>(cy) * sy,
                    static_cast<float>(got.clip.w) * sx, static_cast<float>(got.clip.h) * sy});
    }
    // Mirrored in place: SDL's turning copy about the rectangle's middle.
    if (!turned && flip) turn(c, 0, {c.rect.w / 2, c.rect.h / 2}, flip);
    submit(c);
}

// The one way out for draws in this code, so they reach the screen in the order they are
// submitted. Dropped ones are not counted in the statistics.
void Renderer::submit(const DrawCommand& command) {
    if (warming_) return;
    ++stats_.draws;
    if (retained_ && retained_->recording()) retained_->add(command);
    else issue(sdl_, command, {});
}

void Renderer::beginRecording(int width, int height) {
    // Only the screen's own frames: a screenshot drawn into a target is drawn as it goes.
    if (!retainFrames || SDL_GetRenderTarget(sdl_) != nullptr) return;
    if (!retained_) {
        // Made on the first frame that needs it. The check setting is read just here, so changing
        // it later has no effect on a retained frame that already exists.
        retained_ = std::make_unique<RetainedFrame>(sdl_);
        retained_->check = checkRetainedFrames;
    }
    retained_->begin(width, height);
}

// Closes what beginRecording() opened and does nothing when no recording was started, so
// drawFrame() can call it on both of its ways out.
void Renderer::endRecording() {
    if (!retained_ || !retained_->recording()) return;
    retained_->end();
    if (frame_ % 300 == 0) {
        const RetainedFrame::Stats& k = retained_->stats();
        log::debug("render: frames kept in a target: ", k.frames, ", drawn straight ", k.direct, ", unchanged ",
                   k.unchanged, "; the last drew ", std::lround(100 * k.drawnShare), "% again in ", k.rects,
                   " rectangles");
    }
    // Only after end(): until then the recorded commands still hold pointers to these textures.
    for (SDL_Texture* t : doomed_) SDL_DestroyTexture(t);
    doomed_.clear();
}

void Renderer::destroyTexture(SDL_Texture* texture) {
    if (!texture) return;
    // Told before the texture goes, since the pointer means nothing once SDL has freed it and the
    // address may be used again for a new texture.
    if (retained_) retained_->forget(texture);
    if (retained_ && retained_->recording()) doomed_.push_back(texture);  // still on this frame's list
    else SDL_DestroyTexture(texture);
}

// No picture is made: the colour is the art's multiplied by the tint, so an art alpha of 0.5 under
// a tint alpha of 0.5 is drawn at 0.25. Flips are not passed in, as they change nothing in a
// single colour.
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
    DrawCommand quad;
    quad.op = DrawCommand::Op::quad;
    quad.color = {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
    // Judged by the rounded byte: an alpha of 0.999 becomes 255 and is drawn without blending.
    quad.blend = quad.color.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    // The corners go round the rectangle from the top left, clockwise, as fractions of its size.
    const float cornersX[4] = {0, 1, 1, 0}, cornersY[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
        const float dx = std::round(x) + cornersX[k] * std::round(w) - px;
        const float dy = std::round(y) + cornersY[k] * std::round(h) - py;
        // With y growing downwards a positive angle turns clockwise: at 90 degrees a corner 10
        // pixels right of the pivot moves to 10 pixels below it.
        quad.corners[k] = {px + dx * cs - dy * sn, py + dx * sn + dy * cs};
    }
    submit(quad);
}

void Renderer::fillRect(float x, float y, float w, float h, Color color) {
    if (color.a <= 0 || warming_) return;
    // opaqueCover() repeats this rounding to know which pixels a plain sprite fills. Change both
    // together, or a sprite may be hidden although part of it would show.
    const SDL_Rect r{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                     static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
    DrawCommand fill;
    fill.op = DrawCommand::Op::fill;
    fill.blend = color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    fill.color = {channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
    fill.rect = {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w), static_cast<float>(r.h)};
    submit(fill);
    // The statistics count just the part on the target, while the command keeps the full
    // rectangle. With no target size set the whole rectangle is counted.
    const PixelRect seen = targetW_ > 0 ? intersect({r.x, r.y, r.w, r.h}, {0, 0, targetW_, targetH_}) : PixelRect{r.x, r.y, r.w, r.h};
    (color.a >= 1 ? stats_.copiedPixels : stats_.blendedPixels) += static_cast<double>(seen.w) * std::max(0, seen.h);
}

// An inactive node takes its whole subtree with it. The exception evenInactive holds for the
// starting node alone, as it is not passed on to the children.
void Renderer::collect(const Node& node, int& tree, bool evenInactive) {
    if (!evenInactive && !node.activeSelf()) return;
    // Numbers the nodes parent first. The counter is the caller's and runs on through all the
    // roots, so it can settle ties between items of equal layer and order.
    const int index = tree++;
    for (const auto& c : node.components()) {
        if (auto* s = dynamic_cast<const SpriteRenderer*>(c.get())) {
            if (s->visible && s->sprite.valid() && s->color.a > 0)
                items_.push_back({sortingLayerIndex(s->sortingLayer), s->sortingOrder, index, s, nullptr});
        } else if (auto* d = dynamic_cast<const WorldDrawable*>(c.get())) {
            if (!d->drawsNothing()) items_.push_back({d->drawLayer(), d->drawOrder(), index, nullptr, d});
        }
    }
    for (const auto& child : node.children()) collect(*child, tree);
}

// From world units to target pixels; false when the sprite is too small or off the target. The
// camera's orthographicSize must be above 0, since it divides here. The result points to the
// component's sprite, so it is good only while that component lives.
bool Renderer::place(const SpriteRenderer& s, const Camera& camera, int width, int height, Placed& placed) const {
    const Node& node = s.node();
    // The orthographic size is half the view's height: 1080 pixels at size 5 give 108 pixels per
    // unit. On a 1920 x 1080 target a node one unit right of and above the view's centre lands at
    // (1068, 432).
    const float ppu = static_cast<float>(height) / (2 * camera.orthographicSize);
    const Vec3 scale = node.worldScale();
    const Vec2 size = s.sprite.worldSize();
    const float w = std::abs(size.x * scale.x) * ppu, h = std::abs(size.y * scale.y) * ppu;
    if (w < 0.5f || h < 0.5f) return false;
    const Vec3 c = camera.viewCentre();
    const Vec3 p = node.worldPosition();
    const float sx = (p.x - c.x) * ppu + static_cast<float>(width) * 0.5f;
    const float sy = static_cast<float>(height) * 0.5f - (p.y - c.y) * ppu;
    // A negative scale mirrors as well, so the two cancel out when both are set. The size above is
    // taken without its sign for this reason.
    const bool flipX = s.flipX != (scale.x < 0);
    const bool flipY = scale.y < 0;
    const Vec2 pivot = s.sprite.pivot();
    // The pivot moves with the mirrored art: 0.2 from the left becomes 0.8.
    const float px = flipX ? 1 - pivot.x : pivot.x;
    const float py = flipY ? pivot.y : 1 - pivot.y;  // from the top
    // Off the target (with room for any rotation about the pivot)?
    const float reach = std::max(w, h) * 1.5f;
    // No corner is farther from a pivot inside the rectangle than its diagonal, at most about 1.42
    // times the longer side, so a reach of 1.5 times cannot drop a turned sprite that would show.
    if (sx + reach < 0 || sx - reach > static_cast<float>(width) || sy + reach < 0 ||
        sy - reach > static_cast<float>(height))
        return false;
    // The pivot's place less its share of the size gives the top left corner. The rotation changes
    // sign because y points up in the world and down on the target.
    placed = {&s.sprite, sx - px * w, sy - py * h, w, h, s.color, -node.worldRotationZ(), px, py, flipX, flipY, false};
    return true;
}

// Draws one item by itself, without asking whether something above hides it.
void Renderer::drawItem(const Item& item, const Camera& camera, int width, int height) {
    if (item.pieces) {
        drawPieces(*item.pieces, camera, width, height);
        return;
    }
    Placed p;
    if (!place(*item.sprite, camera, width, height, p)) return;
    drawSprite(*p.sprite, p.x, p.y, p.w, p.h, p.tint, p.angle, p.pivotX, p.pivotY, p.flipX, p.flipY);
}

// Finds the pixels this sprite is sure to fill solidly. In any doubt it answers false, which costs
// a needless draw; a cover claimed too large would leave a hole in the picture.
bool Renderer::opaqueCover(const Placed& p, PixelRect& cover) const {
    if (p.angle != 0 || p.tint.a < 1 || !p.sprite->valid()) return false;
    const SpriteData& data = *p.sprite->data();
    const int iw = std::max(1, static_cast<int>(std::lround(p.w))), ih = std::max(1, static_cast<int>(std::lround(p.h)));
    const int left = static_cast<int>(std::lround(p.x)), top = static_cast<int>(std::lround(p.y));
    if (data.plain) {
        // Filled as fillRect() rounds it.
        if (data.plainColour.a < 1) return false;
        cover = {left, top, static_cast<int>(std::lround(p.w)), static_cast<int>(std::lround(p.h))};
        return !cover.empty();
    }
    // The picture this draw will use, made at its exact size and covering
    // what is seen of it (what drawSprite() would ask for).
    const PixelRect seen = intersect({left, top, iw, ih}, {0, 0, targetW_, targetH_});
    if (seen.empty()) return false;
    PixelRect need{seen.x - left, seen.y - top, seen.w, seen.h};
    if (p.flipX) need.x = iw - need.x - need.w;
    if (p.flipY) need.y = ih - need.y - need.h;
    const std::uint32_t tintKey = software_ ? rgbOf(p.tint) : 0xFFFFFF;
    // Only looks in the cache and makes nothing: a sprite whose picture is not there yet hides
    // nothing. The size, tint and part must be worked out just as drawSprite() does, or the wrong
    // entry is judged.
    const auto it = cache_.find({data.id, iw, ih, tintKey});
    if (it == cache_.end()) return false;
    const Entry& e = it->second;
    if (!e.opaque || !e.clip.contains(need) || e.rw != e.clip.w || e.rh != e.clip.h) return false;
    const int cx = p.flipX ? iw - e.clip.x - e.clip.w : e.clip.x;
    const int cy = p.flipY ? ih - e.clip.y - e.clip.h : e.clip.y;
    // The whole kept part counts, which can be more than the part needed, cut to the target.
    cover = intersect({left + cx, top + cy, e.clip.w, e.clip.h}, {0, 0, targetW_, targetH_});
    return !cover.empty();
}

bool Renderer::hideCovered(std::vector<Placed>& placed) {
    // From the top down: what a later opaque picture wholly covers is never
    // seen. A few of the largest covers are enough (backgrounds, panels).
    constexpr std::size_t kCovers = 4;
    PixelRect covers[kCovers];
    std::size_t count = 0;
    bool whole = false;
    const PixelRect target{0, 0, targetW_, targetH_};
    // Relies on the list being sorted from bottom to top: going backwards, the covers held so far
    // all lie above the sprite being tested.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        Placed& p = *it;
        if (p.pieces) continue;  // drawn as they are, and they hide nothing
        // All the pixels it may touch, a pixel over for rounding; a turned
        // one anywhere within reach of its pivot.
        PixelRect bounds;
        if (p.angle != 0) {
            // Width plus height is at least the diagonal: a 30 x 40 sprite reaches 50 pixels and
            // gets a radius of 70.
            const float cx = p.x + p.pivotX * p.w, cy = p.y + p.pivotY * p.h, r = p.w + p.h;
            bounds = {static_cast<int>(std::floor(cx - r)), static_cast<int>(std::floor(cy - r)),
                      static_cast<int>(std::ceil(2 * r)) + 1, static_cast<int>(std::ceil(2 * r)) + 1};
        } else {
            // For x = 10.4 and a width of 5.2 the bounds run from 9 to 17, a pixel beyond what
            // either rounding in drawSprite() can touch.
            const int x0 = static_cast<int>(std::floor(p.x)) - 1, y0 = static_cast<int>(std::floor(p.y)) - 1;
            bounds = {x0, y0, static_cast<int>(std::ceil(p.x + p.w)) + 1 - x0,
                      static_cast<int>(std::ceil(p.y + p.h)) + 1 - y0};
        }
        bounds = intersect(bounds, target);
        // A sprite with nothing on the target is marked hidden too.
        bool under = bounds.empty();
        // One cover must hold all of the bounds; two that hide a sprite only together are not
        // noticed, and it is drawn.
        for (std::size_t k = 0; k < count && !under; ++k) under = covers[k].contains(bounds);
        if (under) {
            p.hidden = true;
            hiddenPixels_ += static_cast<double>(bounds.w) * std::max(0, bounds.h);
            // A hidden sprite need not become a cover: whatever it fills already lies within the
            // cover above it.
            continue;
        }
        PixelRect cover;
        if (!opaqueCover(p, cover)) continue;
        // One opaque picture fills the target, so drawWorld() can leave out the clear.
        if (cover.contains(target)) whole = true;
        const auto area = [](const PixelRect& r) { return static_cast<long long>(r.w) * r.h; };
        if (count < kCovers) {
            covers[count++] = cover;
        } else {
            // With all places taken, the smallest cover gives way if the new one is larger: areas
            // of 900, 400, 100 and 50 meeting one of 200 lose the 50. Dropping a cover can only
            // mean drawing more than needed.
            PixelRect* smallest = std::min_element(covers, covers + kCovers, [&](const PixelRect& a, const PixelRect& b) {
                return area(a) < area(b);
            });
            if (area(*smallest) < area(cover)) *smallest = cover;
        }
    }
    return whole;
}

// Pieces are placed by their middle, and each is tested against the target by itself. The list is
// a member, cleared and filled again for each drawable, so its memory is reused.
void Renderer::drawPieces(const WorldDrawable& drawable, const Camera& camera, int width, int height) {
    pieces_.clear();
    drawable.fillDrawList(pieces_);
    const float ppu = static_cast<float>(height) / (2 * camera.orthographicSize);
    const Vec3 c = camera.viewCentre();
    for (const WorldPiece& piece : pieces_) {
        if (piece.tint.a <= 0) continue;
        // A piece of 0.2 units at 108 pixels per unit is 21.6 high and is drawn from the 21.4
        // step, so particles that grow or shrink move through a few pictures instead of one per
        // size.
        const float h = bucketSize(piece.height * ppu);
        if (h <= 0) continue;
        const float w = naive ? h * piece.aspect : std::max(1.0f, std::round(h * piece.aspect));
        const float sx = (piece.position.x - c.x) * ppu + static_cast<float>(width) * 0.5f;
        const float sy = static_cast<float>(height) * 0.5f - (piece.position.y - c.y) * ppu;
        if (sx + w < 0 || sx - w > static_cast<float>(width) || sy + h < 0 || sy - h > static_cast<float>(height))
            continue;
        if (piece.sprite.valid())
            drawSprite(piece.sprite, sx - w * 0.5f, sy - h * 0.5f, w, std::round(h), piece.tint, -piece.rotation);
        else
            fillRect(sx - w * 0.5f, sy - h * 0.5f, w, h, piece.tint);
    }
}

// Draws one camera's view and its own canvases, without the overlays, into whatever target is set
// on the SDL renderer. It neither counts as a frame nor starts a recording.
void Renderer::drawView(const World& world, const Camera& camera, int width, int height, bool clear) {
    beginFrame();
    targetW_ = width;
    targetH_ = height;
    // A photo's missing pictures (a dancer caught at a size not warmed)
    // are made side by side, as a screen frame's are.
    if (prepareInParallel && !naive && !warming_) prepare(world, &camera, width, height, false);
    // Set after prepare(), so the drawing below starts with the full budget whatever was made
    // ahead.
    rasterBudget_ = kRasterBudget;
    drawWorld(world, camera, width, height, clear);
    drawCanvases(world, &camera, false, width, height);
}

void Renderer::drawWorld(const World& world, const Camera& camera, int width, int height, bool clear) {
    // Taken from each camera before its sprites are drawn, since the flag is shared with the views
    // drawn before.
    steadyView_ = camera.steady;
    bool covered = false;
    placed_.clear();
    if (camera.orthographicSize > 0) {
        items_.clear();
        int tree = 0;
        for (const auto& root : world.roots()) collect(*root, tree);
        // Layer first, then order, then place in the tree. Components of one node share a tree
        // number, and the stable sort keeps those in the order the node holds them.
        std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            if (a.layer != b.layer) return a.layer < b.layer;
            if (a.order != b.order) return a.order < b.order;
            return a.tree < b.tree;
        });
        // Where each sprite lands, then what an opaque picture above hides
        // (warming asks for every picture, hidden or not: it draws nothing).
        for (const Item& item : items_) {
            Placed p;
            // Drawables go in without a position or a size: drawPieces() works these out for each
            // piece. They stay in the list to keep their turn between the sprites.
            if (item.pieces) {
                p.pieces = item.pieces;
                placed_.push_back(p);
            } else if (place(*item.sprite, camera, width, height, p)) {
                placed_.push_back(p);
            }
        }
        if (!naive && (!warming_ || preparing_)) {
            const double saved = hiddenPixels_;
            covered = hideCovered(placed_);
            if (warming_) hiddenPixels_ = saved;  // counted when drawn
            else stats_.hiddenPixels = hiddenPixels_;
        }
    }
    // The clear is left out when an opaque picture covers the target, as every pixel would be
    // painted over anyway.
    if (clear && !warming_ && !covered) {
        submit(clearTo(camera.background));
    }
    // A camera without a usable size still gets its background, but no sprites.
    if (camera.orthographicSize <= 0) return;
    for (const Placed& p : placed_) {
        if (p.pieces) drawPieces(*p.pieces, camera, width, height);
        else if (!p.hidden) drawSprite(*p.sprite, p.x, p.y, p.w, p.h, p.tint, p.angle, p.pivotX, p.pivotY, p.flipX, p.flipY);
    }
}

// Housekeeping comes first, then making missing pictures, then recording. The world is drawn under
// the main camera's canvases and the overlays go on top; canvases of other cameras are not drawn
// here.
void Renderer::drawFrame(const World& world, int width, int height) {
    ++frame_;
    // Every 600 frames, requests not renewed lately are forgotten so the map cannot grow for ever.
    // At frame 600 one last made at 597 goes, and one from 598 stays.
    if (frame_ % 600 == 0) std::erase_if(asked_, [this](const auto& a) { return a.second.frame + 2 < frame_; });
    updateBudget(width, height);
    stats_.frameBytes = 0;
    targetW_ = width;
    targetH_ = height;
    // Without a camera drawWorld() is not run, and the flag would keep its value from an earlier
    // view.
    steadyView_ = false;
    // Read before evict(), so the difference afterwards is what it freed.
    const std::size_t keptBefore = textureBytes_;
    evict();  // what the last frame left over the budget
#ifdef __GLIBC__
    // A scene's pictures gone (a stage switch, a scene left): the allocator's
    // free pages go back to the system rather than wait in its heaps.
    if (keptBefore - textureBytes_ >= kTrimAfterBytes) malloc_trim(0);
#else
    (void)keptBefore;
#endif
    beginFrame();
    Camera* camera = findMainCamera(world);
    if (prepareInParallel && !naive) prepare(world, camera, width, height);
    rasterBudget_ = kRasterBudget;
    beginRecording(width, height);
    if (camera) {
        drawWorld(world, *camera, width, height, true);
        drawCanvases(world, camera, false, width, height);
        drawCanvases(world, nullptr, true, width, height);
        endRecording();
        return;
    }
    // No active camera: the overlays still show, over black.
    submit(clearTo(Color::black()));
    drawCanvases(world, nullptr, true, width, height);
    endRecording();
}

// With screen set the camera is not looked at, so callers pass null for it.
void Renderer::drawCanvases(const World& world, const Camera* camera, bool screen, int width, int height) {
    // screen: the overlays (no camera of their own); else the canvases `camera` renders.
    canvases_.clear();
    world.forEachNode([&](Node& node) {
        if (!node.activeInHierarchy()) return;
        if (auto* layer = node.get<ScreenLayer>()) {
            const bool wanted = screen ? layer->layerCamera() == nullptr : layer->layerCamera() == camera;
            if (wanted) canvases_.push_back({layer, &node});
        }
    });
    // Canvases of equal order keep their order in the tree, the later one on top.
    std::stable_sort(canvases_.begin(), canvases_.end(), [](const Layer& a, const Layer& b) {
        return a.layer->layerOrder() < b.layer->layerOrder();
    });
    for (const Layer& layer : canvases_) drawLayer(*layer.node, layer.layer, width, height, false);
}

void Renderer::drawLayer(const Node& node, const ScreenLayer* layer, int width, int height, bool warming) {
    // What its widgets put on the draw list, in tree order; a nested canvas
    // draws on its own turn.
    struct Walk {
        Renderer& r;
        const ScreenLayer* layer;
        int w, h;
        bool warming;
        void visit(const Node& node, bool root) {
            // While warming, the starting node may be inactive, as a stage not shown yet is, but
            // inactive children are still passed over, and so is anything destroyed. Otherwise an
            // inactive node ends its branch.
            if (warming ? (node.destroyed() || (!root && !node.activeSelf())) : !node.activeSelf()) return;
            if (!warming) {
                // The starting node holds this very layer and passes the test; a different layer
                // further down stops the walk. Warming skips the test, so nested canvases get
                // their pictures made in the same walk.
                const ScreenLayer* here = node.get<ScreenLayer>();
                if (here && here != layer) return;
            }
            for (const auto& c : node.components()) {
                if (auto* d = dynamic_cast<const ScreenDrawable*>(c.get())) {
                    // Emptied for each widget, whose pieces are drawn before the next one fills
                    // the list again.
                    r.screenPieces_.clear();
                    d->fillDrawList(r.screenPieces_, w, h, warming);
                    for (const ScreenPiece& piece : r.screenPieces_) r.drawScreenPiece(piece);
                }
            }
            for (const auto& child : node.children()) visit(*child, false);
        }
    } walk{*this, layer, width, height, warming};
    walk.visit(node, true);
}

void Renderer::drawScreenPiece(const ScreenPiece& piece) {
    switch (piece.kind) {
        case ScreenPiece::Kind::fill: fillRect(piece.x, piece.y, piece.w, piece.h, piece.color); return;
        case ScreenPiece::Kind::picture:
            drawSprite(piece.sprite, piece.x, piece.y, piece.w, piece.h, piece.color, 0, 0.5f, 0.5f, piece.flipX,
                       piece.flipY);
            return;
        case ScreenPiece::Kind::cut: {
            // The picture at the full rectangle's size, a plain copy of its left part.
            const int iw = std::max(1, static_cast<int>(std::lround(piece.w)));
            const int ih = std::max(1, static_cast<int>(std::lround(piece.h)));
            Got got;
            // The whole picture is asked for whatever the part, so a bar that fills up uses the
            // same picture throughout and none is made for each step.
            if (!picture({&piece.sprite, iw, ih, 0xFFFFFF, {0, 0, iw, ih}, true, true}, got)) return;
            // Measured on the raster, which may be smaller than the drawn size: a quarter of a bar
            // 200 wide with a raster of 100 takes 25 source pixels and spreads them over 50.
            const int cut = static_cast<int>(std::lround(static_cast<float>(got.rw) * piece.part));
            DrawCommand c = copyOf(got.texture, Color::white(), SDL_BLENDMODE_BLEND,
                                   {static_cast<float>(std::lround(piece.x)), static_cast<float>(std::lround(piece.y)),
                                    static_cast<float>(std::lround(static_cast<float>(iw) * piece.part)),
                                    static_cast<float>(ih)});
            c.wholeSource = false;
            c.source = {0, 0, cut, got.rh};
            submit(c);
            return;
        }
        case ScreenPiece::Kind::text: {
            // Text is not made ahead; its texture is asked for when it is drawn.
            if (warming_) return;
            int tw = 0, th = 0;
            SDL_Texture* t = textTexture(piece.text, piece.pixelSize, piece.color, piece.outline, piece.withOutline, tw, th);
            if (!t) return;
            float x = piece.x;
            // Text 80 wide in a box of 200 starts 60 in when centred and 120 in when set right.
            // Text wider than its box sticks out evenly on both sides when centred.
            if (piece.align == ScreenPiece::Align::centre) x = piece.x + (piece.w - static_cast<float>(tw)) * 0.5f;
            else if (piece.align == ScreenPiece::Align::right) x = piece.x + piece.w - static_cast<float>(tw);
            const float y = piece.y + (piece.h - static_cast<float>(th)) * 0.5f;
            // Drawn at the texture's own size on whole pixels, so the letters are not scaled or
            // blurred.
            submit(copyOf(t, {1, 1, 1, piece.color.a}, SDL_BLENDMODE_BLEND,
                          {static_cast<float>(std::lround(x)), static_cast<float>(std::lround(y)), static_cast<float>(tw),
                           static_cast<float>(th)}));
            return;
        }
    }
}

}  // namespace engine
