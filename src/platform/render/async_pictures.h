// Pictures made away from the frame and picked up when they are ready: in
// the browser, its own SVG reader makes a bitmap from the document of a
// picture's region (an image's decode(), then createImageBitmap at the size
// asked for) while the page's one thread goes on drawing frames, and the
// bitmap goes straight into a texture.
//
// The renderer asks for a picture with start(), looks at state() after its
// frames, and upload()s it into a texture of the picture's size in
// format(). Until then the frame draws a stand-in (stand_in.h).
//
// Must never: block (nothing here waits for a picture), or keep a picture
// once it is uploaded or dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class AsyncPictures {
public:
    enum class State { pending, ready, failed };
    virtual ~AsyncPictures() = default;
    // Starts making `document` (an SVG reading as exactly width x height
    // pixels); 0 when it cannot be started here.
    virtual int start(const std::string& document, int width, int height) = 0;
    virtual State state(int id) = 0;
    // Why it failed (once failed).
    virtual std::string error(int id) = 0;
    // Puts up to `maxBytes` more rows of a ready picture into `texture` (its
    // size, in format()), from the top: `more` while rows are left (a large
    // picture goes in over several frames, so no frame waits for all of
    // it), `done` once all are in; either `done` or `failed` lets it go.
    enum class Upload { done, more, failed };
    virtual Upload upload(int id, SDL_Texture* texture, std::size_t maxBytes) = 0;
    // Not wanted any more, whatever its state.
    virtual void drop(int id) = 0;
    // Starts what start() has gathered: the browser reads small pictures
    // asked for together as one document. Called after a frame's starts.
    virtual void flush() {}
    // The share of one picture at the maker's a picture of this size takes
    // (the small ones made together take less).
    virtual double share(int width, int height) const {
        (void)width;
        (void)height;
        return 1;
    }
    // The SDL pixel format of the textures upload() fills.
    virtual std::uint32_t format() const = 0;
};

// The browser's own reader where `renderer` can take its bitmaps (WebGL);
// null elsewhere (the desktop makes its pictures itself).
std::unique_ptr<AsyncPictures> browserPictures(SDL_Renderer* renderer);

}  // namespace engine
