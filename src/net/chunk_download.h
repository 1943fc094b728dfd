// A changed large file brought down by its chunks: those an older copy of it already holds are copied from there,
// once their hashes are seen to match the list, and the rest come in closed Range requests (several ranges in one
// where the site answers them). Every chunk is checked before it is written, and the whole file's SHA-256 stays
// the last word.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/chunks.h"
#include "net/site_client.h"
#include "platform/file_system.h"

namespace larkspire {

// The chunks an older copy holds, by the first 8 bytes of their hash: where each is in it.
struct HeldChunks {
    std::unordered_map<std::uint64_t, std::pair<std::uint64_t, std::uint32_t>> at;
    bool from_hint = false;    // taken from the list kept for the copy, and not yet proven chunk by chunk
    bool hint_failed = false;  // that list was seen not to match the copy: it is not to be kept
    bool contains(const Chunk& chunk) const;
};

// The older copy's chunks in that shape: the list kept for it when it fits the copy as it is now (a hint that saves
// reading it), else the copy cut again. A copy that cannot be read holds none.
HeldChunks held_chunks(const std::filesystem::path& older, std::uint8_t shape, const std::optional<ChunkList>& hint,
                       platform::FileSystem& fs, std::stop_token stop = {});

// The bytes of the list's chunks, from that one on, that the older copy does not hold.
std::uint64_t bytes_not_held(const ChunkList& list, const HeldChunks& held, std::size_t from = 0);

// Told the bytes that came over the network so far, and how many are to come in all as it now stands.
using ChunkProgress = std::function<void(std::uint64_t fetched, std::uint64_t to_fetch)>;

// Why it did not end in a whole .part: it stopped (the .part is kept, ending on a checked chunk, for the next
// attempt), or this way cannot work for this file now (`whole_instead`: the caller fetches it whole).
struct ChunkFailure {
    std::string text;
    bool whole_instead = false;
    bool list_wrong = false;  // the listed chunks may not make the listed file: not to be kept for the next update
    std::uint64_t fetched = 0;  // what came over the network before it ended
};

// Brings the listed file into its .part companion, going on from a .part an earlier attempt left; gives the bytes
// that came over the network. On success the .part holds exactly the listed content. A site that answers a range
// otherwise than as asked is not asked for one again by this client (RangeSupport), and the file comes whole.
std::expected<std::uint64_t, ChunkFailure> download_by_chunks(SiteClient& client, std::string_view sha256,
                                                              std::uint64_t size, const ChunkList& list,
                                                              const std::filesystem::path& older, HeldChunks& held,
                                                              const std::filesystem::path& part,
                                                              const ChunkProgress& progress, platform::FileSystem& fs,
                                                              std::stop_token stop = {});

}  // namespace larkspire
