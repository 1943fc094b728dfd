// The hash cache (files.txt): what each game file hashed to at a given size and modification time, so that an
// unchanged folder is checked without reading any file.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>

namespace larkspire {

struct CacheEntry {
    std::string sha256;
    std::uint64_t size = 0;
    std::int64_t modified_ms = 0;  // milliseconds since 1970 (0 before it)
};

class HashCache {
public:
    // Lines of four tab-separated fields: hash, size, time, full path; others are skipped.
    static HashCache parse(std::string_view text);
    std::string text() const;  // sorted by path

    const CacheEntry* find(const std::string& path) const;
    void put(const std::string& path, CacheEntry entry);
    void remove(const std::string& path);
    bool changed() const { return changed_; }
    std::size_t size() const { return entries_.size(); }
    const std::unordered_map<std::string, CacheEntry>& entries() const { return entries_; }

private:
    std::unordered_map<std::string, CacheEntry> entries_;  // by full path (UTF-8); sorted only when written
    bool changed_ = false;
};

inline constexpr std::string_view HASH_CACHE_FILE = "files.txt";

using FileHasher = std::function<std::expected<std::string, std::string>(const std::filesystem::path&)>;

// What the cache compares: a regular file's size and modification time.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified_ms = 0;
};
using StampReader = std::function<std::optional<FileStamp>(const std::filesystem::path&)>;

// The cache's key for a file: its full path in UTF-8, whichever separators the caller joined it with
// ("game\\Data/x" on Windows).
std::string cache_key(const std::filesystem::path& file);

// A file's SHA-256 from the cache when its size and time are unchanged, else read whole and cached anew.
// Nothing when the file is missing, not a regular file, or cannot be read.
// With `read_anyway`, the file is read whatever its stamp says (a change that kept its size and time).
std::optional<std::string> current_hash(HashCache& cache, const std::filesystem::path& file, const FileHasher& hash,
                                        const StampReader& stamp, bool read_anyway = false);
// The same for a caller that has the file's cache key already (the look, over thousands of files).
std::optional<std::string> current_hash(HashCache& cache, const std::string& key, const std::filesystem::path& file,
                                        const FileHasher& hash, const StampReader& stamp, bool read_anyway = false);

// A file just written whose content is known: its entry is set from its stamp now, whatever the cache held. A
// file replaced within the same millisecond as it was last hashed, at the same size, would otherwise keep the
// old hash.
void record_hash(HashCache& cache, const std::filesystem::path& file, const std::string& sha256,
                 const StampReader& stamp);

std::int64_t modified_ms(const std::filesystem::file_time_type& time);

}  // namespace larkspire
