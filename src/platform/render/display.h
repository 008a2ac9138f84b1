// Where frames go: a real, resizable window with an accelerated renderer, or
// a headless software surface. Both are drawn by the same Renderer.
//
// SdlRenderService is the RenderService the game reaches: render-once (the
// photo) and the screen as drawn, both into a target of the display's own
// renderer so they draw from the screen's pictures; a size the renderer
// cannot target falls back to a software target with its own pictures.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw.h"
#include "gpu_fence.h"
#include "image.h"
#include "render_service.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

class World;

// Reads a software target's pixels into an image (RGBA, opaque).
Image readSurface(const SDL_Surface* surface);

class Display {
public:
    // A window of width x height (logged, null when none opens).
    static std::unique_ptr<Display> openWindow(int width, int height, const std::string& title);
    // A headless screen (a software surface; needs no video driver).
    static std::unique_ptr<Display> openHeadless(int width, int height);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool windowed() const { return window_ != nullptr; }
    SDL_Window* window() const { return window_; }
    SDL_Renderer* sdl() const { return renderer_; }
    Renderer& renderer() { return *draw_; }
    // Output size in pixels.
    int width() const;
    int height() const;
    // Headless: a new surface of this size. Windows follow their own size.
    void resize(int width, int height);
    // Shows the frame (window) or keeps it (headless).
    void present();
    // The pixels of the frame drawn so far (before present in a window).
    Image read() const;
    // The labels' font, for this renderer and every one it makes later.
    void setFontFile(const std::filesystem::path& file);
    // The window's icon (an SVG or PNG drawn at 256 pixels); false when it
    // cannot be read. Headless or in a page, nothing to do.
    bool setIcon(const std::filesystem::path& file);

private:
    Display() = default;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Renderer> draw_;
    std::filesystem::path fontFile_;  // empty: the renderer's own default
};

class SdlRenderService : public RenderService {
public:
    SdlRenderService(World& world, Display& display) : world_(world), display_(display) {}
    ~SdlRenderService() override;
    std::shared_ptr<Image> renderOnce(Camera& camera, int width, int height) override;
    // The photo drawn into a target of the screen's renderer, which its
    // sprite shows as it is; its pixels are read back by readStep(), a band
    // of rows after each frame. Elsewhere as renderOnce.
    std::shared_ptr<Photo> takePhoto(Camera& camera, int width, int height, float pixelsPerWorldUnit,
                                     Vec2 pivot) override;
    // After a frame: reads the next rows of the photos taken before this
    // frame (up to readBytesPerStep bytes of pixels, at least 16 rows).
    // Where the GPU can tell when it has drawn a photo (the browser), its
    // rows are read only after that, at most kMostFenceFrames frames later:
    // a read before would hold the frame until the GPU is done.
    void readStep();
    // Reads what is left of every photo now (the page is going away).
    void finishPhotos();
    std::size_t readBytesPerStep = 1536 * 1024;
    std::function<std::unique_ptr<GpuFence>(SDL_Renderer*)> placeFence = placeGpuFence;
    static constexpr int kMostFenceFrames = 30;
    // Photos taken since the start (the frame log names their frames).
    long long photosTaken() const { return photosTaken_; }
    // Draws the screen now, through the same path, into a screen-sized image.
    std::shared_ptr<Image> screenshot() override;
    void warm(Node& subtree, Camera& camera, int width, int height) override;
    void letGo(Node& subtree) override;
    void warmForPhoto(Node& subtree, Camera& camera, int width, int height) override;
    bool readyFor(Camera& camera, int width, int height) override;
    void getReadyForPhoto(int width, int height) override;
    // The pictures the screen's and the photo's renderers hold, in bytes.
    std::size_t pictureCacheBytes() const;
    bool naive = false;  // benchmark
    // false: draw photos with their own renderer and pictures (tests, benchmarks).
    bool shareScreenPictures = true;

private:
    bool target(int width, int height);
    // Into a target texture of the display's renderer; null when it cannot.
    std::shared_ptr<Image> drawShared(const Camera* camera, int width, int height);
    struct Reading {
        std::shared_ptr<Photo> photo;
        std::shared_ptr<TargetTexture> target;
        int row = 0;
        long long takenInFrame = 0;  // read from the next frame on
        std::unique_ptr<GpuFence> drawn;  // passed once the GPU has drawn it
        int fenceFrames = 0;              // frames it has been waited for
    };
    // Reads up to `rows` more rows; true once the photo is whole.
    bool readRows(Reading& reading, int rows);
    void finishReading(const Photo* photo);
    // Whether a photo of this size is drawn into a target of this renderer.
    bool photoTargets(int width, int height) const;
    // Once read, the photo is shown from a half-size copy of its target.
    void showSmaller(Reading& reading);
    World& world_;
    [[maybe_unused]] Display& display_;  // kept for the screen-sized paths
    std::vector<Reading> reading_;
    std::shared_ptr<TargetTexture> readyTarget_;  // made ahead for the next photo
    long long readyAskedFrame_ = 0;               // when it was last asked for
    static constexpr long long kReadyTargetFrames = 600;
    bool readyTargetIs(int width, int height) const;
    long long photosTaken_ = 0;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Renderer> draw_;
};

}  // namespace engine
