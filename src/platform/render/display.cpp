#include "display.h"

#include <SDL.h>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace engine {

Image readSurface(const SDL_Surface* surface) {
    if (!surface) return {};
    Image image(surface->w, surface->h);
    if (surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888) {
        // Our own targets: one pass, no converted copy.
        SDL_LockSurface(const_cast<SDL_Surface*>(surface));
        for (int y = 0; y < surface->h; ++y) {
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
    d->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!d->window_) {
        log::warning("display: no window: ", SDL_GetError());
        return nullptr;
    }
    SDL_SetWindowMinimumSize(d->window_, 320, 160);
    d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_ACCELERATED);
    if (!d->renderer_) d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!d->renderer_) {
        log::warning("display: no renderer: ", SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(d->renderer_, &info);
    log::info("display: window ", width, "x", height, " drawn by ", info.name);
    d->draw_ = std::make_unique<Renderer>(d->renderer_);
    return d;
}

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
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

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
    if (window_ || !surface_ || (surface_->w == width && surface_->h == height)) return;
    SDL_Surface* fresh = screenSurface(width, height);
    SDL_Renderer* renderer = fresh ? SDL_CreateSoftwareRenderer(fresh) : nullptr;
    if (!renderer) {
        if (fresh) SDL_FreeSurface(fresh);
        log::error("display: cannot resize: ", SDL_GetError());
        return;
    }
    draw_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    surface_ = fresh;
    renderer_ = renderer;
    draw_ = std::make_unique<Renderer>(renderer_);
}

void Display::present() { SDL_RenderPresent(renderer_); }

Image Display::read() const {
    if (surface_) {
        SDL_RenderFlush(renderer_);
        return readSurface(surface_);
    }
    const int w = width(), h = height();
    Image image(w, h);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.data(), w * 4) != 0)
        log::warning("display: cannot read the window: ", SDL_GetError());
    return image;
}

SdlRenderService::~SdlRenderService() {
    draw_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

bool SdlRenderService::target(int width, int height) {
    if (surface_ && surface_->w == width && surface_->h == height) return true;
    draw_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    renderer_ = nullptr;
    surface_ = screenSurface(width, height);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        log::error("render: no off-screen target ", width, "x", height, ": ", SDL_GetError());
        if (surface_) SDL_FreeSurface(surface_);
        surface_ = nullptr;
        return false;
    }
    // Kept between shots: the next photo of the same size reuses the pictures.
    draw_ = std::make_unique<Renderer>(renderer_);
    draw_->cacheLimitBytes = 96u << 20;
    return true;
}

std::shared_ptr<Image> SdlRenderService::renderOnce(Camera& camera, int width, int height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        log::error("render: refused a target of ", width, "x", height);
        return std::make_shared<Image>();
    }
    if (!target(width, height)) return std::make_shared<Image>();
    draw_->naive = naive;
    draw_->drawView(world_, camera, width, height, true);
    SDL_RenderFlush(renderer_);
    return std::make_shared<Image>(readSurface(surface_));
}

std::size_t SdlRenderService::pictureCacheBytes() const {
    return display_.renderer().pictureCacheBytes() + (draw_ ? draw_->pictureCacheBytes() : 0);
}

std::shared_ptr<Image> SdlRenderService::screenshot() {
    const int w = world_.screenWidth(), h = world_.screenHeight();
    if (!target(w, h)) return std::make_shared<Image>();
    draw_->naive = naive;
    draw_->drawFrame(world_, w, h);
    SDL_RenderFlush(renderer_);
    return std::make_shared<Image>(readSurface(surface_));
}

}  // namespace engine
