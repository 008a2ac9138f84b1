// Drawing as the game sees it: render once through a camera into an image
// of any size (the photo), and the frame's screen image (screenshots).
// The SDL implementation serves both windowed and headless worlds.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "image.h"
#include "sprite.h"

namespace engine {

class Camera;
class Node;

// A photo as the renderer hands it over: a sprite that shows it at once
// (drawn straight from its render target where the renderer can, so it is
// never converted at full size to be drawn small) and its pixels, which may
// be read back over the following frames. Main thread only.
class Photo {
public:
    Sprite sprite;
    std::shared_ptr<Image> image;  // RGBA, width x height once ready()
    int width = 0, height = 0;

    bool ready() const { return ready_; }
    // Runs `fn` on the frame loop once every pixel is in (at once if they are).
    void whenReady(std::function<void()> fn) {
        if (ready_) fn();
        else waiting_.push_back(std::move(fn));
    }
    // Someone needs the pixels this frame (a share, leaving the scene): the
    // rest is read now.
    void finishNow() {
        if (!ready_ && finish) finish();
    }

    // Once every pixel is in and kept elsewhere (the gallery's PNG): the
    // photo is shown from its target alone and these pixels are let go.
    void releasePixels() {
        if (!ready_) return;
        image.reset();
        sprite.dropTargetImage();
    }

    // For the renderer: reads what is left; cleared when the renderer goes.
    std::function<void()> finish;
    void markReady() {
        if (ready_) return;
        ready_ = true;
        finish = nullptr;
        auto waiting = std::move(waiting_);
        for (auto& fn : waiting) fn();
    }

private:
    bool ready_ = false;
    std::vector<std::function<void()>> waiting_;
};

class RenderService {
public:
    virtual ~RenderService() = default;
    // Draws the world as `camera` sees it, plus every canvas whose
    // renderCamera is that camera, into a new width x height image.
    virtual std::shared_ptr<Image> renderOnce(Camera& camera, int width, int height) = 0;
    // The same view as the show's photo: opaque, shown by `sprite` (with
    // these pixels per world unit and pivot), its pixels maybe still on the
    // way. Here, simply renderOnce made opaque; a renderer with targets keeps
    // the target to show and reads it back after the frame.
    virtual std::shared_ptr<Photo> takePhoto(Camera& camera, int width, int height, float pixelsPerWorldUnit,
                                             Vec2 pivot) {
        auto photo = std::make_shared<Photo>();
        photo->image = renderOnce(camera, width, height);
        if (photo->image && !photo->image->empty()) {
            std::uint8_t* p = photo->image->data();
            const std::size_t count =
                static_cast<std::size_t>(photo->image->width()) * static_cast<std::size_t>(photo->image->height());
            for (std::size_t i = 0; i < count; ++i) p[i * 4 + 3] = 255;
            photo->width = photo->image->width();
            photo->height = photo->image->height();
            photo->sprite = Sprite::fromImage(photo->image, pixelsPerWorldUnit, pivot);
        }
        photo->markReady();
        return photo;
    }
    // The screen as last drawn (drawn now when frames are not being drawn).
    virtual std::shared_ptr<Image> screenshot() = 0;
    // Makes ahead, a little each frame, the pictures `subtree` will need when
    // seen through `camera` on a width x height target (the next stage during
    // a transition). Active or not; nothing is drawn.
    virtual void warm(Node& /*subtree*/, Camera& /*camera*/, int /*width*/, int /*height*/) {}
    // The same for a photo to come: what of it the photo does not draw goes
    // once it is taken.
    virtual void warmForPhoto(Node& subtree, Camera& camera, int width, int height) { warm(subtree, camera, width, height); }
    // `subtree` will not be drawn after all: what was made ahead for it goes.
    virtual void letGo(Node& /*subtree*/) {}
    // Whether a photo through `camera` would find every picture it draws
    // made: false while some are still being made away from the frame (the
    // browser's reader), which are asked for now. Where pictures are made in
    // the frame (the desktop, headless) always true.
    virtual bool readyFor(Camera& /*camera*/, int /*width*/, int /*height*/) { return true; }
    // A photo of width x height comes soon: what it draws into is made now,
    // so the frame that takes it does not (a large target takes the GL
    // driver some milliseconds to make).
    virtual void getReadyForPhoto(int /*width*/, int /*height*/) {}
};

}  // namespace engine
