// The orthographic camera and the virtual camera that drives it.
//
// Camera: its node's world position is the view centre; orthographicSize is
// half the visible height in world units. Screen coordinates are pixels with
// the origin at the bottom-left corner, y up (as Input gives them). A camera
// maps to the world's screen size unless it renders into a target.
//
// VirtualCamera: sits on the same node as the camera it drives (or names
// it). In the draw phase it sets the camera's size from its lens and offsets
// the camera by a smooth noise whose amplitude is noise.amplitudeGain (0 =
// still). The offset is visual only: the node's stored position is kept.
#pragma once

#include "platform/core/math.h"
#include "platform/core/node.h"

namespace engine {

class Camera : public Component {
public:
    float orthographicSize = 5;
    Color background{0, 0, 0, 1};
    bool isMain = true;  // the camera the screen shows
    // Neither shaken nor moved while its pictures are in use (a photo's own
    // camera): large pictures are cut to just what it sees, without the
    // margin a shaking camera needs.
    bool steady = false;

    // Conversions at the world's screen size (or the given viewport).
    Vec3 screenToWorldPoint(Vec3 screen) const;  // screen.z = depth from the camera (ignored)
    Vec3 worldToScreenPoint(Vec3 world) const;
    Vec3 screenToWorldPoint(Vec3 screen, int viewportWidth, int viewportHeight) const;
    Vec3 worldToScreenPoint(Vec3 world, int viewportWidth, int viewportHeight) const;
    // Visible width in world units at a viewport.
    float viewWidth(int viewportWidth, int viewportHeight) const;

    // Where the view centre is this frame (node position + virtual camera noise).
    Vec3 viewCentre() const { return node().worldPosition() + shakeOffset; }
    Vec3 shakeOffset{};  // set by a VirtualCamera
};

class VirtualCamera : public Component {
public:
    struct Lens {
        float orthographicSize = 5;
    } lens;
    struct Noise {
        float amplitudeGain = 0;
        float frequencyGain = 1;
        float amplitude = 0.08f;  // world units at gain 1
        float frequency = 9;      // cycles per second at gain 1
    } noise;
    Camera* camera = nullptr;  // null: the Camera on the same node

    VirtualCamera();
    // Applies the lens and the noise to the camera (the draw phase calls it;
    // tests may call it directly).
    void apply();

protected:
    void advance(const FrameTime& time) override;

private:
    void seedNoise();
    Vec3 noiseOffset() const;
    double phase_ = 0;      // noise cycles travelled
    float phases_[6] = {};  // random phase of each sine (effects randomness)
    bool seeded_ = false;
};

}  // namespace engine
