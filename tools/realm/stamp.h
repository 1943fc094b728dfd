// Writing a realm's site address, and the public keys its file list is signed with, into a built launcher.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/minisign.h"

namespace larkspire::realm {

// Offsets at which the site slot's marker starts in these bytes.
std::vector<std::size_t> find_site_markers(std::string_view bytes);

// Overwrites the 240-byte field after the one site marker with the address, zero-filled, and the key field after
// the one key marker with the keys (at most two; none: the build takes unsigned lists). No other byte changes;
// the file is replaced whole, so an interrupted stamp leaves the old build as it was.
std::expected<void, std::string> stamp_site(const std::filesystem::path& exe, std::string_view site,
                                            const std::vector<PublicKey>& keys = {});

}  // namespace larkspire::realm
