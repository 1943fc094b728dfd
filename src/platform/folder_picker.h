// The system's dialog for choosing a folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace larkspire::platform {

// Asks the player for a folder, the dialog owned by the given window and opening at `start` when given; nothing
// when the player cancels or no dialog can be had.
std::optional<std::filesystem::path> ask_for_folder(std::string_view title, const std::optional<std::filesystem::path>& start,
                                                    std::uintptr_t owner);

}  // namespace larkspire::platform
