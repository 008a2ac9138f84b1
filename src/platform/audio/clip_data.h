// What an AudioClip shares: the file, its name and its length, read lazily.
// The decoded samples belong to the backend that plays them (the mixer keeps
// its own cache), so a clip never outlives the sound device it was loaded on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

struct ClipData {
    std::filesystem::path file;
    std::string name;
    std::optional<double> length;  // seconds, read from the file on first ask
};

// Length in seconds from a WAV header or an Ogg stream's last granule
// position; 0 when the file cannot be read or is neither.
double readClipLength(const std::filesystem::path& file);

}  // namespace engine
