// Whether a PNG file is whole, down to its last byte: the signature, the
// header chunk first, every chunk's CRC, the image data inflating to exactly
// the size the header gives (rows and their filter bytes, every pass of an
// interlaced one), the end chunk last and nothing after it. A file with only
// its first and last bytes right, or one cut anywhere, is not.
//
// Reads the file in small blocks and inflates into a small buffer, so the
// memory it takes does not grow with the file. Used where a photo is about
// to get a photo's name without anyone having looked at it (an interrupted
// save finished at start).
#pragma once

#include <string>

#include "platform/core/safe_file.h"

namespace engine {

// Reads `file` from where it stands to its end; false with problem set
// ("chunk 3 (IDAT): its CRC does not match") when it is not whole.
bool pngIsWhole(files::File& file, std::string& problem);

}  // namespace engine
