// Drawing a World through SDL's renderer: the one draw path of the window,
// the headless screen and the photo target.
//
// A Renderer draws into whatever its SDL_Renderer targets:
//   drawFrame():  clear with the main camera's background, the world through
//                 the main camera, then the screen canvases (overlays and the
//                 ones the main camera renders);
//   drawView():   the world through a given camera plus the canvases whose
//                 renderCamera is that camera (render-once, the photo).
// The world is every visible SpriteRenderer and every Particles emitter,
// sorted by sorting layer, order in layer, then tree order.
//
// Speed: SDL's software renderer is fast only for unscaled, unmodulated
// copies, so SVG art is rasterised at the exact pixel size it is drawn at and
// pre-tinted, and kept in a bounded cache (least recently used goes first).
// Particles use sizes in steps of about 6 %, drawn unscaled. `naive` turns
// all that off (one texture per sprite, scaled and colour-modulated per
// draw) so the benchmark can show the difference.
//
// Must never: include game headers, or change the world it draws (the
// virtual cameras are applied by the caller, see applyVirtualCameras()).
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "camera.h"
#include "image.h"
#include "platform/core/math.h"
#include "sprite.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace engine {

class World;
class Node;
class SpriteRenderer;
class Particles;
namespace ui {
class Canvas;
class Widget;
}

// The first active camera marked isMain, else the first active camera; null when none.
Camera* findMainCamera(const World& world);
// Lets every active VirtualCamera set its camera's size and noise offset.
void applyVirtualCameras(World& world);

class Renderer {
public:
    explicit Renderer(SDL_Renderer* target);  // not owned
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    SDL_Renderer* sdl() const { return sdl_; }
    bool software() const { return software_; }

    // One screen frame at width x height output pixels (does not present).
    void drawFrame(const World& world, int width, int height);
    // The world as `camera` sees it plus the canvases it renders.
    void drawView(const World& world, const Camera& camera, int width, int height, bool clear = true);

    // Pieces, for the stand-ins' overlays (ads, share sheet) and tests.
    // A sprite into a rectangle of output pixels (top-left origin, y down).
    void drawSprite(const Sprite& sprite, float x, float y, float w, float h, Color tint,
                    float angleDegrees = 0, float pivotX = 0.5f, float pivotY = 0.5f,
                    bool flipX = false, bool flipY = false);
    void fillRect(float x, float y, float w, float h, Color color);
    // Text with its top-left corner at (x, y) output pixels; returns its size.
    Vec2 drawText(const std::string& text, float x, float y, float pixelSize, Color color,
                  Color outline, bool withOutline = true);
    Vec2 measureText(const std::string& text, float pixelSize);

    bool naive = false;  // benchmark: scale and modulate per draw
    // The label font (the bundled Comfortaa Bold unless changed before the first text).
    std::filesystem::path fontFile;
    // Bytes the cached pictures may take.
    std::size_t cacheLimitBytes = 160u << 20;
    struct Stats {
        int draws = 0;             // copies this frame
        int rasterised = 0;        // pictures made this frame
        std::size_t cachedBytes = 0;
        std::size_t cachedEntries = 0;
    };
    const Stats& stats() const { return stats_; }
    // What the cached pictures take now, in bytes.
    std::size_t pictureCacheBytes() const { return stats_.cachedBytes; }
    void clearCache();

private:
    struct Key {
        std::uint64_t id;
        int w, h;
        std::uint32_t tint;  // 0xRRGGBB pre-multiplied into the picture
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct Entry {
        SDL_Texture* texture = nullptr;
        std::size_t bytes = 0;
        std::list<Key>::iterator lru;
    };
    struct Item {
        int layer, order;
        int tree;
        const SpriteRenderer* sprite;
        const Particles* particles;
    };

    void beginFrame();
    void collect(const Node& node, int& tree);
    void drawItem(const Item& item, const Camera& camera, int width, int height);
    void drawParticles(const Particles& p, const Camera& camera, int width, int height);
    void drawCanvases(const World& world, const Camera* camera, bool screen, int width, int height);
    void drawWidget(const ui::Widget& widget, int width, int height);
    SDL_Texture* picture(const Sprite& sprite, int w, int h, std::uint32_t tint, bool mayScale,
                         int& gotW, int& gotH);
    SDL_Surface* rasterise(const Sprite& sprite, int w, int h, std::uint32_t tint);
    void evict();
    void clearTextCache();
    SDL_Texture* textTexture(const std::string& text, float pixelSize, Color color, Color outline,
                             bool withOutline, int& w, int& h);

    SDL_Renderer* sdl_;
    bool software_ = false;
    Stats stats_;
    std::unordered_map<Key, Entry, KeyHash> cache_;
    std::list<Key> lru_;  // front: most recently used
    std::unordered_map<std::uint64_t, Key> lastKey_;  // last picture made per sprite and tint
    std::vector<Item> items_;
    std::vector<const ui::Canvas*> canvases_;
    int rasterBudget_ = 0;

    struct TextCache;
    std::unique_ptr<TextCache> text_;
};

}  // namespace engine
