#include "core/delta.h"

#include <map>
#include <unordered_set>

namespace larkspire {

std::vector<DeltaLine> delta_report(const Manifest& older, const Manifest& newer, const ChunksOf& chunks_of) {
    const auto list_of = [&](const ManifestFile& file) -> std::optional<ChunkList> {
        if (chunks_of) return chunks_of(file);
        if (!file.chunks.chunks.empty()) return file.chunks;
        return std::nullopt;
    };
    std::map<std::string, const ManifestFile*> before;
    for (const ManifestFile& file : older.files) before[file.key] = &file;
    std::vector<DeltaLine> lines;
    for (const ManifestFile& file : newer.files) {
        const auto found = before.find(file.key);
        const ManifestFile* old = found == before.end() ? nullptr : found->second;
        if (old && old->sha256 == file.sha256) continue;
        std::uint64_t comes_down = file.size;
        // The launcher reads an older copy for chunks only where it is the realm's, never a file the player owns.
        if (old && !file.owned) {
            const auto was = list_of(*old);
            const auto now = was ? list_of(file) : std::nullopt;
            if (was && now && was->shape == now->shape) {
                std::unordered_set<std::uint64_t> held;
                for (const Chunk& chunk : was->chunks) held.insert(chunk_key(chunk.hash));
                comes_down = file.chunk_index ? file.chunk_index->size : 0;
                for (const Chunk& chunk : now->chunks)
                    if (!held.contains(chunk_key(chunk.hash))) comes_down += chunk.size;
            }
        }
        lines.push_back({file.path, comes_down, file.size});
    }
    return lines;
}

}  // namespace larkspire
