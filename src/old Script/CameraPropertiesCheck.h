// Fits the orthographic camera to the phone's screen once per installation,
// so the stage spans about 10.24 world units across the screen's width, and
// stores the fitted size ("CameraSize"); every later scene start reuses it.
//
// The fit walks the size in steps of 0.01, measuring the view between two
// markers placed at the screen's bottom corners. The walk is bounded: a
// camera whose view does not follow its size keeps its authored size, the
// give-up is logged, and nothing is stored.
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

    void onStart() override;

  private:
    void placeMarkers();
    float markerDistance() const;
    void applySize();
};
