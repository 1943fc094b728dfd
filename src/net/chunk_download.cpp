#include "net/chunk_download.h"

#include <map>
#include <fmt/format.h>

#include "net/file_chunks.h"
#include "net/sha256.h"

namespace larkspire {

namespace {

ChunkFailure whole_instead(std::string text) { return {std::move(text), true}; }
ChunkFailure list_wrong() { return {std::string(DOWNLOAD_MISMATCH), true, true}; }

}  // namespace

std::expected<std::uint64_t, ChunkFailure> download_by_chunks(SiteClient& client, const ManifestFile& file,
                                                              const OlderCopy& older_copy,
                                                              const std::filesystem::path& part,
                                                              const ChunkProgress& progress, platform::FileSystem& fs,
                                                              std::stop_token stop) {
    const std::filesystem::path& older = older_copy.path;
    const std::vector<FileChunk>& chunks = file.chunks;
    if (chunks.empty()) return std::unexpected(whole_instead("The realm lists no chunks for this file."));
    std::vector<std::uint64_t> offsets;
    offsets.reserve(chunks.size() + 1);
    std::uint64_t end = 0;
    for (const FileChunk& chunk : chunks) {
        offsets.push_back(end);
        end += chunk.size;
    }
    offsets.push_back(end);

    // What an earlier attempt left: its chunks from the start, as long as each is right; the rest is cut off.
    Sha256 whole;
    std::size_t next = 0;
    if (const auto there = fs.file_size(part); there && *there > 0) {
        std::string pending;
        (void)fs.read_pieces(part, [&](std::string_view piece) {
            while (!piece.empty() && next < chunks.size()) {
                const auto want = static_cast<std::size_t>(chunks[next].size - pending.size());
                const std::string_view take = piece.substr(0, want);
                pending.append(take);
                piece.remove_prefix(take.size());
                if (pending.size() < chunks[next].size) break;
                if (sha256_bytes(pending) != chunks[next].sha256) return false;
                whole.update(pending.data(), pending.size());
                pending.clear();
                ++next;
            }
            return next < chunks.size();
        });
        if (*there != offsets[next])
            if (auto cut = fs.truncate(part, offsets[next]); !cut)
                return std::unexpected(whole_instead(fmt::format("{} could not be cut back ({}).", part.string(), cut.error().text)));
    }

    // The chunks the older copy holds, by hash: the list kept for it when it adds up to the copy, else the copy
    // cut again. A copy that cannot be read holds none.
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> held;  // sha256 -> offset, size
    std::optional<std::vector<FileChunk>> known = older_copy.chunks;
    if (known) {
        std::uint64_t total = 0;
        for (const FileChunk& chunk : *known) total += chunk.size;
        if (const auto size = fs.file_size(older); !size || *size != total) known.reset();
    }
    if (const auto old = known ? std::expected<std::vector<FileChunk>, std::string>(*known) : file_chunks(older, fs, stop)) {
        std::uint64_t at = 0;
        for (const FileChunk& chunk : *old) {
            held.try_emplace(chunk.sha256, at, chunk.size);
            at += chunk.size;
        }
    }
    const auto local = [&](std::size_t i) { return held.contains(chunks[i].sha256); };
    std::uint64_t to_fetch = 0;
    for (std::size_t i = next; i < chunks.size(); ++i)
        if (!local(i)) to_fetch += chunks[i].size;

    auto out = fs.open_output(part, next > 0 ? platform::OutputFile::Mode::Append : platform::OutputFile::Mode::Truncate);
    if (!out) return std::unexpected(ChunkFailure{fmt::format("{} could not be written ({}).", part.string(), out.error().text)});
    const auto write = [&](std::string_view bytes) -> std::expected<void, ChunkFailure> {
        if (auto wrote = out->write(bytes.data(), bytes.size()); !wrote)
            return std::unexpected(ChunkFailure{fmt::format("{} could not be written ({}).", part.string(), wrote.error().text)});
        whole.update(bytes.data(), bytes.size());
        return {};
    };
    const auto stopped = [&](std::string why) -> std::unexpected<ChunkFailure> {
        (void)out->flush_to_disk();  // what is written is whole chunks, each checked: the next attempt keeps them
        return std::unexpected(ChunkFailure{download_stopped_text(why)});
    };

    std::uint64_t fetched = 0;
    if (progress) progress(0, to_fetch);
    for (std::size_t i = next; i < chunks.size();) {
        if (stop.stop_requested()) return stopped(std::string(platform::STOPPED_BY_LAUNCHER));
        if (const auto found = held.find(chunks[i].sha256); found != held.end()) {
            // Hashed a moment ago as the older copy was cut; the whole file's hash at the end catches a copy that
            // changed since.
            const auto [at, size] = found->second;
            auto bytes = fs.read_part(older, at, size);
            if (!bytes || bytes->size() != size)
                return std::unexpected(whole_instead("The older copy changed while it was read."));
            if (auto wrote = write(*bytes); !wrote) return std::unexpected(wrote.error());
            ++i;
            continue;
        }
        // A run of missing chunks comes in one request.
        std::size_t stop_at = i;
        while (stop_at < chunks.size() && !local(stop_at)) ++stop_at;
        auto body = open_range(client, file.sha256, offsets[i], offsets[stop_at] - 1, file.size);
        if (!body) {
            if (body.error().whole_instead) return std::unexpected(whole_instead(body.error().text));
            return stopped(body.error().text);
        }
        std::string chunk;
        std::vector<char> buffer(64 << 10);
        for (; i < stop_at; ++i) {
            chunk.clear();
            while (chunk.size() < chunks[i].size) {
                const auto want = std::min<std::uint64_t>(buffer.size(), chunks[i].size - chunk.size());
                auto got = body->read(buffer.data(), static_cast<std::size_t>(want));
                if (!got) return stopped(got.error());
                if (*got == 0) return stopped("the site sent less than it was asked for");
                chunk.append(buffer.data(), *got);
                fetched += *got;
                if (progress) progress(fetched, to_fetch);
            }
            if (sha256_bytes(chunk) != chunks[i].sha256) {
                out->close();
                (void)fs.remove(part);
                return std::unexpected(list_wrong());
            }
            if (auto wrote = write(chunk); !wrote) return std::unexpected(wrote.error());
        }
    }
    if (auto flushed = out->flush_to_disk(); !flushed)
        return std::unexpected(ChunkFailure{fmt::format("{} could not be written ({}).", part.string(), flushed.error().text)});
    out->close();
    // A size the system cannot give says nothing of the list; only a whole that is not the listed file does.
    const auto on_disk = fs.file_size(part);
    if (!on_disk)
        return std::unexpected(ChunkFailure{fmt::format("{} could not be read ({}).", part.string(), on_disk.error().text)});
    if (*on_disk != file.size || whole.finish() != file.sha256) {
        (void)fs.remove(part);
        return std::unexpected(list_wrong());
    }
    return fetched;
}

}  // namespace larkspire
