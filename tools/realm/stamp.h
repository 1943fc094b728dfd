// Writing a realm's site address into a built launcher's site slot.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace larkspire::realm {

// Offsets at which the slot's marker starts in these bytes.
std::vector<std::size_t> find_site_markers(std::string_view bytes);

// Overwrites the 240-byte field after the one marker with the address, zero-filled. No other byte changes;
// the file is replaced whole, so an interrupted stamp leaves the old build as it was.
std::expected<void, std::string> stamp_site(const std::filesystem::path& exe, std::string_view site);

}  // namespace larkspire::realm
