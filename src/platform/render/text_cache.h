// The Renderer's labels: fonts per pixel size and finished label pictures
// (fill over outline), least recently used dropped first. Internal.
#pragma once

#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>

#include "draw.h"

namespace engine {

struct Renderer::TextCache {
    struct Fonts {
        TTF_Font* fill = nullptr;
        TTF_Font* outline = nullptr;
        int outlineWidth = 0;
    };
    struct Label {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        std::list<std::string>::iterator lru;
        std::uint64_t frame = 0;  // the last frame that drew it
    };
    std::map<int, Fonts> fonts;
    std::unordered_map<std::string, Label> labels;
    std::list<std::string> lru;
    bool ttfStarted = false;
    bool fontMissing = false;
    std::size_t bytes = 0;
    // At most this many labels, and beyond this many bytes only those the
    // last two frames drew: a counter makes a label a value, every frame.
    static constexpr std::size_t kMaxLabels = 96;
    static constexpr std::size_t kMostBytes = 2u << 20;
    ~TextCache();
    void clear();
};

}  // namespace engine
