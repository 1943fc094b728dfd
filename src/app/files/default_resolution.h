// The screen settings an install leaves in the game folder.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "platform/file_system.h"

namespace larkspire {

// After an install: the realm's 1280x720 through whichever mod is in charge, and the window choice in d2gl.ini.
std::expected<void, std::string> apply_default_resolution(const std::filesystem::path& game_folder, bool windowed,
                                                          platform::FileSystem& fs);

}  // namespace larkspire
