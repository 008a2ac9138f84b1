// The clip builders scene code uses.
#include <algorithm>

#include "anim.h"

namespace engine {

// Sorts its own copy of the keys; keys with equal times keep their given order. Each call adds a
// separate track.
AnimClip& AnimClip::key(const std::string& path, AnimProperty property, std::vector<Keyframe> keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    tracks.push_back({path, property, std::move(keys)});
    return *this;
}

// Sorting after each insertion lets events be added in any order; equal times keep the order of
// adding.
AnimClip& AnimClip::event(float time, std::string function) {
    events.push_back({time, std::move(function)});
    std::stable_sort(events.begin(), events.end(),
                     [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    return *this;
}

}  // namespace engine
