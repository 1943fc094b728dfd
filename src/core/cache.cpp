#include "core/cache.h"

#include <algorithm>
#include <charconv>
#include <vector>
#include <chrono>

#include "core/manifest.h"
#include "core/names.h"
#include "core/text.h"

namespace larkspire {

namespace {

template <typename Number>
bool read_number(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

HashCache HashCache::parse(std::string_view text) {
    HashCache cache;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        std::string_view fields[4];
        std::size_t from = 0, count = 0;
        for (; count < 3; ++count) {
            const std::size_t tab = line.find('\t', from);
            if (tab == std::string_view::npos) break;
            fields[count] = line.substr(from, tab - from);
            from = tab + 1;
        }
        if (count != 3) continue;
        fields[3] = line.substr(from);
        CacheEntry entry;
        if (!is_sha256_text(fields[0]) || !read_number(fields[1], entry.size) ||
            !read_number(fields[2], entry.modified_ms) || fields[3].empty())
            continue;
        entry.sha256 = std::string(fields[0]);
        cache.entries_[std::string(fields[3])] = std::move(entry);
    }
    return cache;
}

std::string HashCache::text() const {
    std::vector<const std::pair<const std::string, CacheEntry>*> sorted;
    sorted.reserve(entries_.size());
    for (const auto& item : entries_) sorted.push_back(&item);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    std::string out;
    out.reserve(entries_.size() * 128);
    for (const auto* item : sorted) {
        const auto& [path, entry] = *item;
        out += entry.sha256;
        out += '\t';
        out += std::to_string(entry.size);
        out += '\t';
        out += std::to_string(entry.modified_ms);
        out += '\t';
        out += path;
        out += '\n';
    }
    return out;
}

const CacheEntry* HashCache::find(const std::string& path) const {
    const auto found = entries_.find(path);
    return found == entries_.end() ? nullptr : &found->second;
}

void HashCache::put(const std::string& path, CacheEntry entry) {
    auto& slot = entries_[path];
    if (slot.sha256 != entry.sha256 || slot.size != entry.size || slot.modified_ms != entry.modified_ms) {
        slot = std::move(entry);
        changed_ = true;
    }
}

void HashCache::remove(const std::string& path) {
    if (entries_.erase(path) > 0) changed_ = true;
}

std::int64_t modified_ms(const std::filesystem::file_time_type& time) {
    const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::file_clock::to_sys(time).time_since_epoch());
    return since_epoch.count() < 0 ? 0 : since_epoch.count();
}

std::string cache_key(const std::filesystem::path& file) { return utf8_of(std::filesystem::path(file).make_preferred()); }

void record_hash(HashCache& cache, const std::filesystem::path& file, const std::string& sha256,
                 const StampReader& stamp) {
    if (const auto found = stamp(file)) cache.put(cache_key(file), CacheEntry{sha256, found->size, found->modified_ms});
}

std::optional<std::string> current_hash(HashCache& cache, const std::filesystem::path& file, const FileHasher& hash,
                                        const StampReader& stamp, bool read_anyway) {
    return current_hash(cache, cache_key(file), file, hash, stamp, read_anyway);
}

std::optional<std::string> current_hash(HashCache& cache, const std::string& key, const std::filesystem::path& file,
                                        const FileHasher& hash, const StampReader& stamp, bool read_anyway) {
    const auto found = stamp(file);
    if (!found) return std::nullopt;
    const std::uint64_t size = found->size;
    const std::int64_t ms = found->modified_ms;

    if (const CacheEntry* cached = cache.find(key);
        !read_anyway && cached && cached->size == size && cached->modified_ms == ms)
        return cached->sha256;
    auto fresh = hash(file);
    if (!fresh) return std::nullopt;
    cache.put(key, CacheEntry{*fresh, size, ms});
    return *fresh;
}

}  // namespace larkspire
