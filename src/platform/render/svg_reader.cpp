/*
 * Reads an SVG document in one forward scan into a flat list of tags, without building a tree, and
 * turns attribute text into numbers. `read` hops from one '<' to the next, hands each tag to
 * `readTag`, and gives up at the first thing it cannot read, keeping the tags found so far without
 * setting `complete`.
 */
#include "svg_reader.h"

#include <cstdlib>
#include <string>

namespace engine::svg {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::optional<std::string_view> Tag::attribute(std::string_view key) const {
    for (const Attribute& a : attributes)
        if (a.name == key) return a.value;
    return std::nullopt;
}

const Tag* Document::root() const {
    // Declarations and comments are not stored as tags, so a document that opens with them still
    // has its root in front.
    if (tags.empty() || tags.front().closing || tags.front().name != "svg") return nullptr;
    return &tags.front();
}

namespace {

// The tag starting at text[at] == '<'; false when it cannot be read plainly.
bool readTag(std::string_view text, std::size_t at, Tag& tag) {
    tag = {};
    tag.begin = at;
    std::size_t p = at + 1;
    if (p < text.size() && text[p] == '/') {
        tag.closing = true;
        ++p;
    }
    const std::size_t nameStart = p;
    while (p < text.size() && !isSpace(text[p]) && text[p] != '>' && text[p] != '/') ++p;
    tag.name = text.substr(nameStart, p - nameStart);
    if (tag.name.empty()) return false;
    while (p < text.size()) {
        while (p < text.size() && isSpace(text[p])) ++p;
        if (p >= text.size()) return false;
        if (text[p] == '>') {
            tag.end = p + 1;
            return true;
        }
        if (text[p] == '/') {
            // A slash counts only directly before '>', and not in a closing tag: "<g/>" is read,
            // "<g/ >" is refused.
            if (p + 1 >= text.size() || text[p + 1] != '>' || tag.closing) return false;
            tag.selfClosing = true;
            tag.end = p + 2;
            return true;
        }
        if (tag.closing) return false;  // a closing tag has no attributes
        const std::size_t keyStart = p;
        while (p < text.size() && !isSpace(text[p]) && text[p] != '=' && text[p] != '>' && text[p] != '/') ++p;
        const std::string_view key = text.substr(keyStart, p - keyStart);
        while (p < text.size() && isSpace(text[p])) ++p;
        if (key.empty() || p >= text.size() || text[p] != '=') return false;
        ++p;
        while (p < text.size() && isSpace(text[p])) ++p;
        if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) return false;
        // The search is for the same quote that opened the value, so a '>' or the other quote
        // inside it does not end the tag.
        const std::size_t close = text.find(text[p], p + 1);
        if (close == std::string_view::npos) return false;
        // The key and value are views into `text`, so the caller must keep that text alive as long
        // as the tag.
        tag.attributes.push_back({key, text.substr(p + 1, close - p - 1), keyStart, close + 1});
        p = close + 1;
    }
    return false;
}

bool onlySpace(std::string_view text) {
    for (char c : text)
        if (!isSpace(c)) return false;
    return true;
}

}  // namespace

Document read(std::string_view text, std::size_t upTo) {
    Document doc;
    std::size_t at = text.find('<');
    if (!onlySpace(text.substr(0, at == std::string_view::npos ? text.size() : at))) doc.text = true;
    while (at != std::string_view::npos) {
        std::size_t next = std::string_view::npos;
        if (text.compare(at, 2, "<?") == 0) {
            const std::size_t end = text.find("?>", at);
            if (end == std::string_view::npos) return doc;
            next = end + 2;
        } else if (text.compare(at, 2, "<!") == 0) {
            doc.markup = true;
            // A comment may hold '>' itself, so it is taken to end only at "-->".
            const bool comment = text.compare(at, 4, "<!--") == 0;
            const std::size_t end = comment ? text.find("-->", at) : text.find('>', at);
            if (end == std::string_view::npos) return doc;
            next = end + (comment ? 3 : 1);
        } else {
            Tag tag;
            if (!readTag(text, at, tag)) return doc;
            if (!tag.closing && (tag.name == "style" || tag.name == "use")) doc.styled = true;
            next = tag.end;
            doc.tags.push_back(std::move(tag));
            if (doc.tags.size() >= upTo) return doc;  // as far as asked: not complete
        }
        at = text.find('<', next);
        const std::string_view between = text.substr(next, at == std::string_view::npos ? std::string_view::npos : at - next);
        if (!onlySpace(between)) doc.text = true;
    }
    // Reached only when no '<' is left. Nesting is not checked, so callers that need matched tags
    // must track them themselves.
    doc.complete = true;
    return doc;
}

std::optional<double> number(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    if (text.empty() || text.size() > 40) return std::nullopt;
    // strtod needs a terminating null, which a view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    // All of the text must be used up, so "12px" is refused rather than read as 12.
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return v;
}

std::optional<double> length(std::string_view text) {
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    // "10 px" becomes "10 ", which `number` trims; "px" alone is left whole and refused there.
    if (text.size() > 2 && text.substr(text.size() - 2) == "px") text.remove_suffix(2);
    return number(text);
}

bool numbers(std::string_view text, double* out, int count) {
    int n = 0;
    std::size_t p = 0;
    while (true) {
        while (p < text.size() && (isSpace(text[p]) || text[p] == ',')) ++p;
        if (p >= text.size()) break;
        std::size_t end = p;
        while (end < text.size() && !isSpace(text[end]) && text[end] != ',') ++end;
        // Tested before the write, so `out` never gets more than `count` values. On failure the
        // ones read so far stay in it.
        if (n == count) return false;  // more than asked for
        const auto v = number(text.substr(p, end - p));
        if (!v) return false;
        out[n++] = *v;
        p = end;
    }
    return n == count;
}

}  // namespace engine::svg
