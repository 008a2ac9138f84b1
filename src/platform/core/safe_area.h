// How far in from each edge of the screen, in screen pixels, a notch, a
// rounded corner or the system's bars take the screen: a platform fact (the
// page hands them over in a browser; the desktop has none unless asked with
// --safe-area).
#pragma once

namespace engine {

struct SafeAreaInsets {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const SafeAreaInsets&) const = default;
};

}  // namespace engine
