// A file's content-defined chunks with each one's SHA-256, read through the file system: what the realm's tool
// lists for a large file, and what the launcher finds of them in a copy it already has.
#pragma once

#include <expected>
#include <filesystem>
#include <stop_token>
#include <string>

#include "core/chunks.h"
#include "platform/file_system.h"

namespace larkspire {

// The chunks in order, cut with that shape and their whole hashes kept, or the system's text for why the file could
// not be read.
std::expected<ChunkList, std::string> file_chunks(const std::filesystem::path& file, platform::FileSystem& fs,
                                                  const ChunkShape& shape, std::stop_token stop = {});

}  // namespace larkspire
