// Text on its way to the terminal or the log file, made harmless: a file
// name, a settings value or a variable of the environment can hold any
// bytes, and an ESC among them would be a command to the terminal that
// shows it. Printable ASCII and well-formed UTF-8 stay as they are; every
// control byte (ESC, a line end, a tab, DEL, the C1 controls U+0080 to
// U+009F) and every byte that is not part of well-formed UTF-8 is written
// as "\xHH" ("\n", "\r" and "\t" for those three), so one line stays one
// line and shows what was there.
#pragma once

#include <string>
#include <string_view>

namespace engine {

std::string printable(std::string_view text);

}  // namespace engine
