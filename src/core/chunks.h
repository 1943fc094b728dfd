// Content-defined chunks of a large file: boundaries a rolling (gear) hash picks from the bytes themselves, so an
// insert or a removal moves only the chunks around it and the rest of the file keeps its chunks. And the list of a
// file's chunks as the realm gives it and the launcher keeps it: each chunk's size and (a prefix of) its SHA-256.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspire {

// How a file is cut: no chunk shorter than min (but the last) or longer than max, most near normal. Both ends
// must cut with the same shape, so each is known by its id.
struct ChunkShape {
    std::uint8_t id;
    std::uint32_t min, normal, max;
    unsigned hard_bits, easy_bits;  // the gear hash's top bits that must be 0, before and after normal
};
// The shape of the lists realms first published inside their manifests.
inline constexpr ChunkShape WIDE_CHUNKS{0, 64u << 10, 256u << 10, 1u << 20, 19, 17};
// The shape of the index a realm publishes beside each large file: small chunks cost a scattered change little,
// and the index is fetched only when its file is to be updated. One mask past the smallest size (no harder one
// before a normal size): the chunks after a change fall back in step with the older copy's at once, which costs
// less than the larger index of chunks of about 12 KiB.
inline constexpr ChunkShape FINE_CHUNKS{1, 4u << 10, 4u << 10, 64u << 10, 13, 13};
const ChunkShape* chunk_shape(std::uint8_t id);  // none for an id this launcher does not know

// Files at least this large get a chunk list.
inline constexpr std::uint64_t CHUNKED_FROM = 16u << 20;

// Fed a file's bytes in pieces of any size, it gives the sizes of the chunks as they end; the same bytes give the
// same chunks however they are cut into pieces.
class Chunker {
public:
    explicit Chunker(const ChunkShape& shape = WIDE_CHUNKS) : shape_(shape) {}
    // The sizes of the chunks that ended inside these bytes, in order.
    std::vector<std::uint64_t> feed(std::string_view bytes);
    // The size of the last chunk, when the file did not end on a boundary.
    std::optional<std::uint64_t> finish();

private:
    ChunkShape shape_;
    std::uint64_t hash_ = 0;
    std::uint64_t length_ = 0;  // of the chunk under way
};

// Every chunk's size, for bytes held whole.
std::vector<std::uint64_t> chunk_sizes(std::string_view bytes, const ChunkShape& shape = WIDE_CHUNKS);

// One chunk: its size and the first hash_bytes bytes of its SHA-256 (the rest zero).
struct Chunk {
    std::uint32_t size = 0;
    std::array<std::uint8_t, 32> hash{};
    bool operator==(const Chunk&) const = default;
};

// A file's chunks in order (each one's offset follows from the sizes before). An index keeps 6 bytes of each hash,
// which finds a chunk among a file's and checks it; the whole file's SHA-256 stays the last word.
struct ChunkList {
    std::uint8_t shape = WIDE_CHUNKS.id;
    std::uint8_t hash_bytes = 32;
    std::vector<Chunk> chunks{};
    std::uint64_t total() const;
    bool operator==(const ChunkList&) const = default;
};
inline constexpr std::uint8_t INDEX_HASH_BYTES = 6;
// More chunks than this in one list are not used (the file comes whole): its memory stays a few MiB.
inline constexpr std::size_t MAX_LIST_CHUNKS = 1u << 18;
// An index file is never larger than this.
inline constexpr std::uint64_t MAX_INDEX_BYTES = 8 + MAX_LIST_CHUNKS * (3 + 32);

// Whether the list can describe a file of that size: a shape this launcher cuts with, hashes of 6 to 32 bytes, every
// chunk within its shape's bounds (the last may be shorter), sizes that add up, and not too many of them. A list
// that fails is never used: the file comes whole.
bool fits(const ChunkList& list, std::uint64_t file_size);

// The first bytes of a chunk's hash that every list keeps (6): what finds it among another list's chunks.
std::uint64_t chunk_key(const std::array<std::uint8_t, 32>& hash);

// Whether a chunk's whole SHA-256 (32 bytes) is the one the list gives for it, by the list's prefix.
bool hash_matches(const ChunkList& list, const Chunk& listed, const std::array<std::uint8_t, 32>& sha256);

// The same list keeping only the first hash_bytes bytes of each hash, as an index does.
ChunkList shortened(ChunkList list, std::uint8_t hash_bytes);

// The list as an index file's bytes, and back; reading gives none for bytes that are not one, or whose list does
// not fit a file of that size.
std::string chunk_index_bytes(const ChunkList& list);
std::optional<ChunkList> parse_chunk_index(std::string_view bytes, std::uint64_t file_size);

// A hash written as 64 hex digits, as 32 bytes; none when it is not one.
std::optional<std::array<std::uint8_t, 32>> sha256_digest(std::string_view hex);

}  // namespace larkspire
