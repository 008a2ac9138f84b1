// Game time as one frame sees it.
//
// Scaled time is real time x time scale, with the frame delta capped so a
// stalled frame cannot jump a tween to its end. While an advert holds the
// time scale at 0, scaled waits, calls later, tweens and the shake stand
// still; real-time waits go on. Only the app layer reads the wall clock.
#pragma once

namespace engine {

struct FrameTime {
    float deltaTime = 0;          // scaled seconds since the previous frame (capped)
    float unscaledDeltaTime = 0;  // real seconds since the previous frame (capped)
    float timeScale = 1;
    double time = 0;        // scaled seconds since the world started
    double realTime = 0;    // real seconds since the world started (never capped)
    long long frameCount = 0;
    float maximumDeltaTime = 0.1f;
};

}  // namespace engine
