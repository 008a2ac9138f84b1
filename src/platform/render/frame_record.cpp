/*
 * Draws a recorded frame again only where it differs from the one before, into a texture that
 * keeps the last picture, and copies that texture to the screen. A frame runs begin(), add() for
 * its draws in painting order, then end(), which compares the new list with the last, turns the
 * difference into a few rectangles and issues the draws that touch them. Where much changed, or no
 * texture can be had, the whole list goes straight to the screen instead. The last list is
 * replaced after both kinds of frame, while valid_ tells whether the kept texture still shows that
 * last frame.
 */
#include "frame_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "pictures_internal.h"
#include "platform/core/log.h"

namespace engine {

namespace {

// The raw bits of the float, for hashing; memcpy reads them without breaking the language's
// aliasing rules.
std::uint32_t bitsOf(float v) {
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

std::uint64_t bitsOf(double v) {
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The old hash is shifted into the new one, so the same values in another order give another
// result.
void mix(std::size_t& h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

bool sameColor(const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Exact on purpose: a draw moved by a fraction of a pixel may cover or blend other pixels, so it
// must count as changed.
bool sameRect(const SDL_FRect& a, const SDL_FRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

bool overlaps(const PixelRect& a, const PixelRect& b) {
    return !intersect(a, b).empty();
}

// One pixel wider on each side than the rounded-out box, so an edge the renderer rounds the other
// way still falls inside. From x 10.2 to 20.5 gives left 9 and width 13, pixels 9 to 21. Too small
// a box would leave old pixels standing in the kept frame.
PixelRect outward(float x0, float y0, float x1, float y1) {
    const int left = static_cast<int>(std::floor(x0)) - 1,
              top = static_cast<int>(std::floor(y0)) - 1;
    return {left, top, static_cast<int>(std::ceil(x1)) + 1 - left,
            static_cast<int>(std::ceil(y1)) + 1 - top};
}

// Widened before the multiplication, so large targets do not overflow an int; an empty rectangle
// counts as 0 whatever its sides hold.
long long areaOf(const PixelRect& r) {
    return r.empty() ? 0 : static_cast<long long>(r.w) * r.h;
}

// Marked tiles as a few rectangles: runs along each row, then runs of rows
// with the same span stacked; beyond kMostRects, the pair that wastes least
// is joined, and past that the whole box of them.
std::vector<PixelRect> rectsOfTiles(const std::vector<char>& marked, int cols, int rows, int tile,
                                    int width, int height) {
    // Each rectangle draws again every draw that touches it: a few large
    // ones cost less than many small (measured: 4 against 16 and 1).
    constexpr std::size_t kMostRects = 4, kMostToJoin = 64;
    std::vector<PixelRect> rects;
    std::vector<std::size_t> open;  // rectangles ending at the row above, by index
    for (int row = 0; row < rows; ++row) {
        std::vector<std::size_t> next;
        for (int col = 0; col < cols;) {
            if (!marked[static_cast<std::size_t>(row) * cols + col]) {
                ++col;
                continue;
            }
            int end = col;
            while (end < cols && marked[static_cast<std::size_t>(row) * cols + end]) ++end;
            const PixelRect span{col * tile, row * tile, (end - col) * tile, tile};
            // Only a rectangle with the same left edge and width may grow downwards, so the result
            // covers marked tiles and no others. With tiles of 32, columns 1 and 2 marked in rows
            // 0 and 1 give x 32, y 0, 64 x 32, then the same one 64 high. A row without that span
            // drops it from `open`, and a later row starts a new one.
            auto above = std::find_if(open.begin(), open.end(), [&](std::size_t k) {
                return rects[k].x == span.x && rects[k].w == span.w;
            });
            if (above != open.end()) {
                rects[*above].h += tile;
                next.push_back(*above);
            } else {
                rects.push_back(span);
                next.push_back(rects.size() - 1);
            }
            col = end;
        }
        open.swap(next);
    }
    // Tiles in the last column and row may reach past the target: a width of 100 in tiles of 32
    // makes four columns, 128 pixels, cut back to 100 here.
    const PixelRect target{0, 0, width, height};
    for (PixelRect& r : rects) r = intersect(r, target);
    // The joining below compares all pairs again for each rectangle it removes, which grows too
    // dear for a scattered change; one box ends it at once.
    if (rects.size() > kMostToJoin) {
        PixelRect box = rects.front();
        for (const PixelRect& r : rects) box = unite(box, r);
        return {box};
    }
    while (rects.size() > kMostRects) {
        std::size_t bestA = 0, bestB = 1;
        long long bestWaste = -1;
        for (std::size_t a = 0; a < rects.size(); ++a)
            for (std::size_t b = a + 1; b < rects.size(); ++b) {
                // What the joined box covers beyond the two: tiles of 32 x 32 at x 0 and x 64 join
                // into 96 x 32, so 3072 - 1024 - 1024 = 1024 pixels are drawn for nothing.
                const long long waste =
                    areaOf(unite(rects[a], rects[b])) - areaOf(rects[a]) - areaOf(rects[b]);
                if (bestWaste < 0 || waste < bestWaste) {
                    bestWaste = waste;
                    bestA = a;
                    bestB = b;
                }
            }
        // bestA is always below bestB, so erasing bestB does not move the joined rectangle.
        rects[bestA] = unite(rects[bestA], rects[bestB]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestB));
    }
    // Joined rectangles may now overlap others: drawing a pixel twice in
    // one frame is still right (each rectangle draws all that touches it).
    return rects;
}

}  // namespace

// True when both draws would put the same pixels down on the same background. A `changing` draw
// equals nothing, not even itself, so its area is drawn again in each frame. Fields the operation
// does not use are left out: the angle of a copy that is not turnable says nothing.
bool DrawCommand::sameDrawAs(const DrawCommand& o) const {
    if (changing || o.changing || op != o.op || blend != o.blend || !sameColor(color, o.color))
        return false;
    // A field added to DrawCommand that alters its pixels must be compared here too, or a change
    // in it leaves the old picture in the kept frame.
    switch (op) {
        case Op::clear:
            return true;
        case Op::fill:
            return sameRect(rect, o.rect);
        case Op::copy:
            if (texture != o.texture || wholeSource != o.wholeSource || turnable != o.turnable ||
                !sameRect(rect, o.rect))
                return false;
            if (!wholeSource && (source.x != o.source.x || source.y != o.source.y ||
                                 source.w != o.source.w || source.h != o.source.h))
                return false;
            return !turnable || (angle == o.angle && centre.x == o.centre.x &&
                                 centre.y == o.centre.y && flip == o.flip);
        case Op::quad:
            for (int k = 0; k < 4; ++k)
                if (corners[k].x != o.corners[k].x || corners[k].y != o.corners[k].y) return false;
            return true;
    }
    return false;
}

// Narrows the search in damageBetween(); sameDrawAs() decides. Flip, centre and source are left
// out, which costs at most a few more comparisons. Draws that are equal but hash apart, such as
// one at 0.0 and one at -0.0, are merely drawn again.
std::size_t DrawCommand::hash() const {
    std::size_t h = static_cast<std::size_t>(op);
    mix(h, static_cast<std::uint64_t>(blend));
    mix(h, (std::uint64_t{color.r} << 24) | (std::uint64_t{color.g} << 16) |
               (std::uint64_t{color.b} << 8) | color.a);
    mix(h, reinterpret_cast<std::uintptr_t>(texture));
    if (op == Op::quad) {
        for (const SDL_FPoint& p : corners)
            mix(h, (std::uint64_t{bitsOf(p.x)} << 32) | bitsOf(p.y));
    } else {
        mix(h, (std::uint64_t{bitsOf(rect.x)} << 32) | bitsOf(rect.y));
        mix(h, (std::uint64_t{bitsOf(rect.w)} << 32) | bitsOf(rect.h));
    }
    if (op == Op::copy && turnable) mix(h, bitsOf(angle));
    return h;
}

DrawCommand copyCommand(SDL_Texture* texture, SDL_Color modulate, SDL_BlendMode blend, SDL_FRect rect) {
    DrawCommand c;
    c.op = DrawCommand::Op::copy;
    c.texture = texture;
    c.color = modulate;
    c.blend = blend;
    c.rect = rect;
    return c;
}

// The pixels a draw may touch, cut to the target; empty when it lies wholly outside. It may be too
// large, never too small: both the marking of changes and the choice of draws for a rectangle rest
// on it.
PixelRect boundsOf(const DrawCommand& c, int width, int height) {
    const PixelRect target{0, 0, width, height};
    switch (c.op) {
        case DrawCommand::Op::clear:
            return target;
        case DrawCommand::Op::fill:
            return intersect(outward(c.rect.x, c.rect.y, c.rect.x + c.rect.w, c.rect.y + c.rect.h),
                             target);
        case DrawCommand::Op::copy: {
            // Without a turn, the centre has no effect and a flip mirrors the picture inside its
            // own rectangle, so the plain rectangle is enough.
            if (!c.turnable || c.angle == 0)
                return intersect(
                    outward(c.rect.x, c.rect.y, c.rect.x + c.rect.w, c.rect.y + c.rect.h), target);
            // The corners turned about the centre, either way round (the box
            // is the same for both whichever sense SDL turns in).
            const double px = c.rect.x + c.centre.x, py = c.rect.y + c.centre.y;
            // A 100 x 20 rectangle at (0, 0) turned by 90 degrees about its middle (50, 10) has
            // corners 10 to either side of x 50 and 50 above and below y 10: the box is x 40 to
            // 60, y -40 to 60, before the cut to the target.
            const double rad = c.angle * 3.14159265358979323846 / 180.0;
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (const double s : {1.0, -1.0}) {
                const double cs = std::cos(rad), sn = s * std::sin(rad);
                const double xs[2] = {c.rect.x - px, c.rect.x + c.rect.w - px};
                const double ys[2] = {c.rect.y - py, c.rect.y + c.rect.h - py};
                for (const double dx : xs)
                    for (const double dy : ys) {
                        const auto x = static_cast<float>(px + dx * cs - dy * sn);
                        const auto y = static_cast<float>(py + dx * sn + dy * cs);
                        x0 = std::min(x0, x);
                        y0 = std::min(y0, y);
                        x1 = std::max(x1, x);
                        y1 = std::max(y1, y);
                    }
            }
            return intersect(outward(x0, y0, x1, y1), target);
        }
        case DrawCommand::Op::quad: {
            float x0 = c.corners[0].x, y0 = c.corners[0].y, x1 = x0, y1 = y0;
            for (const SDL_FPoint& p : c.corners) {
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
            return intersect(outward(x0, y0, x1, y1), target);
        }
    }
    return target;
}

// Makes the SDL calls of one draw. `clip` matters to a clear alone; for the others the caller sets
// SDL's clip rectangle. An empty `clip` stands for the whole target.
void issue(SDL_Renderer* sdl, const DrawCommand& c, const PixelRect& clip) {
    switch (c.op) {
        case DrawCommand::Op::clear:
            SDL_SetRenderDrawColor(sdl, c.color.r, c.color.g, c.color.b, c.color.a);
            // SDL_RenderClear ignores the clip rectangle and would wipe the kept pixels around the
            // part being drawn. There a filled rectangle takes its place, with blending off so
            // that it replaces what lies below, as a clear does.
            if (clip.empty()) {
                SDL_RenderClear(sdl);
            } else {
                SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
                const SDL_Rect r{clip.x, clip.y, clip.w, clip.h};
                SDL_RenderFillRect(sdl, &r);
            }
            return;
        case DrawCommand::Op::fill: {
            SDL_SetRenderDrawBlendMode(sdl, c.blend);
            SDL_SetRenderDrawColor(sdl, c.color.r, c.color.g, c.color.b, c.color.a);
            // The cast drops fractions: x 10.7 and width 5.9 fill 5 pixels from 10. The margin in
            // outward() keeps these inside the draw's bounds.
            const SDL_Rect r{static_cast<int>(c.rect.x), static_cast<int>(c.rect.y),
                             static_cast<int>(c.rect.w), static_cast<int>(c.rect.h)};
            SDL_RenderFillRect(sdl, &r);
            return;
        }
        case DrawCommand::Op::copy: {
            // Modulation and blend mode belong to the texture, not to the call. Draws sharing a
            // texture may want different ones, so they are set before each copy.
            SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
            SDL_SetTextureAlphaMod(c.texture, c.color.a);
            SDL_SetTextureBlendMode(c.texture, c.blend);
            const SDL_Rect* from = c.wholeSource ? nullptr : &c.source;
            if (c.turnable)
                SDL_RenderCopyExF(sdl, c.texture, from, &c.rect, c.angle, &c.centre, c.flip);
            else
                SDL_RenderCopyF(sdl, c.texture, from, &c.rect);
            return;
        }
        case DrawCommand::Op::quad: {
            SDL_SetRenderDrawBlendMode(sdl, c.blend);
            SDL_Vertex v[4];
            for (int k = 0; k < 4; ++k) v[k] = {c.corners[k], c.color, {0, 0}};
            // Two triangles sharing the diagonal from corner 0 to corner 2, so the corners must
            // follow each other round the outline.
            const int order[6] = {0, 1, 2, 0, 2, 3};
            SDL_RenderGeometry(sdl, nullptr, v, 4, order, 6);
            return;
        }
    }
}

// The parts of the target where the two lists can give different pixels; empty when nothing
// changed. Bounds must already be set and cut to the target, as add() does. Results are made of
// whole tiles cut to the target, so a small change redraws somewhat more than itself.
std::vector<PixelRect> damageBetween(const std::vector<DrawCommand>& before,
                                     const std::vector<DrawCommand>& now,
                                     const std::unordered_set<SDL_Texture*>& gone, int width,
                                     int height, int tile) {
    // A destroyed texture's address may be given to a new one, so for textures in `gone` an equal
    // pointer does not mean an equal picture. Draws with them count as changed in both lists.
    auto sameable = [&](const DrawCommand& c) {
        return !c.changing && (c.op != DrawCommand::Op::copy || !gone.contains(c.texture));
    };
    // Last frame's draws by their hash, in order.
    std::unordered_map<std::size_t, std::vector<std::size_t>> byHash;
    byHash.reserve(before.size());
    for (std::size_t k = 0; k < before.size(); ++k)
        if (sameable(before[k])) byHash[before[k].hash()].push_back(k);
    // Match this frame's draws to last frame's in order; a draw matched
    // lies, in both frames, under and over the same matched draws, so only
    // the unmatched ones can change a pixel.
    std::vector<char> matched(before.size(), 0);
    // Rounded up so that a partial tile at the right or bottom edge has its own column or row.
    const int cols = std::max(1, (width + tile - 1) / tile),
              rows = std::max(1, (height + tile - 1) / tile);
    std::vector<char> marked(static_cast<std::size_t>(cols) * rows, 0);
    bool any = false;
    auto mark = [&](const PixelRect& r) {
        if (r.empty()) return;
        any = true;
        // The last pixel, not the edge after it, picks the last tile: with tiles of 32, x 60 and
        // width 4 ends at pixel 63 and marks column 1 alone; width 10 ends at 69 and marks column
        // 2 as well.
        const int c0 = std::max(0, r.x / tile), c1 = std::min(cols - 1, (r.x + r.w - 1) / tile);
        const int r0 = std::max(0, r.y / tile), r1 = std::min(rows - 1, (r.y + r.h - 1) / tile);
        for (int row = r0; row <= r1; ++row)
            std::fill(marked.begin() + static_cast<std::ptrdiff_t>(row) * cols + c0,
                      marked.begin() + static_cast<std::ptrdiff_t>(row) * cols + c1 + 1, 1);
    };
    std::size_t next = 0;  // last frame's draws before this one are passed
    for (const DrawCommand& c : now) {
        bool found = false;
        if (sameable(c)) {
            if (auto it = byHash.find(c.hash()); it != byHash.end()) {
                const auto& list = it->second;
                // The search starts at `next`, so matches keep their order. Last frame A, B, C
                // against A, C, B now: A matches, C matches and moves `next` past the end, B finds
                // nothing and is marked. Matching B as well would miss that it now lies over C.
                for (auto k = std::lower_bound(list.begin(), list.end(), next); k != list.end();
                     ++k)
                    if (before[*k].sameDrawAs(c)) {
                        matched[*k] = 1;
                        next = *k + 1;
                        found = true;
                        break;
                    }
            }
        }
        if (!found) mark(c.bounds);
    }
    // A draw that vanished uncovers what was under it. One that moved is marked twice: here at its
    // old place, above at its new one.
    for (std::size_t k = 0; k < before.size(); ++k)
        if (!matched[k]) mark(before[k].bounds);
    if (!any) return {};
    return rectsOfTiles(marked, cols, rows, tile, width, height);
}

RetainedFrame::~RetainedFrame() {
    if (target_) destroyTargetTexture(sdl_, target_);
    if (checkTarget_) destroyTargetTexture(sdl_, checkTarget_);
}

// The size has to be known before the first add(), which cuts bounds to it.
void RetainedFrame::begin(int width, int height) {
    width_ = width;
    height_ = height;
    now_.clear();
    recording_ = true;
}

// Draws outside the target are dropped here, so they neither take part in the comparison nor count
// as changes while they move out of sight. The texture is not owned and must live until end() has
// issued the list; after that the list is compared by address and no longer drawn.
void RetainedFrame::add(DrawCommand command) {
    command.bounds = boundsOf(command, width_, height_);
    if (command.bounds.empty()) return;
    now_.push_back(command);
}

SDL_Texture* RetainedFrame::makeTargetTexture(int width, int height) const {
    // The screen's own kind of pixels: the software renderer blends into
    // one without alpha by other steps, which round otherwise.
    SDL_RendererInfo info{};
    const bool software = SDL_GetRendererInfo(sdl_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SDL_Texture* t = SDL_CreateTexture(sdl_, software ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, width, height);
    // The final copy must replace the screen's pixels, not blend with them.
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    return t;
}

// Gives a kept texture of exactly this size; false when none can be made, and the next call tries
// again. A new texture has no usable content, so valid_ falls and end() draws the whole frame into
// it.
bool RetainedFrame::ensureTarget(int width, int height) {
    if (target_ && targetW_ == width && targetH_ == height) return true;
    if (target_) destroyTargetTexture(sdl_, target_);
    valid_ = false;
    target_ = makeTargetTexture(width, height);
    targetW_ = target_ ? width : 0;
    targetH_ = target_ ? height : 0;
    if (!target_) {
        log::warning("render: no target to keep frames in: ", SDL_GetError());
        return false;
    }
    log::debug("render: frames kept in a target from frame ", stats_.frames);
    return true;
}

void RetainedFrame::drawAll(const PixelRect& clip) {
    for (const DrawCommand& c : now_) issue(sdl_, c, clip);
}

// Puts the recorded frame on the screen by one of the two ways and makes it the one the next is
// compared with.
void RetainedFrame::end() {
    recording_ = false;
    ++stats_.frames;
    const PixelRect whole{0, 0, width_, height_};
    // The last frame's draws say where this one changed, whether or not the
    // target kept it (if not, a frame that changed little is drawn whole into it).
    const bool resized = beforeW_ != width_ || beforeH_ != height_;
    // With no earlier list, or one for another size, there is nothing to compare, so everything
    // counts as changed.
    std::vector<PixelRect> damage = resized || before_.empty()
                                        ? std::vector<PixelRect>{whole}
                                        : damageBetween(before_, now_, gone_, width_, height_);
    beforeW_ = width_;
    beforeH_ = height_;
    long long area = 0;
    for (const PixelRect& r : damage) area += areaOf(r);
    // Joined rectangles may overlap and are then counted twice, so this is the drawing to be done
    // rather than the exact area changed. The 1 avoids a division by zero on an empty target.
    const double share =
        static_cast<double>(area) / static_cast<double>(std::max(1LL, areaOf(whole)));
    // A screenful is made to keep frames in only once they have changed
    // little for a while: a moment's stillness in the show is not worth one.
    quietRun_ = share < directFrom ? quietRun_ + 1 : 0;
    // A texture already there is used as soon as a frame changes little; only making one waits for
    // makeAfterQuiet quiet frames in a row.
    const bool keep = share < directFrom && (target_ || quietRun_ >= makeAfterQuiet);
    // The order matters: ensureTarget() would allocate a screenful, so it is not reached unless
    // the frame is to be kept, and the texture is not made the target before it exists.
    if (!keep || !ensureTarget(width_, height_) || SDL_SetRenderTarget(sdl_, target_) != 0) {
        drawAll({});
        // The kept texture missed this frame. Comparing the next one with this list says nothing
        // about what the texture shows, so it must first be drawn whole.
        valid_ = false;
        ++stats_.direct;
        // A long run of such frames (the show) holds no screenful it does not use.
        if (++directRun_ >= kLetGoAfterDirect && target_) {
            log::debug("render: frames drawn straight from frame ", stats_.frames,
                       ": the target goes");
            destroyTargetTexture(sdl_, target_);
            target_ = nullptr;
            targetW_ = targetH_ = 0;
        }
        stats_.drawnShare = 1;
        stats_.rects = 1;
    } else {
        // The damage was measured against the last list, which this texture does not show; the
        // share computed above still describes the change between frames.
        if (!valid_) damage = {whole};
        // Inside a rectangle the draws go in their recorded order, unchanged ones too, since
        // blending needs what lies under them. The clip keeps them off the pixels around it, which
        // stay from earlier frames.
        for (const PixelRect& r : damage) {
            const SDL_Rect clip{r.x, r.y, r.w, r.h};
            SDL_RenderSetClipRect(sdl_, &clip);
            for (const DrawCommand& c : now_)
                if (overlaps(c.bounds, r)) issue(sdl_, c, r);
        }
        SDL_RenderSetClipRect(sdl_, nullptr);
        SDL_SetRenderTarget(sdl_, nullptr);
        // The whole texture is copied even when nothing changed, since SDL does not promise that
        // the screen's buffer survives a present.
        SDL_RenderCopy(sdl_, target_, nullptr, nullptr);
        stats_.unchanged += damage.empty();
        stats_.drawnShare = valid_ ? share : 1;
        stats_.rects = static_cast<int>(damage.size());
        valid_ = true;
        directRun_ = 0;
        // Before the lists are swapped below: the check draws now_ once more.
        if (check) checkFrame();
    }
    // Frames drawn straight become the last list too, so a calm spell is noticed from its second
    // frame. The swap also lets both lists keep their memory from frame to frame.
    before_.swap(now_);
    now_.clear();
    gone_.clear();
}

// Reads two full pictures back from the renderer, which is slow, so it runs under `check` alone.
// It leaves the screen as the render target; when a picture cannot be read, the frame is not
// counted as checked.
void RetainedFrame::checkFrame() {
    // Against the same frame drawn whole into a target of its own: a target
    // is drawn upside down by GL, where an edge on a pixel's centre falls
    // the other way than on the screen, so the screen is no measure.
    const int w = width_, h = height_;
    if (!checkTarget_ || checkW_ != w || checkH_ != h) {
        if (checkTarget_) destroyTargetTexture(sdl_, checkTarget_);
        checkTarget_ = makeTargetTexture(w, h);
        checkW_ = w;
        checkH_ = h;
        if (!checkTarget_) return;
    }
    std::vector<std::uint32_t> kept(static_cast<std::size_t>(w) * h), whole(kept.size());
    bool read =
        SDL_SetRenderTarget(sdl_, target_) == 0 &&
        SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, kept.data(), w * 4) == 0;
    // The whole frame over a colour no frame has: what it does not cover shows.
    if (read && SDL_SetRenderTarget(sdl_, checkTarget_) == 0) {
        SDL_SetRenderDrawColor(sdl_, 255, 0, 255, 255);
        SDL_RenderClear(sdl_);
        drawAll({});
        read =
            SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, whole.data(), w * 4) == 0;
    }
    SDL_SetRenderTarget(sdl_, nullptr);
    if (!read) return;
    long long differing = 0;
    // Only the colour is compared: the mask drops the top byte, the alpha in ARGB8888, so
    // 0xFF102030 and 0x00102030 count as equal. The screen copy does not blend, so alpha has no
    // say in what is seen.
    for (std::size_t k = 0; k < kept.size(); ++k)
        differing += ((kept[k] ^ whole[k]) & 0xFFFFFFu) != 0;
    ++stats_.checked;
    if (differing > 0) {
        ++stats_.mismatched;
        stats_.worstPixels = std::max(stats_.worstPixels, differing);
        log::warning("render: a frame kept in its target differs from the frame drawn whole in ",
                     differing, " pixels");
    }
}

}  // namespace engine
