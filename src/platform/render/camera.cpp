/*
 * Maps points between screen pixels and world units for an orthographic view, and shakes that view
 * with smooth noise. The conversions start from viewCentre(), which includes the shake, so a
 * shaken frame and its pointer positions agree. VirtualCamera::advance() moves the noise along
 * with scaled time; apply() then writes the lens size and the offset into the Camera, where the
 * conversions read them.
 */
#include "camera.h"

#include <cmath>

#include "platform/core/time.h"
#include "platform/core/world.h"

namespace engine {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

// The height is fixed by orthographicSize and the width follows the aspect: size 5 at 2400 x 1080
// gives 10 * 2400 / 1080, about 22.2 units.
float Camera::viewWidth(int viewportWidth, int viewportHeight) const {
    if (viewportHeight <= 0) return 0;
    return 2 * orthographicSize * static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight);
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
    return screenToWorldPoint(screen, world().screenWidth(), world().screenHeight());
}

Vec3 Camera::worldToScreenPoint(Vec3 point) const {
    return worldToScreenPoint(point, world().screenWidth(), world().screenHeight());
}

Vec3 Camera::screenToWorldPoint(Vec3 screen, int w, int h) const {
    const Vec3 c = viewCentre();
    if (w <= 0 || h <= 0) return c;
    const float height = 2 * orthographicSize;
    const float width = viewWidth(w, h);
    return {c.x + (screen.x / static_cast<float>(w) - 0.5f) * width,
            c.y + (screen.y / static_cast<float>(h) - 0.5f) * height, c.z + screen.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 point, int w, int h) const {
    const Vec3 c = viewCentre();
    // Size 0 would divide by zero below, so it gives the zero vector; screenToWorldPoint() needs
    // no such check and answers a bad viewport with the view centre.
    if (w <= 0 || h <= 0 || orthographicSize <= 0) return {};
    const float height = 2 * orthographicSize;
    const float width = viewWidth(w, h);
    return {((point.x - c.x) / width + 0.5f) * static_cast<float>(w),
            ((point.y - c.y) / height + 0.5f) * static_cast<float>(h), point.z - c.z};
}

VirtualCamera::VirtualCamera() { wantsAdvance(); }

void VirtualCamera::seedNoise() {
    // The phases are drawn once: new ones on each apply() would make the view jump.
    if (seeded_) return;
    seeded_ = true;
    for (float& p : phases_) p = world().effectsRandom().range(0, static_cast<float>(kTwoPi));
}

Vec3 VirtualCamera::noiseOffset() const {
    // Three incommensurate sines per axis: smooth, never repeating visibly.
    static constexpr double kRates[3] = {1.0, 1.618, 2.414};
    static constexpr double kWeights[3] = {0.55, 0.3, 0.15};
    double x = 0, y = 0;
    for (int i = 0; i < 3; ++i) {
        x += kWeights[i] * std::sin(kTwoPi * kRates[i] * phase_ + phases_[i]);
        y += kWeights[i] * std::sin(kTwoPi * kRates[i] * phase_ * 0.93 + phases_[3 + i]);
    }
    // The weights add up to 1, so each axis stays within amplitude times gain, 0.08 units by
    // default.
    const double a = static_cast<double>(noise.amplitude) * noise.amplitudeGain;
    return {static_cast<float>(x * a), static_cast<float>(y * a), 0};
}

void VirtualCamera::apply() {
    Camera* target = camera ? camera : node().get<Camera>();
    if (!target) return;
    seedNoise();
    target->orthographicSize = lens.orthographicSize;
    target->shakeOffset = noise.amplitudeGain == 0 ? Vec3{} : noiseOffset();
}

void VirtualCamera::advance(const FrameTime& time) {
    // Scaled time: while an advert holds the time scale at 0 the shake stands still.
    phase_ += static_cast<double>(time.deltaTime) * noise.frequency * noise.frequencyGain;
}

}  // namespace engine
