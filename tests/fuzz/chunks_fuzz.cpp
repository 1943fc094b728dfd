// libFuzzer target for the chunker and the chunk indexes: any bytes give chunks within their shape's bounds whose
// sizes add up to the bytes, cut the same way however they are fed; an index that reads fits its file and gives back
// its own bytes.
#define FUZZ_TARGET "chunks_fuzz"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "core/chunks.h"
#include "core/manifest.h"
#include "fuzz_check.h"

namespace {

using namespace larkspire;

void check_chunks(std::string_view bytes, std::size_t piece, const ChunkShape& shape) {
    const std::vector<std::uint64_t> sizes = chunk_sizes(bytes, shape);
    FUZZ_CHECK(std::accumulate(sizes.begin(), sizes.end(), std::uint64_t{0}) == bytes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        FUZZ_CHECK(sizes[i] > 0 && sizes[i] <= shape.max);
        if (i + 1 < sizes.size()) FUZZ_CHECK(sizes[i] >= shape.min);
    }
    // A list of those chunks is one a launcher takes.
    if (!sizes.empty()) {
        ChunkList list{shape.id, INDEX_HASH_BYTES, {}};
        for (const auto size : sizes) list.chunks.push_back({static_cast<std::uint32_t>(size), {}});
        FUZZ_CHECK(fits(list, bytes.size()));
    }
    Chunker chunker(shape);
    std::vector<std::uint64_t> fed;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        for (const std::uint64_t size : chunker.feed(bytes.substr(at, piece))) fed.push_back(size);
    if (const auto last = chunker.finish()) fed.push_back(*last);
    FUZZ_CHECK(fed == sizes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // As an index, for the file size its first bytes give after the header.
    if (size >= 16) {
        std::uint64_t file_size = 0;
        for (std::size_t i = 8; i < 16; ++i) file_size = file_size << 8 | data[i];
        for (const std::uint64_t claimed : {file_size, file_size & 0xffffff}) {
            std::string bytes(input);
            if (bytes.size() > 8) bytes.erase(8, 8);
            if (const auto list = parse_chunk_index(bytes, claimed)) {
                FUZZ_CHECK(fits(*list, claimed) && list->total() == claimed);
                FUZZ_CHECK(chunk_index_bytes(*list) == bytes);
            }
        }
    }
    if (size == 0) return 0;
    // An input is far shorter than a chunk: it is stretched past the largest chunk, each round of it changed a little, so
    // boundaries, the smallest and the largest chunks all come up. Its first byte picks the size of the pieces fed.
    const std::size_t piece = 1 + (static_cast<std::size_t>(data[0]) << (data[0] % 12));
    for (const ChunkShape* shape : {&WIDE_CHUNKS, &FINE_CHUNKS}) {
        check_chunks(input, piece, *shape);
        const std::size_t length = std::min<std::size_t>(size * 2048, shape->max + (shape->max >> 2));
        std::string stretched(length, '\0');
        for (std::size_t i = 0; i < length; ++i)
            stretched[i] = static_cast<char>(data[i % size] ^ static_cast<std::uint8_t>((i / size) * 0x9d));
        check_chunks(stretched, std::max<std::size_t>(piece, 4096), *shape);
    }
    return 0;
}
