// Pure easing functions, t in 0..1 -> eased progress. The tween layer uses
// easeOutQuad by default (no tween of the game picks another).
#pragma once

namespace engine {

inline float easeLinear(float t) { return t; }
inline float easeOutQuad(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }
inline float easeInOutQuad(float t) {
    return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
}

}  // namespace engine
