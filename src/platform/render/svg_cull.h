// Taking out of an SVG document the simple shapes that lie wholly outside a
// rectangle, before a part of a large picture is rasterised.
//
// The reader visits every shape for every row it makes, wherever the shape
// is, so a band of a background with hundreds of dots costs nearly as much
// per row as the whole picture. Only shapes whose bounds are plain to read
// go: a circle, ellipse, rect or line written as one tag, with number
// attributes, under nothing but plain or moved (translated) groups. Anything unsure stays,
// and documents with style sheets or <use> are left as they are. What is
// taken out could not have touched a pixel of the rectangle.
#pragma once

#include <string>

namespace engine {

struct UnitRect {
    double x = 0, y = 0, w = 0, h = 0;
};

// `seen` is in the root's user units; `slackX`/`slackY` widen it (e.g. a
// pixel or two of anti-aliasing, in those units). Strokes are allowed for
// with the widest stroke the document names.
std::string withoutShapesOutside(const std::string& doc, const UnitRect& seen, double slackX, double slackY);

}  // namespace engine
