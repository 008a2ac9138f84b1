#include "svg_cull.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Tag {
    std::size_t begin = 0, end = 0;  // '<' .. one past '>'
    std::string_view name;
    bool closing = false, selfClosing = false;
    std::vector<std::pair<std::string_view, std::string_view>> attributes;

    std::optional<std::string_view> attribute(std::string_view key) const {
        for (const auto& [k, v] : attributes)
            if (k == key) return v;
        return std::nullopt;
    }
    // Attributes that clip or restyle what is inside or under them (a
    // transform is read on its own).
    bool changesGeometry() const {
        for (const char* key : {"style", "clip-path", "mask", "filter", "class"})
            if (attribute(key)) return true;
        return false;
    }
};

// The tag starting at doc[at] == '<'; false when it cannot be read plainly.
bool readTag(std::string_view doc, std::size_t at, Tag& tag) {
    tag = {};
    tag.begin = at;
    std::size_t p = at + 1;
    if (p < doc.size() && doc[p] == '/') {
        tag.closing = true;
        ++p;
    }
    const std::size_t nameStart = p;
    while (p < doc.size() && !isSpace(doc[p]) && doc[p] != '>' && doc[p] != '/') ++p;
    tag.name = doc.substr(nameStart, p - nameStart);
    if (tag.name.empty()) return false;
    while (p < doc.size()) {
        while (p < doc.size() && isSpace(doc[p])) ++p;
        if (p >= doc.size()) return false;
        if (doc[p] == '>') {
            tag.end = p + 1;
            return true;
        }
        if (doc[p] == '/') {
            if (p + 1 >= doc.size() || doc[p + 1] != '>') return false;
            tag.selfClosing = true;
            tag.end = p + 2;
            return true;
        }
        const std::size_t keyStart = p;
        while (p < doc.size() && !isSpace(doc[p]) && doc[p] != '=' && doc[p] != '>' && doc[p] != '/') ++p;
        const std::string_view key = doc.substr(keyStart, p - keyStart);
        while (p < doc.size() && isSpace(doc[p])) ++p;
        if (p >= doc.size() || doc[p] != '=') return false;
        ++p;
        while (p < doc.size() && isSpace(doc[p])) ++p;
        if (p >= doc.size() || (doc[p] != '"' && doc[p] != '\'')) return false;
        const std::size_t close = doc.find(doc[p], p + 1);
        if (close == std::string_view::npos) return false;
        tag.attributes.emplace_back(key, doc.substr(p + 1, close - p - 1));
        p = close + 1;
    }
    return false;
}

// A plain number ("12", "-3.5", "1e2"); nothing for units or lists.
std::optional<double> number(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    if (text.empty() || text.size() > 40) return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return v;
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
    if (doc.find("<style") != std::string_view::npos || doc.find("<use") != std::string_view::npos ||
        doc.find("<!") != std::string_view::npos)
        return text;

    // Pass 1: every tag readable, and the widest stroke named anywhere.
    std::vector<Tag> tags;
    double widestStroke = 1;
    for (std::size_t at = doc.find('<'); at != std::string_view::npos; at = doc.find('<', at)) {
        if (doc.compare(at, 2, "<?") == 0) {
            const std::size_t end = doc.find("?>", at);
            if (end == std::string_view::npos) return text;
            at = end + 2;
            continue;
        }
        Tag tag;
        if (!readTag(doc, at, tag)) return text;
        if (const auto width = tag.attribute("stroke-width")) {
            const auto w = number(*width);
            if (!w) return text;
            widestStroke = std::max(widestStroke, std::abs(*w));
        }
        at = tag.end;
        tags.push_back(std::move(tag));
    }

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
        if (!parent.plain || tag.changesGeometry()) return std::nullopt;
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
                open.push_back({!tag.changesGeometry() && !tag.attribute("transform"), 0, 0});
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
