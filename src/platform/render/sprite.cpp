#include "sprite.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/core/log.h"
#include "sprite_data.h"

namespace engine {

std::uint64_t nextSpriteId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

namespace {

// The value of attribute `name` in the opening <svg ...> tag, or "".
std::string svgAttribute(const std::string& tag, const std::string& name) {
    std::size_t at = 0;
    while ((at = tag.find(name, at)) != std::string::npos) {
        const bool startsWord = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\n' ||
                                           tag[at - 1] == '\t' || tag[at - 1] == '\r');
        std::size_t p = at + name.size();
        while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t')) ++p;
        if (startsWord && p < tag.size() && tag[p] == '=') {
            ++p;
            while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t')) ++p;
            if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
                const char quote = tag[p];
                const std::size_t end = tag.find(quote, p + 1);
                if (end != std::string::npos) return tag.substr(p + 1, end - p - 1);
            }
        }
        at += name.size();
    }
    return {};
}

// A length like "118", "118px" or "118.5"; 0 when it is not a plain number.
float svgLength(const std::string& text) {
    if (text.empty()) return 0;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || v <= 0) return 0;
    return v;
}

bool parseSvgBox(const std::string& doc, Sprite::Box& box) {
    const std::size_t open = doc.find("<svg");
    if (open == std::string::npos) return false;
    const std::size_t close = doc.find('>', open);
    if (close == std::string::npos) return false;
    const std::string tag = " " + doc.substr(open + 4, close - open - 4);
    const std::string viewBox = svgAttribute(tag, "viewBox");
    float v[4] = {0, 0, 0, 0};
    bool haveViewBox = false;
    if (!viewBox.empty()) {
        const char* p = viewBox.c_str();
        int n = 0;
        for (; n < 4; ++n) {
            while (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n') ++p;
            char* end = nullptr;
            v[n] = std::strtof(p, &end);
            if (end == p) break;
            p = end;
        }
        haveViewBox = n == 4 && v[2] > 0 && v[3] > 0;
    }
    const float w = svgLength(svgAttribute(tag, "width"));
    const float h = svgLength(svgAttribute(tag, "height"));
    if (haveViewBox) {
        box = {v[0], v[1], v[2], v[3]};
        return true;
    }
    if (w > 0 && h > 0) {
        box = {0, 0, w, h};
        return true;
    }
    return false;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

Sprite Sprite::fromFile(const std::filesystem::path& file, float unitsPerWorldUnit, Vec2 pivot) {
    Sprite sprite;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        log::error("sprite: cannot open ", file.string());
        return sprite;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto data = std::make_shared<SpriteData>();
    data->id = nextSpriteId();
    data->name = file.stem().string();
    data->source = file.string();
    data->unitsPerWorldUnit = unitsPerWorldUnit > 0 ? unitsPerWorldUnit : 200;
    data->pivot = pivot;
    if (lower(file.extension().string()) == ".png") {
        auto image = decodePng(bytes);
        if (!image) {
            log::error("sprite: cannot read ", file.string());
            return sprite;
        }
        data->box = {0, 0, static_cast<float>(image->width()), static_cast<float>(image->height())};
        data->image = std::make_shared<const Image>(std::move(*image));
    } else {
        const std::string doc(bytes.begin(), bytes.end());
        if (!parseSvgBox(doc, data->box)) {
            log::error("sprite: no size in ", file.string());
            return sprite;
        }
        data->svg = true;
        data->plain = plainColourOf(doc, data->box, data->plainColour);
        data->svgBytes = std::move(bytes);
    }
    sprite.data_ = std::move(data);
    return sprite;
}

Sprite Sprite::fromTarget(std::shared_ptr<TargetTexture> target, std::shared_ptr<const Image> image, int width,
                          int height, float pixelsPerWorldUnit, Vec2 pivot) {
    Sprite sprite;
    if (!target || width <= 0 || height <= 0) return sprite;
    auto data = std::make_shared<SpriteData>();
    data->id = nextSpriteId();
    data->name = "target";
    data->box = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    data->unitsPerWorldUnit = pixelsPerWorldUnit > 0 ? pixelsPerWorldUnit : 100;
    data->pivot = pivot;
    data->image = std::move(image);
    data->target = std::move(target);
    sprite.data_ = std::move(data);
    return sprite;
}

Sprite Sprite::fromImage(std::shared_ptr<const Image> image, float pixelsPerWorldUnit, Vec2 pivot) {
    Sprite sprite;
    if (!image || image->empty()) {
        log::error("sprite: made from an empty image");
        return sprite;
    }
    auto data = std::make_shared<SpriteData>();
    data->id = nextSpriteId();
    data->name = "image";
    data->box = {0, 0, static_cast<float>(image->width()), static_cast<float>(image->height())};
    data->unitsPerWorldUnit = pixelsPerWorldUnit > 0 ? pixelsPerWorldUnit : 100;
    data->pivot = pivot;
    // One colour all over (an overlay's plain pixel): a fill, not a picture.
    const std::uint8_t* p = image->data();
    const std::size_t count = static_cast<std::size_t>(image->width()) * static_cast<std::size_t>(image->height());
    bool same = true;
    for (std::size_t i = 1; i < count && same; ++i) same = std::equal(p, p + 4, p + i * 4);
    if (same) {
        data->plain = true;
        data->plainColour = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    data->image = std::move(image);
    sprite.data_ = std::move(data);
    return sprite;
}

Vec2 Sprite::worldSize() const {
    if (!data_) return {};
    return {data_->box.width / data_->unitsPerWorldUnit, data_->box.height / data_->unitsPerWorldUnit};
}

Vec2 Sprite::pivot() const { return data_ ? data_->pivot : Vec2{0.5f, 0.5f}; }

Sprite::Box Sprite::viewBox() const { return data_ ? data_->box : Box{}; }

Vec3 Sprite::framePlacement(Vec2 frameOrigin) const {
    if (!data_) return {};
    const Box& b = data_->box;
    // The pivot's point in frame units (y down).
    const float px = b.x + data_->pivot.x * b.width;
    const float py = b.y + (1 - data_->pivot.y) * b.height;
    return {(px - frameOrigin.x) / data_->unitsPerWorldUnit, -(py - frameOrigin.y) / data_->unitsPerWorldUnit, 0};
}

const std::string& Sprite::name() const {
    static const std::string none;
    return data_ ? data_->name : none;
}

std::shared_ptr<const Image> Sprite::image() const { return data_ ? data_->image : nullptr; }

int sortingLayerIndex(const std::string& name) {
    int i = 0;
    for (const char* layer : kSortingLayers) {
        if (name == layer) return i;
        ++i;
    }
    static std::set<std::string> warned;
    if (warned.insert(name).second) log::warning("sorting layer '", name, "' is unknown; drawn in Default");
    return 1;
}

std::unique_ptr<Component> SpriteRenderer::cloneFor(Node&) const {
    auto copy = std::make_unique<SpriteRenderer>(sprite);
    copy->color = color;
    copy->sortingLayer = sortingLayer;
    copy->sortingOrder = sortingOrder;
    copy->flipX = flipX;
    copy->visible = visible;
    return copy;
}

}  // namespace engine
