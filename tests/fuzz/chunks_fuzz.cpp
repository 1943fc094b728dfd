// libFuzzer target for the chunker and the kept chunk lists: any bytes give chunks within the bounds whose sizes
// add up to the bytes, cut the same way however they are fed; a kept list that reads gives back its own text.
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

void check_chunks(std::string_view bytes, std::size_t piece) {
    const std::vector<std::uint64_t> sizes = chunk_sizes(bytes);
    FUZZ_CHECK(std::accumulate(sizes.begin(), sizes.end(), std::uint64_t{0}) == bytes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        FUZZ_CHECK(sizes[i] > 0 && sizes[i] <= CHUNK_MAX);
        if (i + 1 < sizes.size()) FUZZ_CHECK(sizes[i] >= CHUNK_MIN);
    }
    Chunker chunker;
    std::vector<std::uint64_t> fed;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        for (const std::uint64_t size : chunker.feed(bytes.substr(at, piece))) fed.push_back(size);
    if (const auto last = chunker.finish()) fed.push_back(*last);
    FUZZ_CHECK(fed == sizes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto list = parse_chunk_list(input)) {
        const std::string text = chunk_list_text(*list);
        const auto again = parse_chunk_list(text);
        FUZZ_CHECK(again && chunk_list_text(*again) == text);
    }
    if (size == 0) return 0;
    // An input is far shorter than a chunk: it is stretched past the largest chunk, each round of it changed a little, so
    // boundaries, the smallest and the largest chunks all come up. Its first byte picks the size of the pieces fed.
    const std::size_t piece = 1 + (static_cast<std::size_t>(data[0]) << (data[0] % 12));
    check_chunks(input, piece);
    const std::size_t length = std::min<std::size_t>(size * 2048, CHUNK_MAX + (CHUNK_MAX >> 2));
    std::string stretched(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        stretched[i] = static_cast<char>(data[i % size] ^ static_cast<std::uint8_t>((i / size) * 0x9d));
    check_chunks(stretched, std::max<std::size_t>(piece, 4096));
    return 0;
}
