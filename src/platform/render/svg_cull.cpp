#include "svg_cull.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "svg_reader.h"

namespace engine {

namespace {

using svg::isSpace;
using svg::number;
using svg::Tag;

// Attributes that clip or restyle what is inside or under them (a transform
// is read on its own).
bool changesGeometry(const Tag& tag) {
    for (const char* key : {"style", "clip-path", "mask", "filter", "class"})
        if (tag.attribute(key)) return true;
    return false;
}

// The offset of "translate(x)", "translate(x,y)" or "translate(x y)"; nothing
// for any other transform.
std::optional<std::pair<double, double>> translation(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    constexpr std::string_view head = "translate(";
    if (text.substr(0, head.size()) != head || text.back() != ')') return std::nullopt;
    std::string_view args = text.substr(head.size(), text.size() - head.size() - 1);
    const std::size_t split = args.find_first_of(", ");
    const auto x = number(args.substr(0, split));
    if (!x) return std::nullopt;
    if (split == std::string_view::npos) return std::pair{*x, 0.0};
    std::string_view rest = args.substr(split + 1);
    while (!rest.empty() && (isSpace(rest.front()) || rest.front() == ',')) rest.remove_prefix(1);
    const auto y = number(rest);
    if (!y) return std::nullopt;
    return std::pair{*x, *y};
}

// Bounds of a simple shape in its own units, or nothing when unsure.
std::optional<UnitRect> boundsOf(const Tag& tag) {
    auto get = [&](const char* key, double fallback) -> std::optional<double> {
        const auto v = tag.attribute(key);
        return v ? number(*v) : std::optional<double>(fallback);
    };
    if (tag.name == "circle") {
        const auto cx = get("cx", 0), cy = get("cy", 0), r = get("r", 0);
        if (!cx || !cy || !r) return std::nullopt;
        return UnitRect{*cx - *r, *cy - *r, 2 * *r, 2 * *r};
    }
    if (tag.name == "ellipse") {
        const auto cx = get("cx", 0), cy = get("cy", 0), rx = get("rx", 0), ry = get("ry", 0);
        if (!cx || !cy || !rx || !ry) return std::nullopt;
        return UnitRect{*cx - *rx, *cy - *ry, 2 * *rx, 2 * *ry};
    }
    if (tag.name == "rect") {
        const auto x = get("x", 0), y = get("y", 0), w = get("width", 0), h = get("height", 0);
        if (!x || !y || !w || !h) return std::nullopt;
        return UnitRect{*x, *y, *w, *h};
    }
    if (tag.name == "line") {
        const auto x1 = get("x1", 0), y1 = get("y1", 0), x2 = get("x2", 0), y2 = get("y2", 0);
        if (!x1 || !y1 || !x2 || !y2) return std::nullopt;
        return UnitRect{std::min(*x1, *x2), std::min(*y1, *y2), std::abs(*x2 - *x1), std::abs(*y2 - *y1)};
    }
    return std::nullopt;
}

}  // namespace

std::string withoutShapesOutside(const std::string& text, const UnitRect& seen, double slackX, double slackY) {
    const std::string_view doc(text);
    // Every tag readable, nothing that could bring a shape back from elsewhere.
    svg::Document read = svg::read(doc);
    if (!read.complete || read.markup || read.styled) return text;
    double widestStroke = 1;
    for (const Tag& tag : read.tags) {
        if (const auto width = tag.attribute("stroke-width")) {
            const auto w = number(*width);
            if (!w) return text;
            widestStroke = std::max(widestStroke, std::abs(*w));
        }
    }
    const std::vector<Tag>& tags = read.tags;

    // Generous: two stroke widths on each side cover round and square caps
    // and a rect's mitred corners (the only corners these shapes have).
    const double padX = slackX + widestStroke * 2, padY = slackY + widestStroke * 2;
    const double x0 = seen.x - padX, y0 = seen.y - padY, x1 = seen.x + seen.w + padX, y1 = seen.y + seen.h + padY;

    // Pass 2: under plain (at most moved) groups, take out what lies wholly outside.
    struct Open {
        bool plain = false;  // may its children go?
        double dx = 0, dy = 0;  // where its children's units start
    };
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    std::vector<Open> open;
    bool sawRoot = false;
    // The element's own offset added to its parent's; nothing when it turns, scales or is unreadable.
    auto placed = [](const Tag& tag, const Open& parent) -> std::optional<Open> {
        if (!parent.plain || changesGeometry(tag)) return std::nullopt;
        Open here{true, parent.dx, parent.dy};
        if (const auto transform = tag.attribute("transform")) {
            const auto by = translation(*transform);
            if (!by) return std::nullopt;
            here.dx += by->first;
            here.dy += by->second;
        }
        return here;
    };
    for (const Tag& tag : tags) {
        if (tag.closing) {
            if (open.empty()) return text;
            open.pop_back();
            continue;
        }
        if (!sawRoot) {
            if (tag.name != "svg") return text;
            sawRoot = true;
            if (!tag.selfClosing)
                open.push_back({!changesGeometry(tag) && !tag.attribute("transform"), 0, 0});
            continue;
        }
        if (open.empty()) return text;
        const std::optional<Open> here = placed(tag, open.back());
        if (!tag.selfClosing) {
            open.push_back(here && tag.name == "g" ? *here : Open{});
            continue;
        }
        if (!here) continue;
        const auto bounds = boundsOf(tag);
        if (!bounds) continue;
        const double bx = bounds->x + here->dx, by = bounds->y + here->dy;
        const bool outside = bx + bounds->w < x0 || bx > x1 || by + bounds->h < y0 || by > y1;
        if (!outside) continue;
        out.append(doc.substr(copied, tag.begin - copied));
        copied = tag.end;
    }
    if (copied == 0) return text;
    out.append(doc.substr(copied));
    return out;
}

}  // namespace engine
