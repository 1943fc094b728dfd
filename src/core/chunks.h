// Content-defined chunks of a large file: boundaries a rolling (gear) hash picks from the bytes themselves, so an
// insert or a removal moves only the chunks around it and the rest of the file keeps its chunks.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace larkspire {

inline constexpr std::uint64_t CHUNK_MIN = 64u << 10;
inline constexpr std::uint64_t CHUNK_NORMAL = 256u << 10;  // about the average
inline constexpr std::uint64_t CHUNK_MAX = 1u << 20;
// Files at least this large get a chunk list in the manifest.
inline constexpr std::uint64_t CHUNKED_FROM = 16u << 20;

// Fed a file's bytes in pieces of any size, it gives the sizes of the chunks as they end; the same bytes give the
// same chunks however they are cut into pieces.
class Chunker {
public:
    // The sizes of the chunks that ended inside these bytes, in order.
    std::vector<std::uint64_t> feed(std::string_view bytes);
    // The size of the last chunk, when the file did not end on a boundary.
    std::optional<std::uint64_t> finish();

private:
    std::uint64_t hash_ = 0;
    std::uint64_t length_ = 0;  // of the chunk under way
};

// Every chunk's size, for bytes held whole.
std::vector<std::uint64_t> chunk_sizes(std::string_view bytes);

}  // namespace larkspire
