/*
 * Picks, among the sizes of a picture already made, the closest one able to stand in for the
 * wanted size. A single pass filters by size and gap before checking coverage.
 */
#include "stand_in.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace engine {

int nearestMade(int w, int h, const PixelRect& need, const std::vector<MadeSize>& made, double nearFraction,
                double least, double most) {
    int best = -1;
    int bestGap = std::numeric_limits<int>::max();
    for (int i = 0; i < static_cast<int>(made.size()); ++i) {
        const MadeSize& k = made[static_cast<std::size_t>(i)];
        if (k.w == w && k.h == h) continue;
        if (least > 0 && (k.w < least * w || k.h < least * h)) continue;
        if (most > 0 && (k.w > most * w || k.h > most * h)) continue;
        const int gap = std::abs(k.w - w) + std::abs(k.h - h);
        if (nearFraction >= 0) {
            // The one-pixel floor keeps small pictures matchable: 0.01 of 20 would allow only 0.2.
            const bool near = std::abs(k.w - w) <= std::max(1.0, nearFraction * w) &&
                              std::abs(k.h - h) <= std::max(1.0, nearFraction * h);
            if (!near) continue;
        }
        // The gap is recorded only after coverage passes, so a closer size that fails it cannot
        // block a later one.
        if (gap >= bestGap) continue;
        const double fx = static_cast<double>(k.w) / w, fy = static_cast<double>(k.h) / h;
        // Rounds outward: x 5 to 15 at half size is 2.5 to 7.5, so 2 to 8 must be kept.
        const int x0 = static_cast<int>(std::floor(need.x * fx));
        const int y0 = static_cast<int>(std::floor(need.y * fy));
        const int x1 = std::min(k.w, static_cast<int>(std::ceil((need.x + need.w) * fx)));
        const int y1 = std::min(k.h, static_cast<int>(std::ceil((need.y + need.h) * fy)));
        if (!k.kept.contains({x0, y0, x1 - x0, y1 - y0})) continue;
        best = i;
        bestGap = gap;
    }
    return best;
}

}  // namespace engine
