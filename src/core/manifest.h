// The realm's statement of what a correct game folder holds, read from the site's JSON and validated, or one
// sentence that says why it could not be used.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/chunks.h"
#include "core/home.h"
#include "core/realms.h"

namespace larkspire {

inline constexpr std::uint64_t MANIFEST_FORMAT = 2;

enum class FileGroup : std::uint8_t { Realm = 0, Plugin = 1, Mod = 2, Install = 3 };

std::optional<FileGroup> file_group_from_name(std::string_view name);
std::string_view file_group_name(FileGroup group);

// One content-defined chunk of a listed file (core/chunks.h) as a manifest names it, in order: its offset follows from
// the sizes before.
struct FileChunk {
    std::uint64_t size = 0;
    std::string sha256;
    bool operator==(const FileChunk&) const = default;
};

struct ChunkIndexRef {
    std::string sha256;
    std::uint64_t size = 0;
    bool operator==(const ChunkIndexRef&) const = default;
};

struct ManifestFile {
    std::string path;  // as given, "/" between folders
    std::string key;   // path_key of the path, unique within the manifest
    std::string sha256;
    std::uint64_t size = 0;
    FileGroup group = FileGroup::Realm;
    bool owned = false;
    // The file's chunks, when the list gives them and they fit its size (core/chunks.h); else none.
    ChunkList chunks{};
    // The index of its chunks, a file of its own fetched by hash when the file is to be updated.
    std::optional<ChunkIndexRef> chunk_index{};
};

struct RemovedFile {
    std::string path;
    std::vector<std::string> hashes;  // every copy the realm ever sent under this path
};

struct Announcement {
    std::string text;
    std::string id;
    bool warn = false;
};

struct StartCommand {
    std::string exe;
    std::string args;
};

struct LauncherBuild {
    std::string sha256;
    std::uint64_t size = 0;
};

struct Manifest {
    std::uint64_t format = MANIFEST_FORMAT;
    std::string realm;
    std::string address;
    std::string site;
    std::string revision;
    StartCommand start;
    std::optional<LauncherBuild> launcher;
    std::vector<ManifestFile> files;
    std::vector<RemovedFile> removed;
    std::vector<Announcement> announcements;
    std::optional<std::string> news;
    HomeContent home;
    std::vector<KnownRealm> realms;
    // A signed list's place in the realm's sequence and the end of its validity (seconds since 1970, UTC); an
    // unsigned realm may leave both out, and a value of the wrong kind reads as none.
    std::optional<std::uint64_t> serial;
    std::optional<std::int64_t> expires;
    // The art set's files named by hash (an art entry's id -> its content): fetched by hash, as listed files are,
    // so a signed list vouches for them too. Entries it does not name come from their fixed paths.
    std::map<std::string, PictureRef> art;
};

// The validated manifest, or the one sentence for the player.
std::expected<Manifest, std::string> parse_manifest(std::string_view text);

}  // namespace larkspire
