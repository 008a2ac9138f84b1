// The one set of rules the SVG checks read by: what a tag is, what is
// skipped, what marks a document as one to leave alone.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/render/svg_reader.h"

namespace engine {
namespace {

// The field text is the input, while text_ is the expected text flag. The underscore keeps the two
// apart.
struct ReadCase {
    const char* name;
    const char* text;
    std::size_t tags;
    bool complete, markup, styled, text_;
};

// GoogleTest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class SvgReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SvgReader, ReadsByOneSetOfRules) {
    const ReadCase& c = GetParam();
    const svg::Document doc = svg::read(c.text);
    // Opening, closing and self-closing tags count one each: Plain has svg, rect and the closing
    // svg, so 3. The rect inside a comment adds nothing. When reading stops early, the tags before
    // the bad one stay in the list, which leaves 1.
    EXPECT_EQ(doc.tags.size(), c.tags);
    EXPECT_EQ(doc.complete, c.complete);
    EXPECT_EQ(doc.markup, c.markup);
    EXPECT_EQ(doc.styled, c.styled);
    EXPECT_EQ(doc.text, c.text_);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, SvgReader,
    ::testing::Values(
        ReadCase{"Plain", R"(<svg viewBox="0 0 10 10"><rect width='10' height="10"/></svg>)", 3, true, false, false, false},
        ReadCase{"DeclarationSkipped", "<?xml version=\"1.0\"?>\n<svg></svg>\n", 2, true, false, false, false},
        ReadCase{"CommentNoted", "<svg><!-- a <rect/> here --></svg>", 2, true, true, false, false},
        ReadCase{"StyleNoted", "<svg><style>rect{}</style></svg>", 4, true, false, true, true},
        ReadCase{"UseNoted", "<svg><use href=\"#a\"/></svg>", 3, true, false, true, false},
        ReadCase{"TextNoted", "<svg><text>hi</text></svg>", 4, true, false, false, true},
        ReadCase{"UnquotedStopsReading", "<svg><rect width=10/></svg>", 1, false, false, false, false},
        ReadCase{"ClosingTagWithAttributesStops", "<svg></svg x=\"1\">", 1, false, false, false, false},
        ReadCase{"UnclosedTagStops", "<svg><rect width=\"1\"", 1, false, false, false, false}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(SvgReader, TheRootsAttributesKeepWhereTheyStand) {
    const std::string text = R"(<svg xmlns="x" viewBox='0 0 4 2'/>)";
    const svg::Document doc = svg::read(text, 1);
    ASSERT_NE(doc.root(), nullptr);
    ASSERT_EQ(doc.root()->attributes.size(), 2u);
    const svg::Attribute& box = doc.root()->attributes[1];
    // begin and end are offsets into the input, with end one past the closing quote, so the slice
    // holds name, equals sign and both quotes.
    EXPECT_EQ(text.substr(box.begin, box.end - box.begin), "viewBox='0 0 4 2'");
    EXPECT_TRUE(doc.root()->selfClosing);
    double v[4];
    // The count must match exactly: three or five numbers are refused where four are asked for.
    EXPECT_TRUE(svg::numbers(*doc.root()->attribute("viewBox"), v, 4));
    EXPECT_FALSE(svg::numbers("0 0 4", v, 4));
    EXPECT_FALSE(svg::numbers("0 0 4 2 1", v, 4));
    // A px ending is dropped, but a percentage has no fixed length and gives no value.
    EXPECT_EQ(svg::length("118px"), 118.0);
    EXPECT_FALSE(svg::length("50%"));
}

}  // namespace
}  // namespace engine
