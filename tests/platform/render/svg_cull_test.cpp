// Shapes outside a part of a picture are taken out before the part is made:
// only those plainly outside go, and the part's pixels stay exactly the same.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/render/svg_cull.h"
#include "platform/render/svg_region.h"

namespace engine {
namespace {

// The root has a viewBox of 400 by 400 and no width or height, so shape coordinates in a body are
// in the same user units as the rectangle given to the cull.
std::string doc(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 400 400\">" + body + "</svg>";
}

TEST(SvgCull, OnlyShapesPlainlyOutsideGo) {
    // Seen: 100..200 on both axes.
    const UnitRect seen{100, 100, 100, 100};
    // A case whose shape lies outside can still stay: the cull takes out just what it can prove is
    // outside, and a doubtful shape is kept.
    struct Case {
        const char* what;
        std::string body;
        bool stays;
    };
    // The numbers are chosen near the edge at 200. The circle at 215 with radius 20 starts at 195
    // and overlaps. The one at 230 starts at 210, but half of its 24 wide stroke reaches 12
    // further, to 198. Groups add up: 350 + 30 and 150 - 130 put a circle at 380, 20, still
    // outside, while scale(0.5) brings 350 to 175, inside.
    const std::vector<Case> cases = {
        {"a circle inside", R"x(<circle cx="150" cy="150" r="10" fill="red"/>)x", true},
        {"a circle far outside", R"x(<circle cx="350" cy="350" r="10" fill="red"/>)x", false},
        {"a circle overlapping the edge", R"x(<circle cx="215" cy="150" r="20" fill="red"/>)x", true},
        {"a circle whose stroke reaches in", R"x(<circle cx="230" cy="150" r="20" stroke="#000" stroke-width="24"/>)x",
         true},
        {"a rect outside", R"x(<rect x="0" y="0" width="50" height="50"/>)x", false},
        {"a rect spanning the view", R"x(<rect x="0" y="0" width="400" height="400"/>)x", true},
        {"an ellipse outside", R"x(<ellipse cx="300" cy="150" rx="40" ry="5"/>)x", false},
        {"a line outside", R"x(<line x1="0" y1="300" x2="400" y2="300" stroke="#000"/>)x", false},
        {"a line crossing", R"x(<line x1="0" y1="0" x2="400" y2="400" stroke="#000"/>)x", true},
        {"outside, under a plain group", R"x(<g fill="red"><g><circle cx="350" cy="20" r="5"/></g></g>)x", false},
        {"brought inside by a moved group", R"x(<g transform="translate(-200 0)"><circle cx="350" cy="150" r="5"/></g>)x",
         true},
        {"moved further out by groups", R"x(<g transform="translate(0,-130)"><g transform="translate(30)"><circle cx="350" cy="150" r="5"/></g></g>)x",
         false},
        {"outside, under a scaled group", R"x(<g transform="scale(0.5)"><circle cx="350" cy="350" r="5"/></g>)x", true},
        {"outside, under a group moved twice", R"x(<g transform="translate(-100) translate(-100)"><circle cx="350" cy="150" r="5"/></g>)x", true},
        {"outside, itself moved", R"x(<circle cx="350" cy="150" r="5" transform="translate(-200 0)"/>)x", true},
        {"outside, in defs", R"x(<defs><circle cx="350" cy="350" r="5"/></defs>)x", true},
        {"outside, in a clip path", R"x(<clipPath><rect x="300" y="300" width="5" height="5"/></clipPath>)x", true},
        {"outside, with units", R"x(<circle cx="350px" cy="350" r="5"/>)x", true},
        {"outside, styled", R"x(<circle cx="350" cy="350" r="5" style="fill:red"/>)x", true},
        {"outside, written with a closing tag", R"x(<circle cx="350" cy="350" r="5"></circle>)x", true},
    };
    const std::string marker = "cx=\"350\"";
    for (const Case& c : cases) {
        const std::string in = doc(c.body);
        const std::string out = withoutShapesOutside(in, seen, 1, 1);
        // A document that keeps its shape must come back byte for byte, so the whole string is
        // compared. One that loses it has to be shorter and still close its root.
        if (c.stays) {
            EXPECT_EQ(out, in) << c.what;
        } else {
            EXPECT_LT(out.size(), in.size()) << c.what;
            EXPECT_NE(out.find("</svg>"), std::string::npos) << c.what;
        }
    }
    // Documents that may reach shapes some other way are left whole.
    for (const std::string& body : {std::string(R"x(<style>.a{}</style><circle cx="350" cy="350" r="5"/>)x"),
                                   std::string(R"x(<circle id="d" cx="350" cy="350" r="5"/><use href="#d"/>)x"),
                                   std::string(R"x(<!-- x --><circle cx="350" cy="350" r="5"/>)x"),
                                   std::string(R"x(<circle cx="350" cy="350" r="5")x")}) {
        // Each body holds the circle at 350, 350 that goes when it stands alone, so an unchanged
        // result shows that the style, the use, the comment or the unfinished tag made the cull
        // hold back.
        EXPECT_EQ(withoutShapesOutside(doc(body), seen, 1, 1), doc(body)) << body;
    }
}

// The same document with every shape under a scale(1) group, which keeps
// them all: the reader then sees every shape.
std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Both documents draw the same shapes. The scale(1) group changes no coordinate, but shapes under
// a scale are kept, so the second document serves as the uncut reference for the first.
TEST(SvgCull, APartMadeWithoutTheShapesOutsideHasTheSamePixels) {
    // Dots and stroked shapes all over, many just beside the parts' edges.
    std::string shapes;
    // Steps of 23 and 29 give 18 rows of 14 circles, 252 in all, at uneven distances from the
    // edges of the parts.
    for (int y = 0; y < 400; y += 23)
        for (int x = 0; x < 400; x += 29) {
            // The radius runs from 3 to 11 and the stroke adds 2. At x 29, y 23 the sum 52 leaves
            // 7, so the radius is 10 and the ink reaches 12.
            shapes += "<circle cx=\"" + std::to_string(x) + "\" cy=\"" + std::to_string(y) + "\" r=\"" +
                      std::to_string(3 + (x + y) % 9) + "\" fill=\"#e8609a\" stroke=\"#4a2c40\" stroke-width=\"4\"/>";
            // With no fill, all the ink is stroke, and it reaches 3 beyond the rectangle's own
            // edges.
            if ((x + y) % 3 == 0)
                shapes += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                          "\" width=\"11\" height=\"7\" fill=\"none\" stroke=\"#205\" stroke-width=\"6\"/>";
            // Half the width is 4, and square caps carry the ink 4 past both ends, so the end
            // points alone don't bound the line.
            if ((x + y) % 5 == 0)
                shapes += "<line x1=\"" + std::to_string(x) + "\" y1=\"" + std::to_string(y) + "\" x2=\"" +
                          std::to_string(x + 15) + "\" y2=\"" + std::to_string(y + 4) +
                          "\" stroke=\"#0a0\" stroke-width=\"8\" stroke-linecap=\"square\"/>";
        }
    const std::string culled =
        doc("<g fill=\"#ff0\">" + shapes + "</g><g transform=\"translate(13,-21)\">" + shapes + "</g>");
    const std::string whole = doc("<g transform=\"scale(1)\"><g fill=\"#ff0\">" + shapes +
                                  "</g><g transform=\"translate(13,-21)\">" + shapes + "</g></g>");
    const Sprite::Box box{0, 0, 400, 400};
    // The region is in pixels of a picture that is full pixels wide and high. At 800 there are 2
    // pixels to a unit, so rows 300 to 340 show units 150 to 170. At 1000 the left edge 333 falls
    // at 133.2, between whole units.
    struct Part {
        int full;
        PixelRect region;
    };
    for (const Part& part : {Part{400, {100, 100, 100, 100}}, Part{800, {0, 300, 800, 40}},
                             Part{1000, {333, 517, 211, 97}}, Part{300, {0, 0, 300, 300}}}) {
        SDL_Surface* a = rasteriseSvgRegion(bytes(culled), box, part.full, part.full, part.region);
        SDL_Surface* b = rasteriseSvgRegion(bytes(whole), box, part.full, part.full, part.region);
        // A missing surface or a different size must end the test here, because the loop below
        // reads both surfaces with the width and height of the first.
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(a->w, b->w);
        ASSERT_EQ(a->h, b->h);
        // Rows are compared one at a time over w * 4 bytes, since pitch may be larger than that
        // and the padding means nothing.
        long differ = 0;
        for (int y = 0; y < a->h; ++y)
            differ += std::memcmp(static_cast<std::uint8_t*>(a->pixels) + y * a->pitch,
                                  static_cast<std::uint8_t*>(b->pixels) + y * b->pitch, a->w * 4) != 0;
        EXPECT_EQ(differ, 0) << "rows that differ in part " << part.region.x << "," << part.region.y << " at "
                             << part.full;
        // The surfaces belong to the caller and are freed on every pass.
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
    }
}

}  // namespace
}  // namespace engine
