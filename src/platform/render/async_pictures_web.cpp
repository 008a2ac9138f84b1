// The browser's own SVG reader: the document goes into a blob URL, an Image
// decodes it, createImageBitmap makes it at the size asked for, all while
// the page's thread goes on (small ones together, in a sheet: pictures.js);
// the bitmap then goes straight into the SDL texture's WebGL texture
// (texSubImage2D from the bitmap: no copy through the WebAssembly heap, no
// conversion of ours).
#include <SDL.h>
#include <emscripten.h>

#include <cstring>

#include "async_pictures.h"

namespace engine {

namespace {

// clang-format off
EM_JS(int, vestalo_pictures_usable, (), {
    return typeof createImageBitmap === "function" && typeof Image === "function" && typeof Blob === "function" &&
           typeof URL === "function" && typeof GLctx === "object" && GLctx && Module.vestaloSheet ? 1 : 0;
});
// A small picture waits for flush() to go with the others in a sheet
// (pictures.js); a larger one starts at once.
EM_JS(int, vestalo_picture_start, (const char* document, int length, int width, int height), {
    var pictures = Module.vestaloPictures ||
                   (Module.vestaloPictures = { next: 1, made: new Map(), gathered: [], started: 0, landed: 0 });
    var id = pictures.next++;
    var entry = { state: 0, bitmap: null, error: "", dropped: false };
    pictures.made.set(id, entry);
    pictures.started++;
    var text = new TextDecoder().decode(HEAPU8.subarray(document, document + length));
    if (Module.vestaloSheet.small(width, height)) {
        pictures.gathered.push({ entry: entry, text: text, width: width, height: height });
        return id;
    }
    Module.vestaloSheet.lands([entry], Module.vestaloSheet.makeOne(text, width, height).then(function (b) { return [b]; }));
    return id;
});
// The gathered small pictures go, in sheets (alone when only one).
EM_JS(void, vestalo_pictures_flush, (), {
    var pictures = Module.vestaloPictures;
    if (!pictures || !pictures.gathered.length) return;
    var pieces = pictures.gathered.filter(function (p) { return !p.entry.dropped; });
    pictures.gathered = [];
    Module.vestaloSheet.split(pieces).forEach(function (some) {
        Module.vestaloSheet.lands(some.map(function (p) { return p.entry; }), Module.vestaloSheet.makeSheet(some));
    });
});
EM_JS(int, vestalo_picture_state, (int id), {
    var entry = Module.vestaloPictures && Module.vestaloPictures.made.get(id);
    return entry ? entry.state : -1;
});
// Why it failed: said on the console, where the browser's reason is.
EM_JS(void, vestalo_picture_error, (int id), {
    var entry = Module.vestaloPictures && Module.vestaloPictures.made.get(id);
    console.warn("[warning] render: the browser could not read a picture: " + (entry ? entry.error : "unknown"));
});
// Into the texture bound on GLctx's TEXTURE_2D (SDL_GL_BindTexture): up to
// maxBytes of rows from where the last call stopped (WebGL 2 takes a band
// of a bitmap; WebGL 1 takes it whole). 1: all in, 2: rows left, 0: failed.
// WebGL 2 is always told the band's size (a bitmap's own size is what it
// is measured by then, whatever it was made from).
EM_JS(int, vestalo_picture_upload, (int id, double maxBytes), {
    var pictures = Module.vestaloPictures;
    var entry = pictures && pictures.made.get(id);
    if (!entry) return 0;
    var bitmap = entry.bitmap;
    if (!bitmap) {
        pictures.made.delete(id);
        return 0;
    }
    var gl = GLctx;
    var from = entry.rowsIn || 0;
    var rows = bitmap.height - from;
    var bands = typeof WebGL2RenderingContext !== "undefined" && gl instanceof WebGL2RenderingContext;
    if (bands) rows = Math.max(1, Math.min(rows, Math.floor(maxBytes / (bitmap.width * 4))));
    try {
        gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
        if (bands) {
            gl.pixelStorei(gl.UNPACK_SKIP_ROWS, from);
            gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, from, bitmap.width, rows, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
            gl.pixelStorei(gl.UNPACK_SKIP_ROWS, 0);
        } else {
            gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
            rows = bitmap.height;
        }
    } catch (e) {
        if (bands) gl.pixelStorei(gl.UNPACK_SKIP_ROWS, 0);
        pictures.made.delete(id);
        bitmap.close();
        return 0;
    }
    entry.rowsIn = from + rows;
    if (entry.rowsIn < bitmap.height) return 2;
    pictures.made.delete(id);
    pictures.landed++;
    bitmap.close();
    return 1;
});
EM_JS(void, vestalo_picture_drop, (int id), {
    var pictures = Module.vestaloPictures;
    var entry = pictures && pictures.made.get(id);
    if (!entry) return;
    pictures.made.delete(id);
    entry.dropped = true;
    if (entry.bitmap) entry.bitmap.close();
});
// The largest side pictures.js gathers into sheets.
EM_JS(int, vestalo_sheet_most_side, (), {
    return Module.vestaloSheet.mostSide;
});
// clang-format on

class BrowserPictures : public AsyncPictures {
public:
    explicit BrowserPictures(SDL_Renderer* renderer)
        : renderer_(renderer), mostSheetSide_(vestalo_sheet_most_side()) {}

    void flush() override { vestalo_pictures_flush(); }
    double share(int width, int height) const override {
        return width <= mostSheetSide_ && height <= mostSheetSide_ ? kSheetShare : 1;
    }

    int start(const std::string& document, int width, int height) override {
        return vestalo_picture_start(document.data(), static_cast<int>(document.size()), width, height);
    }
    State state(int id) override {
        const int s = vestalo_picture_state(id);
        return s > 0 ? State::ready : s < 0 ? State::failed : State::pending;
    }
    std::string error(int id) override {
        vestalo_picture_error(id);
        return "the browser's reason is on the console";
    }
    Upload upload(int id, SDL_Texture* texture, std::size_t maxBytes) override {
        // SDL queues its draws: they go first, so the texture is not
        // changed under one of them.
        SDL_RenderFlush(renderer_);
        if (SDL_GL_BindTexture(texture, nullptr, nullptr) != 0) {
            vestalo_picture_drop(id);
            return Upload::failed;
        }
        const int got = vestalo_picture_upload(id, static_cast<double>(maxBytes));
        SDL_GL_UnbindTexture(texture);
        return got == 1 ? Upload::done : got == 2 ? Upload::more : Upload::failed;
    }
    void drop(int id) override { vestalo_picture_drop(id); }
    std::uint32_t format() const override { return SDL_PIXELFORMAT_ABGR8888; }  // R, G, B, A in memory: WebGL's RGBA

private:
    // Some eight pictures made together in a sheet go in the time one
    // larger one does.
    static constexpr double kSheetShare = 1.0 / 8;
    SDL_Renderer* renderer_;
    int mostSheetSide_;
};

}  // namespace

std::unique_ptr<AsyncPictures> browserPictures(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) return nullptr;
    // Only a WebGL renderer takes the bitmaps; the software one makes its own.
    if (std::strcmp(info.name, "opengles2") != 0 || !vestalo_pictures_usable()) return nullptr;
    return std::make_unique<BrowserPictures>(renderer);
}

}  // namespace engine
