// Drawing a World through SDL's renderer: the one draw path of the window,
// the headless screen and the photo target.
//
// A Renderer draws into whatever its SDL_Renderer targets:
//   drawFrame():  clear with the main camera's background, the world through
//                 the main camera, then the screen canvases (overlays and the
//                 ones the main camera renders);
//   drawView():   the world through a given camera plus the canvases whose
//                 renderCamera is that camera (render-once, the photo).
// The world is every visible SpriteRenderer and every component that puts
// pieces on the draw list (draw_list.h: particles), sorted by sorting layer,
// order in layer, then tree order; the canvases are what their widgets put
// on the list. The renderer knows no kind above its own layer.
// What lies wholly under an opaque picture is not drawn, and an opaque
// picture is copied without blending.
//
// Speed: SDL's software renderer is fast only for unscaled, unmodulated
// copies, so SVG art is rasterised at the exact pixel size it is drawn at and
// pre-tinted, and kept in a bounded cache (least recently used goes first).
// World pieces (particles) use sizes in steps of about 6 %, drawn unscaled. `naive` turns
// all that off (one texture per sprite, scaled and colour-modulated per
// draw) so the benchmark can show the difference.
//
// Pictures (see pictures.cpp): a plain-colour picture is a filled rectangle,
// never a raster. A large picture mostly off the target is rasterised only
// over the part seen plus a margin for the camera's shake. A size within a
// few percent of one already made reuses it, scaled (small zooms). Nothing
// is made above the renderer's texture limit, and a picture that fails is
// not tried again. The cache's budget follows the screen size; a texture
// drawn in the current frame is never evicted. warm() queues the pictures a
// node will need; warmStep() makes them a few milliseconds at a time, in
// bands, so the frame that shows them finds them ready.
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

#include "async_pictures.h"
#include "camera.h"
#include "draw_list.h"
#include "image.h"
#include "svg_region.h"
#include "platform/core/math.h"
#include "sprite.h"
#include "stand_in.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace engine {

class World;
class Node;
struct SpriteData;
struct TargetTexture;
struct PictureTask;
class PictureWorker;

class SpriteRenderer;
class RetainedFrame;
struct DrawCommand;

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
    // An image drawn larger than it is stays at its own size and is
    // stretched smoothly where it is drawn. On where the drawing is
    // accelerated; SDL's software renderer is slow at scaled copies (and
    // rounds them by the clip), so there it is stretched once, ahead.
    bool stretchImagesWhereDrawn = false;  // set by the constructor
    // Screen frames kept in a target and drawn again only where they
    // changed (see frame_record.h); off: every frame drawn whole.
    bool retainFrames = false;
    // Tests: each kept frame is drawn whole again and compared (slow).
    bool checkRetainedFrames = false;
    // The label font (the asset folder's Comfortaa Bold that this process
    // finds by itself, unless changed before the first text).
    std::filesystem::path fontFile;
    // Bytes the cached pictures may take; 0: what the scene draws (the most
    // the last frames drew, plus the pictures warmed for what comes next and
    // a little room), never above budgetFor() the screen drawn.
    std::size_t cacheLimitBytes = 0;
    // The most a screen may keep: a few screenfuls of pictures.
    static std::size_t budgetFor(int width, int height);
    std::size_t cacheLimit() const;
    struct Stats {
        int draws = 0;             // copies this frame
        int rasterised = 0;        // pictures made this frame
        int fills = 0;             // plain-colour pictures filled this frame
        double blendedPixels = 0;  // pixels drawn blended this frame
        double copiedPixels = 0;   // pixels drawn as plain copies (opaque) this frame
        double hiddenPixels = 0;   // pixels of pictures not drawn, wholly under an opaque one
        std::size_t cachedBytes = 0;     // textures, plus pictures being warmed
        std::size_t cachedEntries = 0;
        std::size_t peakBytes = 0;       // the most cachedBytes has been
        std::size_t frameBytes = 0;      // of the textures drawn this frame
        std::size_t evictedInUse = 0;    // textures evicted in the frame that drew them (never, by design)
        std::size_t failures = 0;        // pictures that could not be made (each tried once)
        std::size_t textBytes = 0;       // of the labels kept (the counters' values among them)
        std::size_t labelsMade = 0;      // labels drawn by the font since the start
    };
    const Stats& stats() const { return stats_; }
    // What the cached pictures take now, in bytes.
    std::size_t pictureCacheBytes() const { return stats_.cachedBytes; }
    void clearCache();

    // Warming ahead: queue the pictures `subtree` (its sprites and widgets,
    // whether or not it is active yet) needs when seen through `camera` on a
    // width x height target. Only missing pictures are queued.
    // forPhoto: for a photo to come; what of it the photo does not draw
    // (a dancer caught in another pose at each round) goes once it is taken.
    void warm(const Node& subtree, const Camera& camera, int width, int height, bool forPhoto = false);
    // A subtree that will not be drawn after all (the show's other
    // background, once one is chosen): what was warmed or queued for its
    // sprites goes now, not when the budget gets round to it. A picture
    // the screen drew this frame or the last stays.
    void letGo(const Node& subtree);
    // Makes queued pictures for about `milliseconds`; false when none are left.
    bool warmStep(double milliseconds);
    std::size_t warmQueued() const { return jobs_.size(); }
    // Warm on a worker thread where there are threads (else in slices).
    bool warmOnWorker = true;
    // How many pictures a photo through `camera` would draw are still being
    // made away from the frame (asked for now, if they were not); 0 where
    // nothing is made away (the frame makes what it lacks).
    int madeAwayFor(const World& world, const Camera& camera, int width, int height);
    // Pictures under this many pixels are not counted there: the photo's
    // frame makes them itself (a fraction of a millisecond each) rather than
    // waiting for a heart of a burst at a new size every frame.
    double photoMakesBelowPixels = 128.0 * 128.0;
    // Cut large pictures to the part seen (off: always whole, for comparison).
    bool cutToView = true;
    // Before a screen frame, make the pictures it lacks side by side on
    // threads (where there are threads) rather than one after another.
    bool prepareInParallel = true;
    // A picture from the browser goes into its texture about this much a
    // frame (a 2624 x 1280 background over seven frames): a phone's browser
    // holds its one thread some 5 ms a band, not 50 for the whole.
    std::size_t uploadBytesPerFrame = 2u << 20;

    // Pictures made away from the frame (the browser's own reader); set by
    // default where the platform has one. While one is being made, the
    // frames draw the nearest size of it already made, or nothing.
    void setAsyncPictures(std::unique_ptr<AsyncPictures> maker);
    bool asyncPictures() const { return async_ != nullptr; }

    // A photo drawn by this renderer into one of its targets: pictures made
    // only for it are the first to go after endPhoto().
    void beginPhoto();
    void endPhoto();
    // A width x height texture this renderer draws into and a sprite shows
    // directly (the photo's target); null when it cannot. Destroyed with its
    // last holder, or with this renderer, whichever goes first.
    std::shared_ptr<TargetTexture> makeTarget(int width, int height);
    // The largest texture this renderer can make (0: no limit).
    int maxTextureWidth() const { return maxTextureW_; }
    int maxTextureHeight() const { return maxTextureH_; }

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
        PixelRect clip;         // the part of the w x h picture it holds
        int rw = 0, rh = 0;     // its texture's size (below the clip's only at the texture limit)
        std::uint64_t frame = 0;  // the last frame that drew it
        bool photoOnly = false;   // made for a photo and not drawn on the screen since
        std::uint64_t keepUntil = 0;  // warmed and not drawn yet: evicted last until this frame
        bool opaque = false;      // every pixel fully opaque: copied without blending
    };
    // A picture asked for: the sprite at w x h, of which `need` (pixels of
    // that picture) is seen; whole: all of it (rotated art).
    struct Want {
        const Sprite* sprite;
        int w, h;
        std::uint32_t tint;
        PixelRect need;
        bool mayScale;
        bool whole;
    };
    struct Got {
        SDL_Texture* texture = nullptr;
        Key key{};
        PixelRect clip;
        int rw = 0, rh = 0;
        bool opaque = false;
    };
    // A picture being made a band at a time.
    struct Job {
        Key key;
        PixelRect clip;
        int rw = 0, rh = 0;
        std::shared_ptr<SpriteData> data;
        SDL_Surface* surface = nullptr;
        int row = 0;
        bool photoOnly = false;
        std::shared_ptr<PictureTask> task;  // on the worker
        std::size_t pending = 0;            // bytes it holds, counted in the budget
        bool now = false;                   // wanted by the frame being prepared
        int async = 0;                      // its id away from the frame; -1: refused there, made here
        SDL_Texture* uploading = nullptr;   // its texture while its rows go in, a band a frame
        // Away from the frame, what the screen draws goes first: a screen
        // frame wanted it (last in frame screenAsked); warmed ahead, it
        // stays queued once the screen stops asking.
        bool forScreen = false;
        bool askedAhead = false;
        std::uint64_t screenAsked = 0;
    };
    struct Item {
        int layer, order;
        int tree;
        const SpriteRenderer* sprite;
        const WorldDrawable* pieces;  // or a component that fills pieces
    };
    // A sprite placed on the target: its rectangle in output pixels (top-left
    // origin), turn, pivot, mirroring and tint, as drawSprite() takes them.
    struct Placed {
        const Sprite* sprite = nullptr;
        float x = 0, y = 0, w = 0, h = 0;
        Color tint;
        float angle = 0, pivotX = 0.5f, pivotY = 0.5f;
        bool flipX = false, flipY = false;
        bool hidden = false;  // wholly under an opaque picture drawn after it
        const WorldDrawable* pieces = nullptr;  // or pieces of a component, drawn as they are
    };

    void beginFrame();
    void drawWorld(const World& world, const Camera& camera, int width, int height, bool clear);
    // `overlay`: the screen-space canvases too (a screen frame; a view, the photo, has none).
    void prepare(const World& world, const Camera* camera, int width, int height, bool overlay = true);
    // Queues, marked for now, the pictures a frame or view lacks (prepare()
    // then makes them; madeAwayFor() only counts them).
    void askForWhatIsLacking(const World& world, const Camera* camera, int width, int height, bool overlay);
    void collect(const Node& node, int& tree, bool evenInactive = false);
    void drawItem(const Item& item, const Camera& camera, int width, int height);
    bool place(const SpriteRenderer& s, const Camera& camera, int width, int height, Placed& placed) const;
    // Marks what lies wholly under an opaque picture drawn later; true when
    // one covers the whole target (no clear needed).
    bool hideCovered(std::vector<Placed>& placed);
    // The pixels a placed sprite is sure to cover with opaque ones, from a
    // picture already made at its exact size; false when none is known.
    bool opaqueCover(const Placed& p, PixelRect& cover) const;
    void drawPieces(const WorldDrawable& drawable, const Camera& camera, int width, int height);
    void drawCanvases(const World& world, const Camera* camera, bool screen, int width, int height);
    // The widgets under `node` (a canvas, or a stage being warmed).
    void drawLayer(const Node& node, const ScreenLayer* layer, int width, int height, bool warming);
    void drawScreenPiece(const ScreenPiece& piece);
    // Every draw goes through a command: drawn at once, or recorded for the
    // retained frame to draw where the frame changed.
    void submit(const DrawCommand& command);
    void beginRecording(int width, int height);
    void endRecording();
    // Textures go through here: one the frame being recorded draws waits for its end.
    void destroyTexture(SDL_Texture* texture);
    std::unique_ptr<RetainedFrame> retained_;
    std::vector<SDL_Texture*> doomed_;
    void drawPlain(const SpriteData& data, float x, float y, float w, float h, Color tint, float angle,
                   float pivotX, float pivotY);
    bool picture(const Want& want, Got& got);
    bool use(const Key& key, Entry& entry, Got& got);
    PixelRect clipFor(const Want& want) const;
    void textureSizeFor(const PixelRect& clip, int& rw, int& rh) const;
    Job makeJob(const Key& key, const PixelRect& clip, const std::shared_ptr<SpriteData>& data);
    bool advance(Job& job, double nanoseconds);  // false: failed
    bool takeFromWorker(Job& job, bool wait);     // false: failed, or not done and not waited for
    bool finish(Job& job);                       // makes the texture; false: failed
    static bool opaquePixels(const SDL_Surface* surface);
    void dropJob(Job& job);
    // The stand-ins (pictures_async.cpp): the nearest made size, within
    // nearFraction of each side (negative: any); what a frame draws while
    // `key` is made away from it (true: got is that, or nothing); making
    // them away from the frame, a slice of the frame's spare time.
    const Key* standIn(const Key& key, const PixelRect& need, double nearFraction, double least = 0,
                       double most = 0);
    // Whether the frame asks for `key`'s sprite at a size it did not ask for
    // last frame while it did ask for others then (a scale tween).
    bool changingSize(const Key& key);
    bool whileMade(const Want& want, const Key& key, const PixelRect& clip, Got& got);
    bool madeAway(const Job& job) const;
    bool waitsItsTurn(const Key& key, const PixelRect& need);
    // The order pictures are made in away from the frame: the screen's
    // now, then those warmed for the screen, then a photo's.
    static int rankOf(const Job& job) { return job.forScreen ? 0 : job.photoOnly ? 2 : 1; }
    // Pictures with the browser at once: a few of those warmed ahead, more
    // for the screen's own, so a screen frame's picture never queues behind
    // a photo's many; and how long a size the screen stopped asking for
    // (a density step, a finished tween) stays queued before it goes.
    static constexpr int kMostAwayAhead = 3;
    static constexpr int kMostAwayForScreen = 12;
    static constexpr std::uint64_t kScreenAskFrames = 30;
    void asyncStep(std::uint64_t started, double nanoseconds);
    // A picture the browser has made goes into its texture now, all of its
    // rows left (a photo cannot wait for the bands); false when it is not
    // ready there, or fails (then it is made here).
    bool landNow(Job& job);
    // Up to maxBytes more of a ready browser picture into its texture; once
    // all of it is in, the texture joins the cache (kept a while as warmed,
    // or as drawn now) and the job is let go, for the caller to erase. A
    // failure leaves it to be made here.
    AsyncPictures::Upload uploadSome(Job& job, std::size_t maxBytes, bool drawnNow);
    void insert(const Key& key, SDL_Texture* texture, const PixelRect& clip, int rw, int rh, bool photoOnly,
                bool opaque = false);
    void erase(const Key& key);
    void evict();
    void countBytes();
    void updateBudget(int width, int height);  // before a screen frame, from the last one
    void clearTextCache();
    SDL_Texture* textTexture(const std::string& text, float pixelSize, Color color, Color outline,
                             bool withOutline, int& w, int& h);

    SDL_Renderer* sdl_;
    bool software_ = false;
    int maxTextureW_ = 0, maxTextureH_ = 0;
    Stats stats_;
    std::unordered_map<Key, Entry, KeyHash> cache_;
    std::list<Key> lru_;  // front: most recently used
    std::unordered_map<std::uint64_t, std::vector<Key>> sizes_;  // the sizes kept per sprite and tint
    // The sizes each sprite and tint was asked for on the screen, this frame and the last.
    struct SizesAsked {
        std::uint64_t frame = 0;
        std::vector<std::pair<int, int>> now, before;
    };
    std::unordered_map<std::uint64_t, SizesAsked> asked_;
    std::unordered_map<Key, bool, KeyHash> failed_;   // pictures that could not be made
    std::list<Job> jobs_;
    double nanosPerPixel_ = 40;  // how fast pictures are made here, measured as they are
    std::vector<Item> items_;
    double hiddenPixels_ = 0;  // this frame's, as hideCovered() finds them
    std::vector<Placed> placed_;  // the world's sprites and emitters in drawing order
    struct Layer {
        const ScreenLayer* layer;
        const Node* node;
    };
    std::vector<Layer> canvases_;
    std::vector<WorldPiece> pieces_;         // scratch: one component's
    std::vector<ScreenPiece> screenPieces_;  // scratch: one widget's
    // New pictures per frame beyond which a sprite changing size every frame
    // (a scale tween) is drawn scaled from a size it has instead.
    static constexpr int kRasterBudget = 12;

    int rasterBudget_ = 0;
    int targetW_ = 0, targetH_ = 0;  // the target being drawn
    bool steadyView_ = false;        // the camera being drawn is steady: no shake margin
    std::uint64_t frame_ = 1;
    std::size_t screenBudget_ = 0;
    // The most a screen frame drew in this window of frames and the one
    // before (see updateBudget()).
    static constexpr std::uint64_t kDrawnWindowFrames = 60;
    std::size_t drawnNow_ = 0, drawnBefore_ = 0;
    std::size_t screenFrameBytes_ = 0;  // drawn by this frame for the screen
    std::size_t screenMost_ = 0;        // budgetFor() the screen
    std::size_t warmedBytes_ = 0;       // warmed and not drawn yet (counted in countBytes())
    static constexpr std::size_t kFewestBudgetBytes = 16u << 20;
    static constexpr std::size_t kTrimAfterBytes = 8u << 20;  // evicted at once: the heaps are trimmed
    std::uint64_t drawnSince_ = 0;
    std::size_t textureBytes_ = 0, pendingBytes_ = 0;
    std::unique_ptr<PictureWorker> worker_;
    std::unique_ptr<AsyncPictures> async_;
    std::vector<MadeSize> madeSizes_;  // scratch for standIn()
    bool warming_ = false;
    bool preparing_ = false;
    bool checkingAway_ = false;  // a dry run of a photo (madeAwayFor)
    int awayAsked_ = 0;          // pictures it found not made yet
    bool photo_ = false;
    bool warmingForPhoto_ = false;
    std::vector<Key> photoWarmed_;  // warmed for the coming photo (warm(..., forPhoto))
    void notePhotoWarm(const Key& key);

    struct TextCache;
    std::unique_ptr<TextCache> text_;
    std::vector<std::weak_ptr<TargetTexture>> targets_;  // made by makeTarget()
    void releaseTargets();
};

}  // namespace engine
