// The Renderer's labels: fonts per pixel size and finished label pictures
// (fill over outline), least recently used dropped first. Internal.
#pragma once

#include <SDL_ttf.h>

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
    };
    std::map<int, Fonts> fonts;
    std::unordered_map<std::string, Label> labels;
    std::list<std::string> lru;
    bool ttfStarted = false;
    bool fontMissing = false;
    static constexpr std::size_t kMaxLabels = 96;
    ~TextCache();
    void clear();
};

}  // namespace engine
