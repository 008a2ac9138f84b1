/*
 * Builds sprites from files, in-memory images or render targets, and works out their size and
 * placement in the world. Each factory starts with an empty handle and attaches a filled
 * SpriteData as its last step, so an early return gives an invalid sprite. Copies of a handle
 * share that data, and the size and placement queries divide its box by unitsPerWorldUnit.
 * Sorting-layer lookup and cloning of the drawing component also live here.
 */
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
#include "svg_reader.h"

namespace engine {

std::uint64_t nextSpriteId() {
    static std::atomic<std::uint64_t> next{1};
    // Post-increment hands out the old value, so ids start at 1 and SpriteData's default of 0 is
    // not given to a sprite. The atomic keeps ids distinct across threads.
    return next++;
}

namespace {

// The box the picture spans, from its root's viewBox, else its width and
// height (plain numbers, "px" allowed).
bool parseSvgBox(const std::string& text, Sprite::Box& box) {
    const svg::Document doc = svg::read(text, 1);
    const svg::Tag* root = doc.root();
    if (!root) return false;
    if (const auto viewBox = root->attribute("viewBox")) {
        double v[4];
        // A viewBox that does not parse, or has a side of zero or less, falls through to width and
        // height.
        if (svg::numbers(*viewBox, v, 4) && v[2] > 0 && v[3] > 0) {
            box = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3])};
            return true;
        }
    }
    const auto sideOf = [&](const char* name) {
        const auto text = root->attribute(name);
        const auto v = text ? svg::length(*text) : std::optional<double>();
        // A missing or unreadable side becomes 0, which the test below rejects.
        return v.value_or(0.0);
    };
    const double w = sideOf("width"), h = sideOf("height");
    if (w > 0 && h > 0) {
        box = {0, 0, static_cast<float>(w), static_cast<float>(h)};
        return true;
    }
    return false;
}

std::string lower(std::string s) {
    // The unsigned char cast matters: tolower is undefined for negative values, which a plain char
    // can hold for non-ASCII bytes.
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
    // Zero, negative and NaN all fail the comparison and take 200, so worldSize() and
    // framePlacement() do not divide by zero.
    data->unitsPerWorldUnit = unitsPerWorldUnit > 0 ? unitsPerWorldUnit : 200;
    data->pivot = pivot;
    // Lower-casing lets ".PNG" match; any other extension is read as SVG.
    if (lower(file.extension().string()) == ".png") {
        auto image = decodePng(bytes);
        if (!image) {
            log::error("sprite: cannot read ", file.string());
            return sprite;
        }
        // Take the size before the next line moves the image out.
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
        // The text above is a separate copy, so the bytes can be moved rather than copied again.
        data->svgBytes = std::move(bytes);
    }
    sprite.data_ = std::move(data);
    return sprite;
}

Sprite Sprite::fromTarget(std::shared_ptr<TargetTexture> target, std::shared_ptr<const Image> image, int width,
                          int height, float pixelsPerWorldUnit, Vec2 pivot) {
    Sprite sprite;
    // Only the target and the size are required; a null image is accepted, unlike in fromImage().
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
    // Compares each four-byte pixel with the first and stops at the first difference. A 1 x 1
    // image skips the loop and counts as plain.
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
    // A 400 x 100 box at 200 units per world unit is 2 x 0.5.
    return {data_->box.width / data_->unitsPerWorldUnit, data_->box.height / data_->unitsPerWorldUnit};
}

Vec2 Sprite::pivot() const { return data_ ? data_->pivot : Vec2{0.5f, 0.5f}; }

Sprite::Box Sprite::viewBox() const { return data_ ? data_->box : Box{}; }

Vec3 Sprite::framePlacement(Vec2 frameOrigin) const {
    if (!data_) return {};
    const Box& b = data_->box;
    // The pivot's point in frame units (y down).
    const float px = b.x + data_->pivot.x * b.width;
    // The pivot's y counts up from the bottom while the frame's counts down, hence 1 - y. With box
    // y 100, height 200 and pivot y 0.25, py is 250; a frame origin at y 50 and 200 units then
    // give a world y of -1.
    const float py = b.y + (1 - data_->pivot.y) * b.height;
    return {(px - frameOrigin.x) / data_->unitsPerWorldUnit, -(py - frameOrigin.y) / data_->unitsPerWorldUnit, 0};
}

const std::string& Sprite::name() const {
    // Static, so the returned reference stays valid for a sprite without data.
    static const std::string none;
    return data_ ? data_->name : none;
}

std::shared_ptr<const Image> Sprite::image() const { return data_ ? data_->image : nullptr; }

void Sprite::dropTargetImage() {
    // This drops only the sprite's own reference; a caller still holding the pointer from image()
    // keeps the pixels alive.
    if (data_ && data_->target) data_->image.reset();
}

int sortingLayerIndex(const std::string& name) {
    int i = 0;
    for (const char* layer : kSortingLayers) {
        if (name == layer) return i;
        ++i;
    }
    static std::set<std::string> warned;
    // insert() reports true only the first time a name is added, which limits the warning to once
    // per name.
    if (warned.insert(name).second) log::warning("sorting layer '", name, "' is unknown; drawn in Default");
    // The position of "Default" in kSortingLayers; keep the two in step if the layers are
    // reordered.
    return 1;
}

std::unique_ptr<Component> SpriteRenderer::cloneFor(Node&) const {
    // The clone shares the sprite's data, but the other fields are copied by hand, so a field
    // added to the class must be added here too.
    auto copy = std::make_unique<SpriteRenderer>(sprite);
    copy->color = color;
    copy->sortingLayer = sortingLayer;
    copy->sortingOrder = sortingOrder;
    copy->flipX = flipX;
    copy->visible = visible;
    return copy;
}

}  // namespace engine
