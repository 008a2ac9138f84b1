/*
 * Walks the text once, copying printable ASCII directly and asking sequenceAt about bytes from
 * 0x80 up. An accepted sequence is copied whole; otherwise escapeByte writes one byte and the scan
 * resumes at the next, so a good character after a broken one survives.
 */
#include "printable.h"

#include <cstdint>

namespace engine {

namespace {

void escapeByte(std::string& out, unsigned char byte) {
    static constexpr char hex[] = "0123456789abcdef";
    switch (byte) {
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
    }
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 0xf];
}

// The length of the well-formed UTF-8 sequence of two to four bytes that
// starts text[i], 0 when there is none (overlong forms, surrogates and
// code points past U+10FFFF are not well-formed).
std::size_t sequenceAt(std::string_view text, std::size_t i, char32_t& codePoint) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    std::size_t length = 0;
    char32_t lowest = 0;
    // 0xc0 and 0xc1 could only start overlong forms, and 0xf5 upwards only code points past
    // U+10FFFF.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, lowest = 0x80, codePoint = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, lowest = 0x800, codePoint = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, lowest = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, so a sequence cut off by the end of the text is not read past it.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((at(i + k) & 0xc0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (at(i + k) & 0x3f);
    }
    // The bytes e0 80 af decode to 0x2f, below the 0x800 a three-byte form must reach, so they are
    // refused.
    if (codePoint < lowest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) return 0;
    return length;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7f) {
            out += text[i++];
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = byte >= 0x80 ? sequenceAt(text, i, codePoint) : 0;
        // U+009B arrives as c2 9b: c2 is escaped here, then 9b, which is no lead byte, on the next
        // turn.
        if (length == 0 || codePoint < 0xa0) {  // a control, or not UTF-8
            escapeByte(out, byte);
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace engine
