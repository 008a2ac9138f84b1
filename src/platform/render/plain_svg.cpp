// Telling a one-colour SVG (a single full rectangle) from art.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "sprite_data.h"
#include "svg_reader.h"

namespace engine {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts white, black, #rgb and #rrggbb. Any other text gives false and leaves c as it was,
// because c is assigned only once the whole text has been read.
bool paint(std::string_view text, Color& c) {
    if (text == "white") return c = Color::white(), true;
    if (text == "black") return c = Color::black(), true;
    if (text.size() != 4 && text.size() != 7) return false;
    if (text[0] != '#') return false;
    int d[6] = {};
    const bool shortForm = text.size() == 4;
    for (std::size_t k = 1; k < text.size(); ++k)
        if ((d[k - 1] = hexDigit(text[k])) < 0) return false;
    // A short digit stands for itself twice, and d * 17 equals d * 16 + d: #f80 gives 255, 136, 0,
    // the same as #ff8800.
    const int r = shortForm ? d[0] * 17 : d[0] * 16 + d[1];
    const int g = shortForm ? d[1] * 17 : d[2] * 16 + d[3];
    const int b = shortForm ? d[2] * 17 : d[4] * 16 + d[5];
    c = {r / 255.0f, g / 255.0f, b / 255.0f, 1};
    return true;
}

// The tolerance is 0.001 while b is at most 1 in size and grows with b above that, so a b of 500
// allows 0.5. Pass the reference value as b.
bool near(float a, float b) { return std::abs(a - b) <= 1e-3f * std::max(1.0f, std::abs(b)); }

bool length(std::string_view text, float& v) {
    const auto n = svg::length(text);
    if (n) v = static_cast<float>(*n);
    return n.has_value();
}

}  // namespace

// Writes colour only on success, so a false result leaves the caller's value alone.
bool plainColourOf(const std::string& text, const Sprite::Box& box, Color& colour) {
    // Exactly <svg ...><rect .../></svg>, nothing else in it.
    const svg::Document doc = svg::read(text);
    const svg::Tag* root = doc.root();
    if (!root || !doc.complete || doc.markup || doc.styled || doc.text || doc.tags.size() != 3 || root->selfClosing)
        return false;
    // These indexes rely on the check above for exactly three tags.
    const svg::Tag& rect = doc.tags[1];
    const svg::Tag& close = doc.tags[2];
    if (rect.name != "rect" || !rect.selfClosing || !close.closing || close.name != "svg") return false;
    for (const auto& a : root->attributes)
        if (a.name != "xmlns" && a.name != "viewBox" && a.name != "width" && a.name != "height" && a.name != "version")
            return false;  // a style, an opacity or a transform: not simply one colour
    // A missing width or height stays -1, which matches no box of zero or positive size.
    float x = 0, y = 0, w = -1, h = -1, opacity = 1, fillOpacity = 1;
    Color fill = Color::black();  // the default paint
    // An attribute not listed here, such as rx or transform, gives false because it could change
    // what is covered.
    for (const auto& a : rect.attributes) {
        const std::string_view name = a.name, value = a.value;
        bool ok = true;
        if (name == "x") ok = length(value, x);
        else if (name == "y") ok = length(value, y);
        else if (name == "width") ok = value == "100%" ? (w = box.width, true) : length(value, w);
        else if (name == "height") ok = value == "100%" ? (h = box.height, true) : length(value, h);
        else if (name == "fill") ok = paint(value, fill);
        else if (name == "opacity") ok = length(value, opacity);
        else if (name == "fill-opacity") ok = length(value, fillOpacity);
        else if (name == "stroke") ok = value == "none";
        else ok = false;
        if (!ok) return false;
    }
    if (!near(x, box.x) || !near(y, box.y) || !near(w, box.width) || !near(h, box.height)) return false;
    if (opacity < 0 || opacity > 1 || fillOpacity < 0 || fillOpacity > 1) return false;
    colour = fill;
    // With one shape the two opacities simply multiply: 0.5 and 0.5 give an alpha of 0.25.
    colour.a = opacity * fillOpacity;
    return true;
}

}  // namespace engine
