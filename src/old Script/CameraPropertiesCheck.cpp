/*
 * Chooses the orthographic size at scene start and gives it to both cameras. A stored size that
 * suits the screen is applied at once; otherwise the main camera's size is walked step by step
 * while two corner markers measure the view. The result is checked once more before it is stored,
 * and a failed walk falls back to the size the scene came with.
 */
#include "CameraPropertiesCheck.h"

#include <cmath>

#include "PrefKeys.h"
#include "platform/core/log.h"
#include "platform/core/prefstore.h"
#include "platform/core/world.h"

float CameraPropertiesCheck::cameraSize = 0;

namespace {
// Which way to walk is decided at 10.14, when to stop at 10.24.
constexpr float kChooseWidth = 10.14f;
// Also the reference for judging a size: with a misfit factor of 4, views from 2.56 to 40.96 units
// wide are accepted.
constexpr float kStopWidth = 10.24f;
constexpr float kStep = 0.01f;
constexpr float kMarkerDepth = 10;
}  // namespace

// An orthographic size is half the view's height, so the width is twice the size times the aspect
// ratio: size 9.1 on a 1080x1920 screen gives 2 * 9.1 * 0.5625, about 10.24. A screen without
// height gives 0 instead of a division by zero.
float CameraPropertiesCheck::viewWidthFor(float size) const {
    const int h = world().screenHeight();
    if (h <= 0) return 0;
    return 2 * size * static_cast<float>(world().screenWidth()) / static_cast<float>(h);
}

bool CameraPropertiesCheck::fitsScreen(float size) const {
    // Stops NaN and infinity as well as zero and negative sizes before they reach the comparison.
    if (!std::isfinite(size) || size <= 0) return false;
    if (world().screenWidth() <= 0 || world().screenHeight() <= 0) return true;  // nothing to judge by
    const float width = viewWidthFor(size);
    return width >= kStopWidth / kMaxMisfit && width <= kStopWidth * kMaxMisfit;
}

void CameraPropertiesCheck::placeMarkers() {
    const float width = static_cast<float>(world().screenWidth());
    leftSide->setWorldPosition(mainCam->screenToWorldPoint({0, 0, kMarkerDepth}));
    rightSide->setWorldPosition(mainCam->screenToWorldPoint({width, 0, kMarkerDepth}));
}

float CameraPropertiesCheck::markerDistance() const {
    return engine::distance(leftSide->worldPosition(), rightSide->worldPosition());
}

// The walk changes only mainCam, so this is where the virtual camera gets the size. It is
// optional, while mainCam must be set: onStart returns early without it.
void CameraPropertiesCheck::applySize() {
    mainCam->orthographicSize = cameraSize;
    if (cam) cam->lens.orthographicSize = cameraSize;
}

void CameraPropertiesCheck::onStart() {
    if (!mainCam) {
        engine::log::warning("camera fit: no camera to fit");
        return;
    }
    const float stored = prefs().getFloat(PrefKeys::CameraSize);
    // 0 stands for never fitted and goes on to the walk without a warning.
    if (stored != 0 && fitsScreen(stored)) {
        cameraSize = stored;
        applySize();
        engine::log::debug("Getting Player Pref");
        return;
    }
    if (stored != 0) {
        // Fitted on another screen (or damaged): on this one it would draw
        // the stage at many times its size, so it counts as never fitted.
        engine::log::warning("camera fit: the stored size ", stored, " cannot fit a ",
                             world().screenWidth(), "x", world().screenHeight(),
                             " screen (the view would be ", viewWidthFor(stored),
                             " units wide); fitting again");
    }
    if (!leftSide || !rightSide) {
        engine::log::warning("camera fit: no side markers to measure the view with");
        return;
    }

    // Remembered before the walk changes it, since both fallbacks below return to it.
    const float authoredSize = mainCam->orthographicSize;
    placeMarkers();
    float d = markerDistance();
    int steps = 0;
    bool gaveUp = false;
    // Too narrow a view grows until it reaches 10.24, then goes back one step. On 1080x1920 a
    // start at size 5 (5.625 wide) passes the mark near 9.11 and ends near 9.10.
    if (d < kChooseWidth) {
        for (;;) {
            d = markerDistance();
            const float s = mainCam->orthographicSize;
            if (d >= kStopWidth) {
                mainCam->orthographicSize = s - kStep;
                break;
            }
            if (++steps > kMaxFitSteps) {
                gaveUp = true;
                break;
            }
            // The markers hold world positions, so they must be placed again after each change of
            // size; otherwise the next measurement would repeat the old distance and the walk
            // would run to its limit.
            mainCam->orthographicSize = s + kStep;
            placeMarkers();
        }
    } else if (d > kChooseWidth) {
        for (;;) {
            d = markerDistance();
            const float s = mainCam->orthographicSize;
            // A start between 10.14 and 10.24 also comes here and ends at this first test, one
            // step larger than it was.
            if (d <= kStopWidth) {
                mainCam->orthographicSize = s + kStep;
                break;
            }
            if (++steps > kMaxFitSteps) {
                gaveUp = true;
                break;
            }
            mainCam->orthographicSize = s - kStep;
            placeMarkers();
            engine::log::debug(markerDistance());
        }
    }

    if (gaveUp) {
        // The view does not follow the size (not an orthographic camera, or no
        // screen width yet): keep the authored size and fit again next time.
        engine::log::warning("camera fit gave up after ", kMaxFitSteps,
                             " steps: the view width stays at ", d, "; keeping size ",
                             authoredSize);
        cameraSize = authoredSize;
        applySize();
        return;
    }

    cameraSize = mainCam->orthographicSize;
    if (!fitsScreen(cameraSize)) {
        engine::log::warning("camera fit ended at size ", cameraSize,
                             ", which does not fit the screen; keeping size ", authoredSize);
        cameraSize = authoredSize;
        applySize();
        return;
    }
    // Reached only by a size that passed fitsScreen, so the next start on the same screen accepts
    // it.
    prefs().setFloat(PrefKeys::CameraSize, cameraSize);
    engine::log::debug("Setting Player Pref");
    applySize();
}
