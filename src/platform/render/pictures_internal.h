// Small helpers the picture files share. Internal to the drawing side.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <unordered_set>

#include "platform/core/log.h"

namespace engine {

// A warning said once per text (a picture failing is not news every frame).
inline void logOnce(const std::string& what) {
    static std::unordered_set<std::string> said;
    if (said.insert(what).second) log::warning(what);
}

// Destroys a texture this renderer drew into, its storage with it (see display.cpp).
void destroyTargetTexture(SDL_Renderer* sdl, SDL_Texture* texture);

inline double nanosSince(std::uint64_t start) {
    return static_cast<double>(SDL_GetPerformanceCounter() - start) * 1e9 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace engine
