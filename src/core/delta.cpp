#include "core/delta.h"

#include <map>
#include <set>

namespace larkspire {

std::vector<DeltaLine> delta_report(const Manifest& older, const Manifest& newer) {
    std::map<std::string, const ManifestFile*> before;
    for (const ManifestFile& file : older.files) before[file.key] = &file;
    std::vector<DeltaLine> lines;
    for (const ManifestFile& file : newer.files) {
        const auto found = before.find(file.key);
        const ManifestFile* old = found == before.end() ? nullptr : found->second;
        if (old && old->sha256 == file.sha256) continue;
        std::uint64_t comes_down = file.size;
        // The launcher reads an older copy for chunks only where it is the realm's, never a file the player owns.
        if (old && !file.owned && !old->chunks.empty() && !file.chunks.empty()) {
            std::set<std::string> held;
            for (const FileChunk& chunk : old->chunks) held.insert(chunk.sha256);
            comes_down = 0;
            for (const FileChunk& chunk : file.chunks)
                if (!held.contains(chunk.sha256)) comes_down += chunk.size;
        }
        lines.push_back({file.path, comes_down, file.size});
    }
    return lines;
}

}  // namespace larkspire
