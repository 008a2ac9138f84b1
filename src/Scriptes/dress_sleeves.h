// Which sleeve pieces each dress brings: the upper-arm piece (both sides)
// and the lower-arm piece (both sides), by index into the girl's sleeve
// arrays, -1 for none. Dresses not listed have bare arms. The dress-up's
// wardrobe and anything else that dresses the girl (the menu) share it.
#pragma once

#include <array>
#include <string_view>

struct Sleeves {
    const char* dress;
    int upper;
    int lower;
};

inline constexpr std::array<Sleeves, 7> kSleeves{{{"dress3", 0, -1},
                                                  {"dress4", 1, 0},
                                                  {"dress5", 2, 1},
                                                  {"dress6", 3, -1},
                                                  {"dress7", 4, -1},
                                                  {"dress8", 5, -1},
                                                  {"dress9", 6, -1}}};

// The sleeves of a dress, or null for bare arms.
inline const Sleeves* sleevesOf(std::string_view dress) {
    for (const Sleeves& s : kSleeves)
        if (dress == s.dress) return &s;
    return nullptr;
}
