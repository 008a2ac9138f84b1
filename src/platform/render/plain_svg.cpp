// Telling a one-colour SVG (a single full rectangle) from art.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "sprite_data.h"

namespace engine {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// name="value" pairs of one tag's inside (after its element name); false when
// the tag is not plain attributes.
bool attributes(const std::string& inside, std::vector<std::pair<std::string, std::string>>& out) {
    std::size_t i = 0;
    while (true) {
        while (i < inside.size() && isSpace(inside[i])) ++i;
        if (i >= inside.size()) return true;
        const std::size_t nameStart = i;
        while (i < inside.size() && !isSpace(inside[i]) && inside[i] != '=') ++i;
        std::string name = inside.substr(nameStart, i - nameStart);
        while (i < inside.size() && isSpace(inside[i])) ++i;
        if (name.empty() || i >= inside.size() || inside[i] != '=') return false;
        ++i;
        while (i < inside.size() && isSpace(inside[i])) ++i;
        if (i >= inside.size() || (inside[i] != '"' && inside[i] != '\'')) return false;
        const std::size_t end = inside.find(inside[i], i + 1);
        if (end == std::string::npos) return false;
        out.emplace_back(std::move(name), inside.substr(i + 1, end - i - 1));
        i = end + 1;
    }
}

bool number(const std::string& text, float& v) {
    if (text.empty()) return false;
    char* end = nullptr;
    v = std::strtof(text.c_str(), &end);
    if (end == text.c_str()) return false;
    if (std::string(end) == "px") return true;
    return *end == '\0';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool paint(const std::string& text, Color& c) {
    if (text == "white") return c = Color::white(), true;
    if (text == "black") return c = Color::black(), true;
    if (text.size() != 4 && text.size() != 7) return false;
    if (text[0] != '#') return false;
    int d[6] = {};
    const bool shortForm = text.size() == 4;
    for (std::size_t k = 1; k < text.size(); ++k)
        if ((d[k - 1] = hexDigit(text[k])) < 0) return false;
    const int r = shortForm ? d[0] * 17 : d[0] * 16 + d[1];
    const int g = shortForm ? d[1] * 17 : d[2] * 16 + d[3];
    const int b = shortForm ? d[2] * 17 : d[4] * 16 + d[5];
    c = {r / 255.0f, g / 255.0f, b / 255.0f, 1};
    return true;
}

bool near(float a, float b) { return std::abs(a - b) <= 1e-3f * std::max(1.0f, std::abs(b)); }

}  // namespace

bool plainColourOf(const std::string& doc, const Sprite::Box& box, Color& colour) {
    const std::size_t open = doc.find("<svg");
    const std::size_t close = open == std::string::npos ? open : doc.find('>', open);
    if (close == std::string::npos || doc[close - 1] == '/') return false;
    std::vector<std::pair<std::string, std::string>> root;
    if (!attributes(doc.substr(open + 4, close - open - 4), root)) return false;
    for (const auto& [name, value] : root)
        if (name != "xmlns" && name != "viewBox" && name != "width" && name != "height" && name != "version")
            return false;  // a style, an opacity or a transform: not simply one colour
    const std::size_t end = doc.find("</svg>", close);
    if (end == std::string::npos) return false;
    std::size_t a = close + 1, b = end;
    while (a < b && isSpace(doc[a])) ++a;
    while (b > a && isSpace(doc[b - 1])) --b;
    const std::string body = doc.substr(a, b - a);
    // Exactly one element: <rect .../>.
    if (body.rfind("<rect", 0) != 0 || body.size() < 7 || body.compare(body.size() - 2, 2, "/>") != 0 ||
        body.find('<', 1) != std::string::npos || !isSpace(body[5]))
        return false;
    std::vector<std::pair<std::string, std::string>> rect;
    if (!attributes(body.substr(5, body.size() - 7), rect)) return false;
    float x = 0, y = 0, w = -1, h = -1, opacity = 1, fillOpacity = 1;
    Color fill = Color::black();  // the default paint
    for (const auto& [name, value] : rect) {
        bool ok = true;
        if (name == "x") ok = number(value, x);
        else if (name == "y") ok = number(value, y);
        else if (name == "width") ok = value == "100%" ? (w = box.width, true) : number(value, w);
        else if (name == "height") ok = value == "100%" ? (h = box.height, true) : number(value, h);
        else if (name == "fill") ok = paint(value, fill);
        else if (name == "opacity") ok = number(value, opacity);
        else if (name == "fill-opacity") ok = number(value, fillOpacity);
        else if (name == "stroke") ok = value == "none";
        else ok = false;
        if (!ok) return false;
    }
    if (!near(x, box.x) || !near(y, box.y) || !near(w, box.width) || !near(h, box.height)) return false;
    if (opacity < 0 || opacity > 1 || fillOpacity < 0 || fillOpacity > 1) return false;
    colour = fill;
    colour.a = opacity * fillOpacity;
    return true;
}

}  // namespace engine
