#include "screen_fit.h"

#include <algorithm>

#include "platform/core/world.h"

namespace scenes {

float AspectLayout::wideness(int w, int h) {
    if (h <= 0) return 1;
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    return std::clamp((aspect - 4.0f / 3.0f) / (20.0f / 9.0f - 4.0f / 3.0f), 0.0f, 1.0f);
}

void AspectLayout::place() {
    const float t = wideness(world().screenWidth(), world().screenHeight());
    const engine::Vec3 old = node().localPosition();
    node().setLocalPosition({narrow.at.x + (wide.at.x - narrow.at.x) * t,
                             narrow.at.y + (wide.at.y - narrow.at.y) * t, old.z});
    const float s = narrow.scale + (wide.scale - narrow.scale) * t;
    node().setLocalScale({s, s, 1});
}

void KeepUnderViewTop::place() {
    if (!camera) return;
    // The camera's own place: the shake and noise must not move the row.
    const float viewTop = camera->node().worldPosition().y + camera->orthographicSize;
    const float top = viewTop - margin * 2 * camera->orthographicSize;
    const engine::Node* parent = node().parent();
    const float parentY = parent ? parent->worldPosition().y : 0;
    float scale = authoredScale;
    float y = parentY + authoredY;
    if (y + halfHeight * scale > top) {
        y = top - halfHeight * scale;  // slide down under the top
        if (y - halfHeight * scale < floorY) {
            // Too short a view for the authored size: shrink to fit between.
            scale = std::clamp((top - floorY) / (2 * halfHeight), 0.0f, authoredScale);
            y = floorY + halfHeight * scale;
        }
    }
    const engine::Vec3 old = node().localPosition();
    node().setLocalPosition({old.x, y - parentY, old.z});
    node().setLocalScale({scale, scale, 1});
}

}  // namespace scenes
