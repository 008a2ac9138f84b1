// The one reader of SVG text the game's own checks use: the box a picture
// spans (viewBox, width, height), whether it is one plain colour, the sizing
// put on a region before it is rasterised, and the shapes culled outside it.
// The rasteriser itself is SDL_image's; this only reads tags, with one set
// of rules for all of them:
//   - a tag is `<name attr="value" ...>`, `</name>` or `<name .../>`, every
//     attribute quoted (either quote); a tag that is not is unreadable, and
//     reading stops there (`complete` false);
//   - `<?...?>` (the XML declaration) is skipped;
//   - `<!...>` (comments, a doctype, CDATA) and `<style>` / `<use>` are
//     noted (`markup`, `styled`): the checks that must see every shape
//     leave such a document as it is;
//   - text between tags is kept only as a flag (`text`), for the plain-colour check;
//   - numbers are plain decimal numbers; a length may end in "px".
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace engine::svg {

struct Attribute {
    std::string_view name, value;
    std::size_t begin = 0, end = 0;  // name's first character .. one past the closing quote
};

struct Tag {
    std::size_t begin = 0, end = 0;  // '<' .. one past '>'
    std::string_view name;
    bool closing = false, selfClosing = false;
    std::vector<Attribute> attributes;
    std::optional<std::string_view> attribute(std::string_view key) const;
};

struct Document {
    std::vector<Tag> tags;  // in order, closing tags included
    bool complete = false;  // every tag up to the end was read
    bool markup = false;    // a comment, doctype or CDATA somewhere
    bool styled = false;    // a <style> or <use> element
    bool text = false;      // text other than white space between tags
    // The first tag, when it opens the <svg> root (null otherwise).
    const Tag* root() const;
};

// Reads the tags of `text` (which must outlive the document: it points into
// it), all of them or the first `upTo` (the root alone: 1).
Document read(std::string_view text, std::size_t upTo = static_cast<std::size_t>(-1));

bool isSpace(char c);
// A plain number ("12", "-3.5", "1e2"), white space around allowed.
std::optional<double> number(std::string_view text);
// A number that may end in "px".
std::optional<double> length(std::string_view text);
// `count` numbers separated by white space or commas (a viewBox), no more.
bool numbers(std::string_view text, double* out, int count);

}  // namespace engine::svg
