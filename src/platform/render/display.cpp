#include "display.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "pictures_internal.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "sprite_data.h"

namespace engine {

Image readSurface(const SDL_Surface* surface) {
    if (!surface) return {};
    Image image(surface->w, surface->h);
    // Both formats keep red, green and blue in the same bits of a 32-bit value, so one set of
    // shifts serves them: 0x00336699 gives 0x33, 0x66, 0x99. The top byte is ignored.
    if (surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
        // Our own targets: one pass, no converted copy.
        SDL_LockSurface(const_cast<SDL_Surface*>(surface));
        for (int y = 0; y < surface->h; ++y) {
            // Source rows are stepped by pitch, in bytes, because SDL may pad them; the image's
            // rows are packed at width * 4.
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                                     static_cast<std::size_t>(y) * surface->pitch);
            std::uint8_t* out = image.data() + static_cast<std::size_t>(y) * image.width() * 4;
            for (int x = 0; x < surface->w; ++x, out += 4) {
                const std::uint32_t p = row[x];
                out[0] = static_cast<std::uint8_t>(p >> 16);
                out[1] = static_cast<std::uint8_t>(p >> 8);
                out[2] = static_cast<std::uint8_t>(p);
                out[3] = 255;  // the screen is opaque
            }
        }
        SDL_UnlockSurface(const_cast<SDL_Surface*>(surface));
        return image;
    }
    // RGBA32 means R, G, B, A in memory on either byte order, so bytes can be copied one by one.
    // If the conversion fails, the caller still gets an image of the right size, with its pixels
    // as the constructor left them.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(const_cast<SDL_Surface*>(surface), SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return image;
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch;
        std::uint8_t* out = image.data() + static_cast<std::size_t>(y) * image.width() * 4;
        for (int x = 0; x < rgba->w; ++x) {
            out[x * 4 + 0] = row[x * 4 + 0];
            out[x * 4 + 1] = row[x * 4 + 1];
            out[x * 4 + 2] = row[x * 4 + 2];
            out[x * 4 + 3] = 255;  // the screen is opaque
        }
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

namespace {

SDL_Surface* screenSurface(int width, int height) {
    // XRGB: the blitters' fast path for alpha-blended ARGB pictures.
    return SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
}

}  // namespace

std::unique_ptr<Display> Display::openWindow(int width, int height, const std::string& title) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log::warning("display: no video: ", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<Display> d(new Display);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#ifdef __EMSCRIPTEN__
    // WebGL 2 where the browser has it: its fences tell when the GPU has
    // finished a frame (the page keeps the GPU's queue short with them).
    // SDL's renderer takes an ES 3 context as it is; without WebGL 2 it
    // asks again for ES 2 below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    flags |= SDL_WINDOW_OPENGL;
    // The window's size is the canvas's pixels, which the page's host sets
    // (its density follows the frames); the page's style keeps the canvas
    // on the whole screen. SDL's own high density would pin the drawing
    // size to the device's, whatever the canvas is.
    flags &= ~static_cast<Uint32>(SDL_WINDOW_ALLOW_HIGHDPI);
#endif
    d->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!d->window_) {
        log::warning("display: no window: ", SDL_GetError());
        return nullptr;
    }
    SDL_SetWindowMinimumSize(d->window_, 320, 160);
    d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_ACCELERATED);
#ifdef __EMSCRIPTEN__
    if (!d->renderer_) {
        log::info("display: no WebGL 2 (", SDL_GetError(), "); WebGL 1, every frame drawn");
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_ACCELERATED);
    }
#endif
    if (!d->renderer_) d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!d->renderer_) {
        log::warning("display: no renderer: ", SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(d->renderer_, &info);
    log::info("display: window ", width, "x", height, " drawn by ", info.name);
    d->draw_ = std::make_unique<Renderer>(d->renderer_);
    // Where the GPU (or the driver standing in for it) draws, a frame is
    // kept and drawn again only where it changed. SDL's software renderer
    // rounds a scaled copy by its clip, so the parts would not match; in
    // the browser the kept frame is not measured on phones yet.
#ifndef __EMSCRIPTEN__
    const bool software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    d->draw_->retainFrames = !software && (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
#endif
    return d;
}

// Needs neither a window nor the video subsystem: the software renderer draws straight into
// surface_, which therefore has to outlive it and is what read() looks at.
std::unique_ptr<Display> Display::openHeadless(int width, int height) {
    std::unique_ptr<Display> d(new Display);
    d->surface_ = screenSurface(width, height);
    if (!d->surface_) {
        log::error("display: no surface: ", SDL_GetError());
        return nullptr;
    }
    d->renderer_ = SDL_CreateSoftwareRenderer(d->surface_);
    if (!d->renderer_) {
        log::error("display: no software renderer: ", SDL_GetError());
        return nullptr;
    }
    d->draw_ = std::make_unique<Renderer>(d->renderer_);
    return d;
}

Display::~Display() {
    draw_.reset();  // its textures belong to the renderer
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    // Only openWindow() starts the video subsystem, so only a display with a window gives it back.
    // SDL counts these calls, so another user of the subsystem keeps it.
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// Asks the renderer for its output in pixels, which on a high-density screen can be larger than
// the window's size. Without a renderer the answer is 0.
int Display::width() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int Display::height() const {
    int w = 0, h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

void Display::resize(int width, int height) {
    // A window's renderer follows the window by itself, so this is for headless displays only; the
    // same size returns early and keeps the Renderer with everything it has made.
    if (window_ || !surface_ || (surface_->w == width && surface_->h == height)) return;
    SDL_Surface* fresh = screenSurface(width, height);
    // The new surface and renderer are both made before the old ones go, so a failure leaves the
    // display working at its old size.
    SDL_Renderer* renderer = fresh ? SDL_CreateSoftwareRenderer(fresh) : nullptr;
    if (!renderer) {
        if (fresh) SDL_FreeSurface(fresh);
        log::error("display: cannot resize: ", SDL_GetError());
        return;
    }
    // The Renderer and its SDL renderer are replaced here, so a reference to either from before a
    // resize dangles. The render service asks the display for its renderer again on each call for
    // this reason.
    draw_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    surface_ = fresh;
    renderer_ = renderer;
    draw_ = std::make_unique<Renderer>(renderer_);
    // The new Renderer knows nothing of the earlier setFontFile(), so the remembered file is
    // handed over again.
    if (!fontFile_.empty()) draw_->fontFile = fontFile_;
}

void Display::setFontFile(const std::filesystem::path& file) {
    fontFile_ = file;
    if (draw_) draw_->fontFile = file;
}

bool Display::setIcon(const std::filesystem::path& file) {
#ifdef __EMSCRIPTEN__
    (void)file;
    return true;  // the page's own icons stand for the game
#else
    // Having no window to decorate counts as success; false is kept for a file that could not be
    // read.
    if (!window_) return true;
    constexpr int kIconPixels = 256;
    SDL_RWops* in = SDL_RWFromFile(file.string().c_str(), "rb");
    SDL_Surface* icon = nullptr;
    if (in) {
        // An SVG is rasterised to fit 256 pixels, while other formats keep their own size. Neither
        // call closes the stream (the 0 says so for the second), so the one close below serves
        // both.
        icon = file.extension() == ".svg" ? IMG_LoadSizedSVG_RW(in, kIconPixels, kIconPixels) : IMG_Load_RW(in, 0);
        SDL_RWclose(in);
    }
    if (!icon) {
        log::warning("display: no window icon from ", file.string(), ": ", IMG_GetError());
        return false;
    }
    // SDL makes its own copy of the icon, so the surface can be freed straight away.
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
    return true;
#endif
}

void Display::present() { SDL_RenderPresent(renderer_); }

Image Display::read() const {
    if (surface_) {
        // SDL batches draw calls; without the flush the surface could lack the latest ones.
        SDL_RenderFlush(renderer_);
        return readSurface(surface_);
    }
    const int w = width(), h = height();
    Image image(w, h);
    // This reads the back buffer, whose content SDL does not promise after present(). A failed
    // read is logged and still returns an image of the window's size.
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.data(), w * 4) != 0)
        log::warning("display: cannot read the window: ", SDL_GetError());
    return image;
}

// SDL's GL renderers keep one framebuffer per target size, and a texture
// deleted while attached to a framebuffer that is not bound keeps its
// storage: the driver lets it go only once it is detached. A photo's target
// would stay for the rest of the run. Detached first, it goes with itself.
void destroyTargetTexture(SDL_Renderer* sdl, SDL_Texture* texture) {
    SDL_RendererInfo info{};
    const bool gl = SDL_GetRendererInfo(sdl, &info) == 0 && info.name &&
                    (std::strcmp(info.name, "opengl") == 0 || std::strcmp(info.name, "opengles2") == 0);
    SDL_Texture* previous = SDL_GetRenderTarget(sdl);
    if (gl && previous != texture && SDL_SetRenderTarget(sdl, texture) == 0) {
        using Attach = void (*)(unsigned target, unsigned attachment, unsigned textarget, unsigned texture, int level);
        static const auto attach = reinterpret_cast<Attach>(SDL_GL_GetProcAddress("glFramebufferTexture2D"));
        constexpr unsigned kFramebuffer = 0x8D40, kColour0 = 0x8CE0, kTexture2D = 0x0DE1;
        if (attach) attach(kFramebuffer, kColour0, kTexture2D, 0, 0);
        SDL_SetRenderTarget(sdl, previous);
    }
    SDL_DestroyTexture(texture);
}

std::shared_ptr<TargetTexture> Renderer::makeTarget(int width, int height) {
    // RGBA in memory where the GPU draws (read back without a swizzle); the
    // software renderer blends fastest into XRGB, which reads back opaque.
    const Uint32 format = software_ ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGBA32;
    SDL_Texture* texture = SDL_CreateTexture(sdl_, format, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!texture) return nullptr;
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    SDL_Renderer* sdl = sdl_;
    std::shared_ptr<TargetTexture> target(new TargetTexture{texture, sdl_}, [sdl](TargetTexture* t) {
        if (t->texture) destroyTargetTexture(sdl, t->texture);
        delete t;
    });
    std::erase_if(targets_, [](const std::weak_ptr<TargetTexture>& t) { return t.expired(); });
    targets_.push_back(target);
    return target;
}

// Takes the textures away from targets that others still hold, as textures cannot outlive their
// SDL renderer. The null pointer keeps the deleter from destroying one twice and tells readRows()
// that there is nothing left to read.
void Renderer::releaseTargets() {
    for (auto& weak : targets_)
        if (auto t = weak.lock(); t && t->texture) {
            SDL_DestroyTexture(t->texture);
            t->texture = nullptr;
        }
    targets_.clear();
}

SdlRenderService::~SdlRenderService() {
    // finish captures this service by pointer, and a photo may outlive the service; clearing it
    // prevents a call into a destroyed object.
    for (Reading& r : reading_) r.photo->finish = nullptr;  // its pixels will not come now
    draw_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

bool SdlRenderService::target(int width, int height) {
    // surface_ is set only while its renderer exists, because a failure below clears both, so
    // checking the surface is enough.
    if (surface_ && surface_->w == width && surface_->h == height) return true;
    draw_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    renderer_ = nullptr;
    surface_ = screenSurface(width, height);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    // This also catches a surface that could not be made. All three members end up null, so the
    // next call starts afresh instead of taking the early return.
    if (!renderer_) {
        log::error("render: no off-screen target ", width, "x", height, ": ", SDL_GetError());
        if (surface_) SDL_FreeSurface(surface_);
        surface_ = nullptr;
        return false;
    }
    // Kept between shots: the next photo of the same size reuses the pictures.
    draw_ = std::make_unique<Renderer>(renderer_);
    // This cache exists beside the display's own, so it gets half of what budgetFor() gives for
    // the size; pictureCacheBytes() reports the two together.
    draw_->cacheLimitBytes = Renderer::budgetFor(width, height) / 2;
    draw_->fontFile = display_.renderer().fontFile;  // the photo's labels as the screen's
    return true;
}

// Draws on the display's renderer and reads the result back at once. A null camera means the whole
// frame, as for a screenshot. A null result means this route is not available or failed, and the
// caller must draw by other means.
std::shared_ptr<Image> SdlRenderService::drawShared(const Camera* camera, int width, int height) {
    if (!shareScreenPictures || naive) return nullptr;
    Renderer& r = display_.renderer();
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r.sdl(), &info) != 0 || !(info.flags & SDL_RENDERER_TARGETTEXTURE)) return nullptr;
    // A maximum of 0 sets no limit here, so only a positive one is compared.
    if ((r.maxTextureWidth() > 0 && width > r.maxTextureWidth()) ||
        (r.maxTextureHeight() > 0 && height > r.maxTextureHeight()))
        return nullptr;
    SDL_Texture* target =
        SDL_CreateTexture(r.sdl(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!target) return nullptr;
    // The target in use is remembered and put back after the read, so a call in the middle of
    // other drawing does not redirect what follows.
    SDL_Texture* previous = SDL_GetRenderTarget(r.sdl());
    if (SDL_SetRenderTarget(r.sdl(), target) != 0) {
        SDL_DestroyTexture(target);
        return nullptr;
    }
    const std::uint64_t started = SDL_GetPerformanceCounter();
    if (camera) r.beginPhoto();  // a screenshot is the screen: its pictures stay
    if (camera) r.drawView(world_, *camera, width, height, true);
    else r.drawFrame(world_, width, height);
    // Read in the target's own format (no conversion inside SDL), then turn
    // it into opaque RGBA in place, one pass.
    auto image = std::make_shared<Image>(width, height);
    const bool read = SDL_RenderReadPixels(r.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, image->data(), width * 4) == 0;
    SDL_SetRenderTarget(r.sdl(), previous);
    SDL_DestroyTexture(target);
    if (camera) r.endPhoto();  // what the shot alone needed goes now
    // The result is checked only after the target is restored and the photo ended, so a failed
    // read leaves the renderer as it was found.
    if (!read) {
        log::warning("render: cannot read the target: ", SDL_GetError());
        return nullptr;
    }
    std::uint8_t* px = image->data();
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t p;  // 0xAARRGGBB
        std::uint8_t* out = px + i * 4;
        // The whole pixel is copied out before its bytes are overwritten, as source and
        // destination are the same memory. On a little-endian machine the bytes 99 66 33 FF load
        // as 0xFF336699 and go back as 33 66 99 FF.
        std::memcpy(&p, out, 4);
        out[0] = static_cast<std::uint8_t>(p >> 16);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p);
        out[3] = 255;  // the screen is opaque
    }
    log::debug("render: ", camera ? "photo " : "screenshot ", width, "x", height, " in ",
               static_cast<int>(static_cast<double>(SDL_GetPerformanceCounter() - started) * 1000.0 /
                                static_cast<double>(SDL_GetPerformanceFrequency())),
               " ms from the screen's pictures");
    return image;
}

// Warms the display's renderer, the one photos try first; the fallback renderer in draw_ gets
// nothing from this.
void SdlRenderService::warm(Node& subtree, Camera& camera, int width, int height) {
    display_.renderer().warm(subtree, camera, width, height);
}

void SdlRenderService::letGo(Node& subtree) { display_.renderer().letGo(subtree); }

void SdlRenderService::warmForPhoto(Node& subtree, Camera& camera, int width, int height) {
    display_.renderer().warm(subtree, camera, width, height, true);
}

bool SdlRenderService::photoTargets(int width, int height) const {
    Renderer& r = display_.renderer();
    SDL_RendererInfo info{};
    return shareScreenPictures && !naive && SDL_GetRendererInfo(r.sdl(), &info) == 0 &&
           (info.flags & SDL_RENDERER_TARGETTEXTURE) && width > 0 && height > 0 && width <= 16384 &&
           height <= 16384 && (r.maxTextureWidth() <= 0 || width <= r.maxTextureWidth()) &&
           (r.maxTextureHeight() <= 0 || height <= r.maxTextureHeight());
}

bool SdlRenderService::readyTargetIs(int width, int height) const {
    int tw = 0, th = 0;
    return readyTarget_ && readyTarget_->texture &&
           SDL_QueryTexture(readyTarget_->texture, nullptr, nullptr, &tw, &th) == 0 && tw == width && th == height;
}

void SdlRenderService::getReadyForPhoto(int width, int height) {
    Renderer& r = display_.renderer();
    if (!photoTargets(width, height)) return;
    readyAskedFrame_ = world_.time().frameCount;
    if (readyTargetIs(width, height)) return;
    readyTarget_ = r.makeTarget(width, height);
    // Drawn into once, so the driver has its storage and framebuffer now.
    if (readyTarget_) {
        SDL_Texture* previous = SDL_GetRenderTarget(r.sdl());
        if (SDL_SetRenderTarget(r.sdl(), readyTarget_->texture) == 0) {
            SDL_SetRenderDrawColor(r.sdl(), 0, 0, 0, 255);
            SDL_RenderClear(r.sdl());
        }
        SDL_SetRenderTarget(r.sdl(), previous);
    }
}

bool SdlRenderService::readyFor(Camera& camera, int width, int height) {
    return display_.renderer().madeAwayFor(world_, camera, width, height) == 0;
}

// Does not return null: a refused size or a target that cannot be made gives an empty image, so
// callers should look at its size.
std::shared_ptr<Image> SdlRenderService::renderOnce(Camera& camera, int width, int height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        log::error("render: refused a target of ", width, "x", height);
        return std::make_shared<Image>();
    }
    if (auto shared = drawShared(&camera, width, height)) return shared;
    if (!target(width, height)) return std::make_shared<Image>();
    // Set before each drawing, since target() may just have made a new Renderer and the flag may
    // have changed since the last one.
    draw_->naive = naive;
    draw_->drawView(world_, camera, width, height, true);
    SDL_RenderFlush(renderer_);
    return std::make_shared<Image>(readSurface(surface_));
}

std::shared_ptr<Photo> SdlRenderService::takePhoto(Camera& camera, int width, int height, float pixelsPerWorldUnit,
                                                   Vec2 pivot) {
    ++photosTaken_;
    Renderer& r = display_.renderer();
    const bool targets = photoTargets(width, height);
    std::shared_ptr<TargetTexture> target;
    if (targets && readyTargetIs(width, height)) target = std::move(readyTarget_);
    readyTarget_.reset();
    if (targets && !target) target = r.makeTarget(width, height);
    SDL_Texture* previous = SDL_GetRenderTarget(r.sdl());
    if (!target || SDL_SetRenderTarget(r.sdl(), target->texture) != 0)
        return RenderService::takePhoto(camera, width, height, pixelsPerWorldUnit, pivot);
    const std::uint64_t started = SDL_GetPerformanceCounter();
    r.beginPhoto();
    r.drawView(world_, camera, width, height, true);
    if (!r.software()) {
        // Opaque, by one fill that writes only alpha: no pass over the pixels here.
        const SDL_BlendMode alphaOnly =
            SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                       SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ZERO, SDL_BLENDOPERATION_ADD);
        SDL_BlendMode was = SDL_BLENDMODE_NONE;
        Uint8 cr = 0, cg = 0, cb = 0, ca = 0;
        SDL_GetRenderDrawBlendMode(r.sdl(), &was);
        SDL_GetRenderDrawColor(r.sdl(), &cr, &cg, &cb, &ca);
        if (SDL_SetRenderDrawBlendMode(r.sdl(), alphaOnly) == 0) {
            SDL_SetRenderDrawColor(r.sdl(), 0, 0, 0, 255);
            SDL_RenderFillRect(r.sdl(), nullptr);
        }
        SDL_SetRenderDrawBlendMode(r.sdl(), was);
        SDL_SetRenderDrawColor(r.sdl(), cr, cg, cb, ca);
    }
    SDL_SetRenderTarget(r.sdl(), previous);
    r.endPhoto();
    // Nothing waits for the draw here: the pixels are read after this frame.
    auto photo = std::make_shared<Photo>();
    photo->width = width;
    photo->height = height;
    photo->image = std::make_shared<Image>();  // its pixels come with the first rows read
    photo->sprite = Sprite::fromTarget(target, photo->image, width, height, pixelsPerWorldUnit, pivot);
    photo->finish = [this, p = photo.get()] { finishReading(p); };
    // The GPU's mark after the photo's draws: its rows are read once it has passed.
    std::unique_ptr<GpuFence> drawn = placeFence ? placeFence(r.sdl()) : nullptr;
    reading_.push_back({photo, std::move(target), 0, world_.time().frameCount, std::move(drawn)});
    log::debug("render: photo ", width, "x", height, " drawn in ",
               static_cast<int>(static_cast<double>(SDL_GetPerformanceCounter() - started) * 1000.0 /
                                static_cast<double>(SDL_GetPerformanceFrequency())),
               " ms into its target; read back over the next frames");
    return photo;
}

// Returns true when there is nothing more to do, which includes a lost texture and a failed read;
// the loop in finishReading() depends on that to end.
bool SdlRenderService::readRows(Reading& reading, int rows) {
    Photo& photo = *reading.photo;
    if (!reading.target->texture) return true;  // the renderer went: nothing more to read
    // The image is empty until the first band. It is assigned through the pointer, not replaced,
    // because the sprite was given the same Image.
    if (photo.image->width() != photo.width || photo.image->height() != photo.height)
        *photo.image = Image(photo.width, photo.height);
    // The last band is cut to what remains: at row 1072 of 1080, a request for 16 rows reads 8.
    rows = std::min(rows, photo.height - reading.row);
    SDL_Renderer* sdl = display_.renderer().sdl();
    SDL_Texture* previous = SDL_GetRenderTarget(sdl);
    bool read = SDL_SetRenderTarget(sdl, reading.target->texture) == 0;
    if (read) {
        const SDL_Rect band{0, reading.row, photo.width, rows};
        std::uint8_t* into = photo.image->data() + static_cast<std::size_t>(reading.row) * photo.width * 4;
        read = SDL_RenderReadPixels(sdl, &band, SDL_PIXELFORMAT_RGBA32, into, photo.width * 4) == 0;
    }
    SDL_SetRenderTarget(sdl, previous);
    if (!read) {
        log::warning("render: cannot read the photo's rows from ", reading.row, ": ", SDL_GetError());
        return true;  // what was read stays; the rest stays as it was made
    }
    reading.row += rows;
    return reading.row >= photo.height;
}

void SdlRenderService::readStep() {
    // A target made ahead for a photo that did not come (the show was left)
    // goes once nobody has asked for it for a while.
    if (readyTarget_ && world_.time().frameCount - readyAskedFrame_ > kReadyTargetFrames) readyTarget_.reset();
    if (reading_.empty()) return;
    Reading& reading = reading_.front();
    if (reading.takenInFrame == world_.time().frameCount) return;  // its frame is still being shown
    if (reading.drawn) {
        if (!reading.drawn->passed() && ++reading.fenceFrames < kMostFenceFrames) return;
        if (reading.fenceFrames > 0)
            log::debug("render: the photo's rows are read ", reading.fenceFrames, " frames after it, once the GPU ",
                       reading.fenceFrames < kMostFenceFrames ? "had drawn it" : "was given up on");
        reading.drawn.reset();  // passed, or waited for long enough (a lost context's never passes)
    }
    const std::size_t rowBytes = static_cast<std::size_t>(std::max(1, reading.photo->width)) * 4;
    const int rows = static_cast<int>(std::max<std::size_t>(16, readBytesPerStep / rowBytes));
    if (!readRows(reading, rows)) return;
    Reading read = std::move(reading);
    reading_.erase(reading_.begin());
    showSmaller(read);
    read.photo->markReady();
}

void SdlRenderService::showSmaller(Reading& reading) {
    // Its pixels are all read: from now on the photo is only shown, never
    // larger than about a third of a screen wide on the panel or a share
    // sheet, so a copy at half its size stands in for the full target (a
    // quarter of the memory) and the full one goes with its last holder.
    Photo& photo = *reading.photo;
    const std::shared_ptr<SpriteData>& data = photo.sprite.data();
    if (!data || data->target != reading.target || !reading.target->texture) return;
    const int w = std::max(1, photo.width / 2), h = std::max(1, photo.height / 2);
    Renderer& r = display_.renderer();
    std::shared_ptr<TargetTexture> smaller = r.makeTarget(w, h);
    if (!smaller) return;
    SDL_Renderer* sdl = r.sdl();
    SDL_Texture* previous = SDL_GetRenderTarget(sdl);
    if (SDL_SetRenderTarget(sdl, smaller->texture) != 0) return;
    SDL_SetTextureBlendMode(reading.target->texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(reading.target->texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(reading.target->texture, 255);
    const bool copied = SDL_RenderCopy(sdl, reading.target->texture, nullptr, nullptr) == 0;
    SDL_SetRenderTarget(sdl, previous);
    if (copied) data->target = std::move(smaller);
}

void SdlRenderService::finishReading(const Photo* photo) {
    for (std::size_t i = 0; i < reading_.size(); ++i) {
        if (reading_[i].photo.get() != photo) continue;
        Reading reading = std::move(reading_[i]);
        reading_.erase(reading_.begin() + static_cast<std::ptrdiff_t>(i));
        while (!readRows(reading, reading.photo->height)) {
        }
        showSmaller(reading);
        reading.photo->markReady();
        return;
    }
}

void SdlRenderService::finishPhotos() {
    while (!reading_.empty()) finishReading(reading_.front().photo.get());
}

std::size_t SdlRenderService::pictureCacheBytes() const {
    // draw_ is null until a fallback first needs it, and again after target() fails.
    return display_.renderer().pictureCacheBytes() + (draw_ ? draw_->pictureCacheBytes() : 0);
}

std::shared_ptr<Image> SdlRenderService::screenshot() {
    const int w = world_.screenWidth(), h = world_.screenHeight();
    // The null camera selects the whole frame at the world's screen size. If that fails, the
    // software renderer draws the same frame, and an empty image is the last answer.
    if (auto shared = drawShared(nullptr, w, h)) return shared;
    if (!target(w, h)) return std::make_shared<Image>();
    draw_->naive = naive;
    draw_->drawFrame(world_, w, h);
    SDL_RenderFlush(renderer_);
    return std::make_shared<Image>(readSurface(surface_));
}

}  // namespace engine
