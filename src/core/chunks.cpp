#include "core/chunks.h"

#include <algorithm>
#include <array>

namespace larkspire {

namespace {

// The gear table: one fixed 64-bit value per byte, from splitmix64, so every launcher and the realm's tool cut
// the same bytes the same way.
constexpr std::array<std::uint64_t, 256> make_gear() {
    std::array<std::uint64_t, 256> gear{};
    std::uint64_t state = 0x6c61726b73706972ull;  // "larkspir"
    for (auto& value : gear) {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        value = z ^ (z >> 31);
    }
    return gear;
}
constexpr std::array<std::uint64_t, 256> GEAR = make_gear();

constexpr char INDEX_MAGIC[4] = {'L', 'K', 'C', 'K'};
constexpr std::uint8_t INDEX_VERSION = 1;
constexpr std::size_t INDEX_HEADER = 8;

}  // namespace

const ChunkShape* chunk_shape(std::uint8_t id) {
    if (id == WIDE_CHUNKS.id) return &WIDE_CHUNKS;
    if (id == FINE_CHUNKS.id) return &FINE_CHUNKS;
    return nullptr;
}

std::vector<std::uint64_t> Chunker::feed(std::string_view bytes) {
    std::vector<std::uint64_t> ended;
    for (const char c : bytes) {
        hash_ = (hash_ << 1) + GEAR[static_cast<unsigned char>(c)];
        ++length_;
        // The hash's top bits decide (they depend on the last 64 bytes); harder before the normal size, easier
        // after, so chunks gather near it.
        if (length_ < shape_.min) continue;
        const unsigned bits = length_ < shape_.normal ? shape_.hard_bits : shape_.easy_bits;
        if ((hash_ >> (64 - bits)) == 0 || length_ >= shape_.max) {
            ended.push_back(length_);
            length_ = 0;
            hash_ = 0;
        }
    }
    return ended;
}

std::optional<std::uint64_t> Chunker::finish() {
    if (length_ == 0) return std::nullopt;
    const std::uint64_t last = length_;
    length_ = 0;
    hash_ = 0;
    return last;
}

std::vector<std::uint64_t> chunk_sizes(std::string_view bytes, const ChunkShape& shape) {
    Chunker chunker(shape);
    std::vector<std::uint64_t> sizes = chunker.feed(bytes);
    if (const auto last = chunker.finish()) sizes.push_back(*last);
    return sizes;
}

std::uint64_t ChunkList::total() const {
    std::uint64_t sum = 0;
    for (const Chunk& chunk : chunks) sum += chunk.size;
    return sum;
}

bool fits(const ChunkList& list, std::uint64_t file_size) {
    const ChunkShape* shape = chunk_shape(list.shape);
    if (!shape || list.hash_bytes < INDEX_HASH_BYTES || list.hash_bytes > 32) return false;
    if (list.chunks.empty() || list.chunks.size() > MAX_LIST_CHUNKS) return false;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < list.chunks.size(); ++i) {
        const std::uint32_t size = list.chunks[i].size;
        const bool last = i + 1 == list.chunks.size();
        if (size == 0 || size > shape->max || (!last && size < shape->min)) return false;
        total += size;
    }
    return total == file_size;
}

std::uint64_t chunk_key(const std::array<std::uint8_t, 32>& hash) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < INDEX_HASH_BYTES; ++i) key = key << 8 | hash[i];
    return key;
}

bool hash_matches(const ChunkList& list, const Chunk& listed, const std::array<std::uint8_t, 32>& sha256) {
    const std::size_t n = std::min<std::size_t>(list.hash_bytes, 32);
    return std::equal(sha256.begin(), sha256.begin() + static_cast<std::ptrdiff_t>(n), listed.hash.begin());
}

ChunkList shortened(ChunkList list, std::uint8_t hash_bytes) {
    list.hash_bytes = std::min<std::uint8_t>(list.hash_bytes, hash_bytes);
    for (Chunk& chunk : list.chunks) std::fill(chunk.hash.begin() + list.hash_bytes, chunk.hash.end(), std::uint8_t{0});
    return list;
}

namespace {

// A chunk's size less one, in as few bytes as its shape's largest needs (two for the index's 64 KiB).
std::size_t size_bytes(const ChunkShape& shape) { return shape.max <= (1u << 16) ? 2 : 3; }

}  // namespace

// Four bytes "LKCK", the version, the shape, the hash bytes kept per chunk, a zero; then for each chunk its size
// less one (least byte first) and its hash's first bytes.
std::string chunk_index_bytes(const ChunkList& list) {
    const ChunkShape* shape = chunk_shape(list.shape);
    const std::size_t width = shape ? size_bytes(*shape) : 3;
    std::string bytes(INDEX_MAGIC, sizeof INDEX_MAGIC);
    bytes += static_cast<char>(INDEX_VERSION);
    bytes += static_cast<char>(list.shape);
    bytes += static_cast<char>(list.hash_bytes);
    bytes += '\0';
    bytes.reserve(INDEX_HEADER + list.chunks.size() * (width + list.hash_bytes));
    for (const Chunk& chunk : list.chunks) {
        const std::uint32_t stored = chunk.size - 1;
        for (std::size_t i = 0; i < width; ++i) bytes += static_cast<char>((stored >> (8 * i)) & 0xff);
        bytes.append(reinterpret_cast<const char*>(chunk.hash.data()), list.hash_bytes);
    }
    return bytes;
}

std::optional<ChunkList> parse_chunk_index(std::string_view bytes, std::uint64_t file_size) {
    if (bytes.size() < INDEX_HEADER || bytes.size() > MAX_INDEX_BYTES ||
        bytes.substr(0, 4) != std::string_view(INDEX_MAGIC, 4))
        return std::nullopt;
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); };
    if (byte(4) != INDEX_VERSION || byte(7) != 0) return std::nullopt;
    ChunkList list{byte(5), byte(6), {}};
    const ChunkShape* shape = chunk_shape(list.shape);
    if (!shape || list.hash_bytes < INDEX_HASH_BYTES || list.hash_bytes > 32) return std::nullopt;
    const std::size_t width = size_bytes(*shape);
    const std::size_t record = width + list.hash_bytes;
    const std::size_t body = bytes.size() - INDEX_HEADER;
    if (body % record != 0 || body / record > MAX_LIST_CHUNKS) return std::nullopt;
    list.chunks.resize(body / record);
    for (std::size_t i = 0; i < list.chunks.size(); ++i) {
        const std::size_t at = INDEX_HEADER + i * record;
        Chunk& chunk = list.chunks[i];
        std::uint32_t stored = 0;
        for (std::size_t b = 0; b < width; ++b) stored |= std::uint32_t{byte(at + b)} << (8 * b);
        chunk.size = stored + 1;
        std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.data() + at + width), list.hash_bytes, chunk.hash.begin());
    }
    if (!fits(list, file_size)) return std::nullopt;
    return list;
}

std::optional<std::array<std::uint8_t, 32>> sha256_digest(std::string_view hex) {
    if (hex.size() != 64) return std::nullopt;
    std::array<std::uint8_t, 32> digest{};
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < 32; ++i) {
        const int high = nibble(hex[2 * i]), low = nibble(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        digest[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
}

}  // namespace larkspire
