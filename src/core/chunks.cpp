#include "core/chunks.h"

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

// The hash's top bits decide (they depend on the last 64 bytes); harder before the normal size, easier after, so
// chunks gather near it.
constexpr unsigned HARD_BITS = 19, EASY_BITS = 17;

}  // namespace

std::vector<std::uint64_t> Chunker::feed(std::string_view bytes) {
    std::vector<std::uint64_t> ended;
    for (const char c : bytes) {
        hash_ = (hash_ << 1) + GEAR[static_cast<unsigned char>(c)];
        ++length_;
        if (length_ < CHUNK_MIN) continue;
        const unsigned bits = length_ < CHUNK_NORMAL ? HARD_BITS : EASY_BITS;
        if ((hash_ >> (64 - bits)) == 0 || length_ >= CHUNK_MAX) {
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

std::vector<std::uint64_t> chunk_sizes(std::string_view bytes) {
    Chunker chunker;
    std::vector<std::uint64_t> sizes = chunker.feed(bytes);
    if (const auto last = chunker.finish()) sizes.push_back(*last);
    return sizes;
}

}  // namespace larkspire
