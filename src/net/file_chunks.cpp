#include "net/file_chunks.h"

#include "core/chunks.h"
#include "net/sha256.h"

namespace larkspire {

std::expected<std::vector<FileChunk>, std::string> file_chunks(const std::filesystem::path& file,
                                                               platform::FileSystem& fs, std::stop_token stop) {
    std::vector<FileChunk> chunks;
    Chunker chunker;
    Sha256 hash;
    std::uint64_t in_chunk = 0;  // bytes of the chunk under way already hashed
    const auto read = fs.read_pieces(file, [&](std::string_view piece) {
        std::size_t at = 0;
        for (const std::uint64_t size : chunker.feed(piece)) {
            const auto rest = static_cast<std::size_t>(size - in_chunk);
            hash.update(piece.data() + at, rest);
            chunks.push_back({size, hash.finish()});
            at += rest;
            in_chunk = 0;
        }
        hash.update(piece.data() + at, piece.size() - at);
        in_chunk += piece.size() - at;
        return !stop.stop_requested();
    });
    if (!read) return std::unexpected(read.error().text);
    if (const auto last = chunker.finish()) chunks.push_back({*last, hash.finish()});
    return chunks;
}

}  // namespace larkspire
