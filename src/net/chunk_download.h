// A changed large file brought down by its chunks: those an older copy of it already holds are copied from there,
// the rest come in closed Range requests, one for each run of missing chunks. Each chunk is checked as it is
// written, and the whole file's SHA-256 stays the last word.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/manifest.h"
#include "net/site_client.h"
#include "platform/file_system.h"

namespace larkspire {

// Told the bytes that came over the network so far, and how many are to come in all.
using ChunkProgress = std::function<void(std::uint64_t fetched, std::uint64_t to_fetch)>;

// Why it did not end in a whole .part: either it stopped (the .part is kept, ending on a checked chunk, for the next
// attempt), or this way cannot work for this file now (`whole_instead`: the caller fetches it whole).
struct ChunkFailure {
    std::string text;
    bool whole_instead = false;
    bool list_wrong = false;  // the listed chunks did not make the listed file: not to be kept for the next update
};

// Brings the listed file into its .part companion, going on from a .part an earlier attempt left; gives the bytes
// that came over the network. On success the .part holds exactly the listed content.
// The older copy's own chunks, when the caller knows them (kept since it was placed): it is then not read to find
// them. Given the older copy's size, a list that does not add up to it is not used.
struct OlderCopy {
    std::filesystem::path path;
    std::optional<std::vector<FileChunk>> chunks{};
};
std::expected<std::uint64_t, ChunkFailure> download_by_chunks(SiteClient& client, const ManifestFile& file,
                                                              const OlderCopy& older,
                                                              const std::filesystem::path& part,
                                                              const ChunkProgress& progress, platform::FileSystem& fs,
                                                              std::stop_token stop = {});

}  // namespace larkspire
