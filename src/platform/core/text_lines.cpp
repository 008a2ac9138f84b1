/*
 * Cuts one line per call off the front of a view, copying nothing, so the text must outlive the
 * reader and the lines it gives.
 */
#include "text_lines.h"

namespace engine {

namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
}

std::string_view withoutTrailingBlanks(std::string_view line) {
    // Dropping "\r" here is what handles "\r\n", since next() cuts only at "\n".
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

LineReader::LineReader(std::string_view text) : rest_(text) {
    if (rest_.substr(0, kByteOrderMark.size()) == kByteOrderMark) rest_.remove_prefix(kByteOrderMark.size());
}

bool LineReader::next(std::string_view& line) {
    // A final "\n" gives no extra empty line: "a\n" yields "a", then false.
    if (rest_.empty()) return false;
    ++number_;
    const std::size_t newline = rest_.find('\n');
    if (newline == std::string_view::npos) {
        // A "\r" at the very end ends the line as "\r\n" would.
        unterminated_ = rest_.back() != '\r';
        line = withoutTrailingBlanks(rest_);
        rest_ = {};
        return true;
    }
    unterminated_ = false;
    line = withoutTrailingBlanks(rest_.substr(0, newline));
    rest_.remove_prefix(newline + 1);
    return true;
}

}  // namespace engine
