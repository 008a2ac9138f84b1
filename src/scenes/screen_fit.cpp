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
    // The interface's own shape: the safe area's.
    const engine::World::Area safe = world().safeArea();
    const float t = wideness(safe.width, safe.height);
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
    // Under the top inset too (a notch or the status bar), with the margin.
    const float inset = static_cast<float>(world().safeAreaInsets().top) /
                        static_cast<float>(std::max(1, world().screenHeight()));
    const float top = viewTop - (margin + std::min(inset, 0.5f)) * 2 * camera->orthographicSize;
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
    scale = std::min(scale, besideButtons(y, scale));
    const engine::Vec3 old = node().localPosition();
    node().setLocalPosition({old.x, y - parentY, old.z});
    node().setLocalScale({scale, scale, 1});
}

float KeepUnderViewTop::besideButtons(float y, float scale) const {
    const int w = world().screenWidth(), h = world().screenHeight();
    if (halfWidth <= 0 || camera->orthographicSize <= 0) return scale;
    const float pixelsPerUnit = static_cast<float>(h) / (2 * camera->orthographicSize);
    const engine::Vec3 cam = camera->node().worldPosition();
    const float centreX = 0.5f * static_cast<float>(w) + (node().worldPosition().x - cam.x) * pixelsPerUnit;
    const float centreY = 0.5f * static_cast<float>(h) + (y - cam.y) * pixelsPerUnit;
    const float gap = margin * static_cast<float>(h);
    float most = scale;
    for (const engine::ui::Widget* widget : keepClearOf) {
        if (!widget || !widget->shown()) continue;
        const engine::ui::Widget::Rect r = widget->screenRect();
        const float band = halfHeight * most * pixelsPerUnit;
        if (r.y > centreY + band || r.y + r.height < centreY - band) continue;  // above or below the row
        const float room = r.x >= centreX ? r.x - centreX - gap : centreX - (r.x + r.width) - gap;
        most = std::clamp(room / (halfWidth * pixelsPerUnit), 0.0f, most);
    }
    return std::max(most, 0.4f * authoredScale);  // never shrunk out of sight
}

void KeepBesideNotch::place() {
    if (!camera || camera->orthographicSize <= 0) return;
    const int w = world().screenWidth(), h = world().screenHeight();
    const engine::SafeAreaInsets& insets = world().safeAreaInsets();
    const float pixelsPerUnit = static_cast<float>(h) / (2 * camera->orthographicSize);
    const float camX = camera->node().worldPosition().x;
    const float parentX = node().parent() ? node().parent()->worldPosition().x : 0;
    const float edgeL = 0.5f * static_cast<float>(w) + (parentX + centreX - halfWidth - camX) * pixelsPerUnit;
    const float edgeR = 0.5f * static_cast<float>(w) + (parentX + centreX + halfWidth - camX) * pixelsPerUnit;
    const float gap = margin * static_cast<float>(h);
    float shift = 0;  // screen pixels, only ever inwards from an inset
    if (insets.left > 0 && edgeL < insets.left + gap) shift = insets.left + gap - edgeL;
    if (insets.right > 0 && edgeR > w - insets.right - gap) shift = (w - insets.right - gap) - edgeR;
    const engine::Vec3 old = node().localPosition();
    node().setLocalPosition({shift / pixelsPerUnit, old.y, old.z});
}

void CoverOrClear::onStart() {
    authoredY_ = node().localPosition().y;
    place();
}

void CoverOrClear::place() {
    const engine::Vec3 at = node().localPosition();
    node().setLocalPosition({at.x, authoredY_, at.z});
    node().setLocalScale({1, 1, 1});
    if (!camera || card.empty()) return;
    const int w = world().screenWidth(), h = world().screenHeight();
    float top = -1e9f, bottom = 1e9f;
    const engine::ui::Canvas* canvas = nullptr;
    for (const engine::ui::Widget* part : card) {
        if (!part || !part->shown()) continue;
        const engine::ui::Widget::Rect r = part->screenRect();
        top = std::max(top, r.y + r.height);
        bottom = std::min(bottom, r.y);
        canvas = part->canvas();
    }
    if (!canvas || top < bottom) return;
    const float scale = canvas->layoutScale(w, h);
    if (scale <= 0) return;
    const float stripTopPx = camera->worldToScreenPoint({0, stripTop, 0}).y;
    const float stripBottomPx = camera->worldToScreenPoint({0, stripBottom, 0}).y;
    const float gap = margin * static_cast<float>(h);
    if (top <= stripBottomPx - gap || top >= stripTopPx + gap) return;  // clear above, or hidden whole
    // Up, to hide it, when the title leaves room; else down, to show it
    // whole, when the widget below leaves room; else a little smaller.
    const float up = stripTopPx + gap - top, down = stripBottomPx - gap - top;
    if (!above || !above->shown() || top + up <= above->screenRect().y - gap) {
        node().setLocalPosition({at.x, authoredY_ + up / scale, at.z});
    } else if (!below || !below->shown() || bottom + down >= below->screenRect().y + below->screenRect().height + gap) {
        node().setLocalPosition({at.x, authoredY_ + down / scale, at.z});
    } else {
        // Shrunk about its middle (the card is centred on its node), its top under the strip.
        const float centre = 0.5f * (top + bottom);
        const float shrink = std::clamp((stripBottomPx - gap - centre) / std::max(1.0f, top - centre), 0.5f, 1.0f);
        node().setLocalScale({shrink, shrink, 1});
    }
}

}  // namespace scenes
