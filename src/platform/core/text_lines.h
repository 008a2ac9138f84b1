// Text files a person may have opened in an editor read line by line as
// their writer meant them, whoever wrote them: a line ends at "\n" or
// "\r\n", a "\r" ends the last line too, a UTF-8 byte-order mark before the
// first line is not part of it, and blanks (spaces, tabs, stray "\r") at the
// end of a line are not part of the line. The preferences and the settings
// both read their files through this one reader, so both take the same
// files.
#pragma once

#include <string_view>

namespace engine {

class LineReader {
public:
    explicit LineReader(std::string_view text);
    // The next line, without its line end and trailing blanks; false at the
    // end of the text.
    bool next(std::string_view& line);
    // The number of the line next() gave last (the first is 1).
    int number() const { return number_; }
    // Whether the line next() gave last ran to the end of the text without
    // any line end (a file that was cut short, or an editor's last line).
    bool unterminated() const { return unterminated_; }

private:
    std::string_view rest_;
    int number_ = 0;
    bool unterminated_ = false;
};

// The line without the blanks at its end.
std::string_view withoutTrailingBlanks(std::string_view line);

}  // namespace engine
