#include "net/file_chunks.h"

#include "net/sha256.h"

namespace larkspire {

std::expected<ChunkList, std::string> file_chunks(const std::filesystem::path& file, platform::FileSystem& fs,
                                                  const ChunkShape& shape, std::stop_token stop) {
    ChunkList list{shape.id, 32, {}};
    Chunker chunker(shape);
    Sha256 hash;
    std::uint64_t in_chunk = 0;  // bytes of the chunk under way already hashed
    const auto read = fs.read_pieces(file, [&](std::string_view piece) {
        std::size_t at = 0;
        for (const std::uint64_t size : chunker.feed(piece)) {
            const auto rest = static_cast<std::size_t>(size - in_chunk);
            hash.update(piece.data() + at, rest);
            list.chunks.push_back({static_cast<std::uint32_t>(size), hash.finish_digest()});
            at += rest;
            in_chunk = 0;
        }
        hash.update(piece.data() + at, piece.size() - at);
        in_chunk += piece.size() - at;
        return !stop.stop_requested();
    });
    if (!read) return std::unexpected(read.error().text);
    if (const auto last = chunker.finish()) list.chunks.push_back({static_cast<std::uint32_t>(*last), hash.finish_digest()});
    return list;
}

}  // namespace larkspire
