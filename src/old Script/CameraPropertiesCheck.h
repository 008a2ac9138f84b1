// Fits the orthographic camera to the phone's screen once per installation,
// so the stage spans about 10.24 world units across the screen's width, and
// stores the fitted size ("CameraSize"); every later scene start reuses it.
//
// The fit walks the size in steps of 0.01, measuring the view between two
// markers placed at the screen's bottom corners. The walk is bounded: a
// camera whose view does not follow its size keeps its authored size, the
// give-up is logged, and nothing is stored.
//
// A stored size is used as it is unless it cannot fit the present screen at
// all: not a positive finite number, or a view less than a quarter or more
// than four times the fitted width (a size fitted on another screen, e.g. a
// strip 4096x128 stores 0.16, which on a phone draws every sprite some 30
// times too big). Such a size counts as never fitted: logged, fitted again
// and the new size stored.
#pragma once

#include "platform/core/controller.h"
#include "platform/render/camera.h"

class CameraPropertiesCheck : public engine::Controller {
  public:
    engine::VirtualCamera* cam = nullptr;
    engine::Camera* mainCam = nullptr;
    engine::Node* leftSide = nullptr;   // marker at the screen's bottom-left corner
    engine::Node* rightSide = nullptr;  // marker at the screen's bottom-right corner
    static float cameraSize;            // the size in force, after reading or fitting

    // The most size steps one fit takes before it gives up.
    static constexpr int kMaxFitSteps = 10000;
    // How far a stored size's view may be from the fitted width, either way.
    static constexpr float kMaxMisfit = 4;

    void onStart() override;

  private:
    void placeMarkers();
    float markerDistance() const;
    void applySize();
    float viewWidthFor(float size) const;
    bool fitsScreen(float size) const;
};
