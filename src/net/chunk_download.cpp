#include "net/chunk_download.h"

#include <algorithm>
#include <vector>
#include <fmt/format.h>

#include "core/names.h"
#include "net/byte_ranges.h"
#include "net/file_chunks.h"
#include "net/sha256.h"

namespace larkspire {

namespace {

// Held chunks are read from the older copy at most this much at a time.
constexpr std::uint64_t READ_SPAN = 1u << 20;
constexpr std::size_t WRITE_SPAN = 1u << 20;
// The held bytes one request for several ranges may span: they are checked before it is sent (so a copy that
// differs never leaves an answer half read) and read again as they are copied, from the system's cache by then.
constexpr std::uint64_t GROUP_HELD = 4u << 20;

}  // namespace

bool HeldChunks::contains(const Chunk& chunk) const { return at.contains(chunk_key(chunk.hash)); }

HeldChunks held_chunks(const std::filesystem::path& older, std::uint8_t shape, const std::optional<ChunkList>& hint,
                       platform::FileSystem& fs, std::stop_token stop) {
    HeldChunks held;
    const auto size = fs.file_size(older);
    if (!size) return held;
    std::optional<ChunkList> cut;
    const ChunkList* list = nullptr;
    if (hint && hint->shape == shape && fits(*hint, *size)) {
        list = &*hint;
        held.from_hint = true;
    } else {
        held.hint_failed = hint.has_value();  // kept for a copy that is not the one there now
        const ChunkShape* cut_shape = chunk_shape(shape);
        if (!cut_shape) return held;
        auto chunks = file_chunks(older, fs, *cut_shape, stop);
        if (!chunks || stop.stop_requested()) return held;
        cut = std::move(*chunks);
        list = &*cut;
    }
    std::uint64_t offset = 0;
    held.at.reserve(list->chunks.size());
    for (const Chunk& chunk : list->chunks) {
        held.at.try_emplace(chunk_key(chunk.hash), offset, chunk.size);
        offset += chunk.size;
    }
    return held;
}

std::uint64_t bytes_not_held(const ChunkList& list, const HeldChunks& held, std::size_t from) {
    std::uint64_t bytes = 0;
    for (std::size_t i = from; i < list.chunks.size(); ++i)
        if (!held.contains(list.chunks[i])) bytes += list.chunks[i].size;
    return bytes;
}

namespace {

// One download by chunks under way.
class ByChunks {
public:
    ByChunks(SiteClient& client, std::string_view sha256, std::uint64_t size, const ChunkList& list,
             const std::filesystem::path& older, HeldChunks& held, const std::filesystem::path& part,
             const ChunkProgress& progress, platform::FileSystem& fs, std::stop_token stop)
        : client_(client), sha256_(sha256), size_(size), list_(list), chunks_(list.chunks), older_(older),
          held_(held), part_(part), progress_(progress), fs_(fs), stop_(std::move(stop)) {}

    std::expected<std::uint64_t, ChunkFailure> run();

private:
    using Failed = std::unexpected<ChunkFailure>;

    bool matches(std::size_t i, std::string_view bytes) const {
        return hash_matches(list_, chunks_[i], sha256_digest_of(bytes));
    }
    const std::pair<std::uint64_t, std::uint32_t>* held_at(std::size_t i) const {
        const auto found = held_.at.find(chunk_key(chunks_[i].hash));
        return found == held_.at.end() ? nullptr : &found->second;
    }
    bool held(std::size_t i) const { return held_at(i) != nullptr; }

    std::uint64_t fetched() const { return fetched_ + (answer_ ? answer_->received() : 0); }
    // The answer under way is done with: what came of it is counted.
    void end_answer() {
        fetched_ = fetched();
        answer_.reset();
    }
    void report() {
        if (progress_) progress_(fetched(), std::max(fetched(), to_fetch_));
    }
    Failed stopped(std::string text) {
        if (out_ && drain()) (void)out_->flush_to_disk();  // what is written is whole chunks, each checked: kept for next time
        return Failed(ChunkFailure{std::move(text), false, false, fetched()});
    }
    Failed whole_instead(std::string text, bool list_wrong = false) {
        if (out_ && drain()) (void)out_->flush_to_disk();
        return Failed(ChunkFailure{std::move(text), true, list_wrong, fetched()});
    }
    Failed write_failed(const platform::SystemError& error) {
        return Failed(ChunkFailure{fmt::format("{} could not be written ({}).", utf8_of(part_), error.text), false,
                                   false, fetched()});
    }

    // Checked chunks gather into writes of about a megabyte: a file of small chunks is not a write each.
    std::expected<void, ChunkFailure> write(std::string_view bytes) {
        whole_.update(bytes.data(), bytes.size());
        writing_.append(bytes);
        if (writing_.size() >= WRITE_SPAN)
            if (auto wrote = drain(); !wrote) return write_failed(wrote.error());
        return {};
    }
    std::expected<void, platform::SystemError> drain() {
        if (writing_.empty()) return {};
        auto wrote = out_->write(writing_.data(), writing_.size());
        writing_.clear();
        return wrote;
    }

    // A held chunk that is not what the list says: the kept list was wrong (the copy is cut again), or the copy
    // changed since it was cut (that chunk is fetched).
    void held_failed(std::size_t i) {
        if (held_.from_hint) {
            held_ = held_chunks(older_, list_.shape, std::nullopt, fs_, stop_);
            held_.hint_failed = true;
        } else {
            held_.at.erase(chunk_key(chunks_[i].hash));
        }
        to_fetch_ = fetched() + bytes_not_held(list_, held_, i);
    }

    // Reads held chunks i to end from the older copy, checking each; writes them when asked. Gives the index of the
    // first that is not right, or end.
    std::expected<std::size_t, ChunkFailure> through_held(std::size_t i, std::size_t end, bool write_them) {
        while (i < end) {
            if (stop_.stop_requested()) return stopped(download_stopped_text(platform::STOPPED_BY_LAUNCHER));
            const auto [offset, first_size] = *held_at(i);
            std::uint64_t span = first_size;
            std::size_t k = i + 1;
            for (; k < end && span < READ_SPAN; ++k) {
                const auto* next = held_at(k);
                if (!next || next->first != offset + span) break;
                span += next->second;
            }
            const auto bytes = fs_.read_part(older_, offset, span);
            std::uint64_t at = 0;
            for (std::size_t j = i; j < k; ++j) {
                const std::uint32_t size = chunks_[j].size;
                if (!bytes || bytes->size() < at + size || held_at(j)->second != size) return j;
                const std::string_view chunk = std::string_view(*bytes).substr(at, size);
                if (!matches(j, chunk)) return j;
                if (write_them)
                    if (auto wrote = write(chunk); !wrote) return std::unexpected(wrote.error());
                at += size;
            }
            i = k;
        }
        return end;
    }

    // The .part an earlier attempt left: its chunks from the start, as long as each is right; the rest is cut off.
    std::expected<void, ChunkFailure> resume();
    // One request for the missing runs from i on (with the held chunks between them, checked first); gives the
    // index reached.
    std::expected<std::size_t, ChunkFailure> request_from(std::size_t i);
    std::expected<std::size_t, ChunkFailure> read_answer(const std::vector<std::pair<std::size_t, std::size_t>>& runs);
    // What a range answer's error means: a site that gets ranges wrong is asked for one at a time, then for none.
    std::expected<std::size_t, ChunkFailure> range_failed(const RangeError& error, std::size_t reached, bool several);

    SiteClient& client_;
    std::string_view sha256_;
    std::uint64_t size_;
    const ChunkList& list_;
    const std::vector<Chunk>& chunks_;
    const std::filesystem::path& older_;
    HeldChunks& held_;
    const std::filesystem::path& part_;
    const ChunkProgress& progress_;
    platform::FileSystem& fs_;
    std::stop_token stop_;

    std::vector<std::uint64_t> offsets_;
    Sha256 whole_;
    std::size_t next_ = 0;
    std::optional<platform::OutputFile> out_;
    std::optional<RangeAnswer> answer_;
    std::uint64_t fetched_ = 0;  // by answers that ended
    std::uint64_t to_fetch_ = 0;
    std::string buffer_;
    std::string writing_;
};

std::expected<void, ChunkFailure> ByChunks::resume() {
    const auto there = fs_.file_size(part_);
    if (!there || *there == 0) return {};
    (void)fs_.read_pieces(part_, [&](std::string_view piece) {
        while (!piece.empty() && next_ < chunks_.size()) {
            const auto want = static_cast<std::size_t>(chunks_[next_].size - buffer_.size());
            const std::string_view take = piece.substr(0, want);
            buffer_.append(take);
            piece.remove_prefix(take.size());
            if (buffer_.size() < chunks_[next_].size) break;
            if (!matches(next_, buffer_)) return false;
            whole_.update(buffer_.data(), buffer_.size());
            buffer_.clear();
            ++next_;
        }
        return next_ < chunks_.size() && !stop_.stop_requested();
    });
    buffer_.clear();
    if (stop_.stop_requested()) return stopped(download_stopped_text(platform::STOPPED_BY_LAUNCHER));
    if (*there != offsets_[next_])
        if (auto cut = fs_.truncate(part_, offsets_[next_]); !cut)
            return Failed(ChunkFailure{fmt::format("{} could not be cut back ({}).", utf8_of(part_), cut.error().text), true});
    return {};
}

std::expected<std::size_t, ChunkFailure> ByChunks::range_failed(const RangeError& error, std::size_t reached,
                                                                 bool several) {
    end_answer();
    if (!error.site_wrong) return stopped(error.text);
    if (several) {
        client_.set_ranges(RangeSupport::One);
        return reached;
    }
    client_.set_ranges(RangeSupport::None);
    return whole_instead(error.text);
}

std::expected<std::size_t, ChunkFailure> ByChunks::request_from(std::size_t i) {
    const std::size_t limit = client_.ranges() == RangeSupport::Several ? RANGES_PER_REQUEST : 1;
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::uint64_t held_between = 0;
    std::size_t j = i;
    while (j < chunks_.size()) {
        const std::size_t start = j;
        while (j < chunks_.size() && !held(j)) ++j;
        runs.emplace_back(start, j);
        std::size_t h = j;
        std::uint64_t held_bytes = 0;
        while (h < chunks_.size() && held(h)) held_bytes += chunks_[h++].size;
        if (h == chunks_.size() || runs.size() == limit || held_between + held_bytes > GROUP_HELD) break;
        // The held chunks this request spans are checked before it goes: a copy that differs from its list then
        // changes the plan, rather than leaving an answer half read.
        auto reached = through_held(j, h, false);
        if (!reached) return std::unexpected(reached.error());
        if (*reached < h) {
            held_failed(*reached);
            break;
        }
        held_between += held_bytes;
        j = h;
    }
    std::vector<ByteRange> ranges;
    for (const auto& [first, end] : runs) ranges.push_back({offsets_[first], offsets_[end] - 1});
    auto answer = RangeAnswer::open(client_, sha256_, std::move(ranges), size_);
    if (!answer) return range_failed(answer.error(), i, runs.size() > 1);
    answer_.emplace(std::move(*answer));
    return read_answer(runs);
}

std::expected<std::size_t, ChunkFailure> ByChunks::read_answer(
    const std::vector<std::pair<std::size_t, std::size_t>>& runs) {
    const bool several = runs.size() > 1;
    std::size_t reached = runs.front().first;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (r > 0) {
            // Checked a moment ago; a copy that changed since drops this answer, and the rest is planned again.
            auto copied = through_held(runs[r - 1].second, runs[r].first, true);
            if (!copied) return std::unexpected(copied.error());
            if (*copied < runs[r].first) {
                held_failed(*copied);
                end_answer();
                return *copied;
            }
            reached = runs[r].first;
        }
        for (std::size_t c = runs[r].first; c < runs[r].second; ++c) {
            const std::size_t size = chunks_[c].size;
            buffer_.resize(size);
            for (std::size_t have = 0; have < size;) {
                if (stop_.stop_requested()) return stopped(download_stopped_text(platform::STOPPED_BY_LAUNCHER));
                auto got = answer_->read(buffer_.data() + have, size - have);
                if (!got) return range_failed(got.error(), c, several);
                if (*got == 0) return range_failed({"the site sent less than it was asked for", true}, c, several);
                have += *got;
                report();
            }
            // Bytes that are not the listed chunk: the site sent other bytes for the range, or the list is wrong.
            if (!matches(c, buffer_)) {
                client_.set_ranges(RangeSupport::None);
                return whole_instead(std::string(DOWNLOAD_MISMATCH), true);
            }
            if (auto wrote = write(buffer_); !wrote) return std::unexpected(wrote.error());
            reached = c + 1;
        }
    }
    char byte;
    if (auto end = answer_->read(&byte, 1); !end || *end != 0)
        return range_failed(end ? RangeError{"the site sent more than it was asked for", true} : end.error(), reached,
                            several);
    end_answer();
    return reached;
}

std::expected<std::uint64_t, ChunkFailure> ByChunks::run() {
    if (!fits(list_, size_) || !chunk_shape(list_.shape))
        return Failed(ChunkFailure{"The realm's chunk list does not fit the file.", true});
    if (client_.ranges() == RangeSupport::None)
        return Failed(ChunkFailure{"The site does not answer requests for part of a file.", true});
    offsets_.reserve(chunks_.size() + 1);
    std::uint64_t end = 0;
    for (const Chunk& chunk : chunks_) {
        offsets_.push_back(end);
        end += chunk.size;
    }
    offsets_.push_back(end);
    buffer_.reserve(chunk_shape(list_.shape)->max);
    writing_.reserve(WRITE_SPAN + chunk_shape(list_.shape)->max);
    if (auto resumed = resume(); !resumed) return std::unexpected(resumed.error());

    auto out = fs_.open_output(part_, next_ > 0 ? platform::OutputFile::Mode::Append : platform::OutputFile::Mode::Truncate);
    if (!out) return write_failed(out.error());
    out_.emplace(std::move(*out));
    to_fetch_ = bytes_not_held(list_, held_, next_);
    report();
    for (std::size_t i = next_; i < chunks_.size();) {
        if (stop_.stop_requested()) return stopped(download_stopped_text(platform::STOPPED_BY_LAUNCHER));
        std::expected<std::size_t, ChunkFailure> reached;
        if (held(i)) {
            std::size_t stop_at = i;
            while (stop_at < chunks_.size() && held(stop_at)) ++stop_at;
            reached = through_held(i, stop_at, true);
            if (reached && *reached < stop_at) held_failed(*reached);
        } else {
            reached = request_from(i);
        }
        if (!reached) return std::unexpected(reached.error());
        i = *reached;
    }
    if (auto wrote = drain(); !wrote) return write_failed(wrote.error());
    if (auto flushed = out_->flush_to_disk(); !flushed) return write_failed(flushed.error());
    out_->close();
    out_.reset();
    // A size the system cannot give says nothing of the list; only a whole that is not the listed file does.
    const auto on_disk = fs_.file_size(part_);
    if (!on_disk)
        return Failed(ChunkFailure{fmt::format("{} could not be read ({}).", utf8_of(part_), on_disk.error().text),
                                   false, false, fetched()});
    if (*on_disk != size_ || whole_.finish() != sha256_) {
        (void)fs_.remove(part_);
        return whole_instead(std::string(DOWNLOAD_MISMATCH), true);
    }
    return fetched();
}

}  // namespace

std::expected<std::uint64_t, ChunkFailure> download_by_chunks(SiteClient& client, std::string_view sha256,
                                                              std::uint64_t size, const ChunkList& list,
                                                              const std::filesystem::path& older, HeldChunks& held,
                                                              const std::filesystem::path& part,
                                                              const ChunkProgress& progress, platform::FileSystem& fs,
                                                              std::stop_token stop) {
    return ByChunks(client, sha256, size, list, older, held, part, progress, fs, std::move(stop)).run();
}

}  // namespace larkspire
