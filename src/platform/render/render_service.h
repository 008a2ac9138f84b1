// Drawing as the game sees it: render once through a camera into an image
// of any size (the photo), and the frame's screen image (screenshots).
// The SDL implementation serves both windowed and headless worlds.
#pragma once

#include <filesystem>
#include <memory>

#include "image.h"

namespace engine {

class Camera;
class Node;

class RenderService {
public:
    virtual ~RenderService() = default;
    // Draws the world as `camera` sees it, plus every canvas whose
    // renderCamera is that camera, into a new width x height image.
    virtual std::shared_ptr<Image> renderOnce(Camera& camera, int width, int height) = 0;
    // The screen as last drawn (drawn now when frames are not being drawn).
    virtual std::shared_ptr<Image> screenshot() = 0;
    // Makes ahead, a little each frame, the pictures `subtree` will need when
    // seen through `camera` on a width x height target (the next stage during
    // a transition). Active or not; nothing is drawn.
    virtual void warm(Node& /*subtree*/, Camera& /*camera*/, int /*width*/, int /*height*/) {}
};

}  // namespace engine
