#include "core/manifest.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <fmt/format.h>

#include "core/art.h"
#include "core/json_events.h"
#include "core/json_reading.h"
#include "core/names.h"
#include "core/text.h"
#include "core/utc_time.h"

namespace larkspire {

namespace {

using nlohmann::json;

constexpr std::string_view hint = "Try again later; if it keeps happening, tell the realm's admins.";

std::unexpected<std::string> refuse(std::string text) { return std::unexpected(std::move(text)); }

// Reading the raw document: the JSON's syntax, duplicate keys and the types the table gives.

// The raw records point into the parsed document, which outlives them; the files are read apart (see FilesTaker).
struct RawFile {
    std::string path, sha256, group;
    json size;
    bool owned = false;
    json chunks;  // null when the entry has none
    std::optional<std::vector<FileChunk>> chunks_taken;  // the same, read as they came (see FilesTaker)
    // The file's chunk index, {"sha256": ..., "size": ...}, when the entry names one in that shape.
    std::optional<std::string> index_sha256;
    json index_size;
};

struct RawManifest {
    json document;
    const json* format = nullptr;
    std::string_view realm, address, site, revision, exe, args;
    bool has_launcher = false;
    std::string_view launcher_sha256;
    const json* launcher_size = nullptr;
    std::vector<RawFile> files;
    bool files_taken = false;  // read as they came, so the document holds none
    const json* removed = nullptr;
    const json* announcements = nullptr;
    const json* news = nullptr;
    const json* home = nullptr;
    const json* realms = nullptr;
    const json* serial = nullptr;
    const json* expires = nullptr;
    const json* art = nullptr;
};

struct TypeError {
    std::string text;
};

// Where a value stands, for the type error's text; only put into words when there is an error.
struct Where {
    const char* object = "";
    std::size_t index = std::string::npos;
    std::string prefix() const {
        std::string text = object;
        if (index != std::string::npos) text += "[" + std::to_string(index) + "]";
        if (!text.empty()) text += ".";
        return text;
    }
    std::string name() const {
        std::string text = prefix();
        if (!text.empty()) text.pop_back();
        return text;
    }
};

const json* member(const json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::string_view read_string(const json& object, const char* key, const Where& where) {
    const json* value = member(object, key);
    if (!value) return {};
    if (!value->is_string()) throw TypeError{where.prefix() + key + ": expected a string"};
    return value->get_ref<const std::string&>();
}

const json& read_object(const json& value, const Where& where) {
    if (!value.is_object()) throw TypeError{where.name() + ": expected an object"};
    return value;
}

const json null_value;

const json* read_any(const json& object, const char* key) {
    const json* value = member(object, key);
    return value ? value : &null_value;
}

void read_raw(RawManifest& raw) {
    const json& document = raw.document;
    read_object(document, {"the document"});
    raw.format = read_any(document, "format");
    raw.realm = read_string(document, "realm", {});
    raw.address = read_string(document, "address", {});
    raw.site = read_string(document, "site", {});
    raw.revision = read_string(document, "revision", {});
    if (const json* launcher = member(document, "launcher"); launcher && !launcher->is_null()) {
        read_object(*launcher, {"launcher"});
        raw.has_launcher = true;
        raw.launcher_sha256 = read_string(*launcher, "sha256", {"launcher"});
        raw.launcher_size = read_any(*launcher, "size");
    }
    if (const json* start = member(document, "start")) {
        read_object(*start, {"start"});
        raw.exe = read_string(*start, "exe", {"start"});
        raw.args = read_string(*start, "args", {"start"});
    }
    const json* files = raw.files_taken ? nullptr : member(document, "files");
    if (files) {
        if (!files->is_array()) throw TypeError{"files: expected an array"};
        raw.files.reserve(files->size());
        for (std::size_t i = 0; i < files->size(); ++i) {
            const Where where{"files", i};
            const json& entry = read_object((*files)[i], where);
            RawFile file;
            file.path = read_string(entry, "path", where);
            file.sha256 = read_string(entry, "sha256", where);
            file.group = read_string(entry, "group", where);
            file.size = *read_any(entry, "size");
            if (const json* owned = member(entry, "owned")) {
                if (!owned->is_boolean()) throw TypeError{where.prefix() + "owned: expected true or false"};
                file.owned = owned->get<bool>();
            }
            if (const json* chunks = member(entry, "chunks")) file.chunks = *chunks;
            if (const json* index = member(entry, "chunk_index"); index && index->is_object()) {
                const json* sha256 = member(*index, "sha256");
                const json* size = member(*index, "size");
                if (sha256 && sha256->is_string() && size) {
                    file.index_sha256 = sha256->get<std::string>();
                    file.index_size = *size;
                }
            }
            raw.files.push_back(std::move(file));
        }
    }
    raw.removed = read_any(document, "removed");
    raw.announcements = read_any(document, "announcements");
    raw.news = read_any(document, "news");
    raw.home = read_any(document, "home");
    raw.realms = read_any(document, "realms");
    raw.serial = read_any(document, "serial");
    raw.expires = read_any(document, "expires");
    raw.art = read_any(document, "art");
}

// A realm names thousands of files, so the entries of the top-level "files" array go straight into records as
// they are read rather than into the document first. Anything but the usual shape (an object of known fields,
// each once, of the right kind) gives up, and the document is then read whole, so that every error is found
// and worded in one place.
class FilesTaker {
public:
    FilesTaker(json& document, std::vector<RawFile>& files) : builder_(document), files_(files) {}

    bool null() { return plain_value() && builder_.null(); }
    bool boolean(bool value) {
        if (state_ == State::InEntry) return field_ == Field::Owned && (current_.owned = value, true);
        return plain_value() && builder_.boolean(value);
    }
    // A large file's chunks, thousands of them, go straight into the record too: an array of objects with a whole
    // "size" and a string "sha256", each once. Any other shape gives up, as above.
    bool chunk_event(bool is_string, const json::string_t* text, std::optional<std::uint64_t> number) {
        if (state_ != State::InChunk) return false;
        if (is_string && chunk_field_ == ChunkField::Sha256) return (chunk_.sha256 = *text, true);
        if (number && chunk_field_ == ChunkField::Size) return (chunk_.size = *number, true);
        return false;
    }
    bool index_event(const json::string_t* text, std::optional<json> number) {
        if (text && index_field_ == ChunkField::Sha256) return (current_.index_sha256 = *text, true);
        if (number && index_field_ == ChunkField::Size) return (current_.index_size = std::move(*number), true);
        return false;
    }
    bool number_integer(json::number_integer_t value) {
        if (state_ == State::InIndex) return index_event(nullptr, json(value));
        if (in_chunks()) return value >= 0 && chunk_event(false, nullptr, static_cast<std::uint64_t>(value));
        return number(value) || (plain_value() && builder_.number_integer(value));
    }
    bool number_unsigned(json::number_unsigned_t value) {
        if (state_ == State::InIndex) return index_event(nullptr, json(value));
        if (in_chunks()) return chunk_event(false, nullptr, value);
        return number(value) || (plain_value() && builder_.number_unsigned(value));
    }
    bool number_float(json::number_float_t value, const json::string_t& text) {
        if (in_chunks() || state_ == State::InIndex) return false;
        return number(value) || (plain_value() && builder_.number_float(value, text));
    }
    bool string(json::string_t& value) {
        if (in_chunks()) return chunk_event(true, &value, std::nullopt);
        if (state_ == State::InIndex) return index_event(&value, std::nullopt);
        if (state_ == State::InEntry) {
            switch (field_) {
                case Field::Path: current_.path = value; return true;
                case Field::Sha256: current_.sha256 = value; return true;
                case Field::Group: current_.group = value; return true;
                default: return false;
            }
        }
        return plain_value() && builder_.string(value);
    }
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t size) {
        if (state_ == State::InChunkList) {
            state_ = State::InChunk;
            chunk_ = FileChunk{};
            chunk_seen_ = 0;
            return true;
        }
        if (state_ == State::InChunk || state_ == State::InIndex) return false;
        if (state_ == State::InEntry) {
            if (field_ != Field::Index) return false;
            state_ = State::InIndex;
            index_seen_ = 0;
            return true;
        }
        if (state_ == State::InFiles) {
            state_ = State::InEntry;
            current_ = RawFile{};
            seen_ = 0;
            return true;
        }
        if (!plain_value()) return false;
        ++depth_;
        return builder_.start_object(size);
    }
    bool end_object() {
        if (state_ == State::InChunk) {
            if (chunk_seen_ != 3) return false;
            current_.chunks_taken->push_back(std::move(chunk_));
            state_ = State::InChunkList;
            return true;
        }
        if (state_ == State::InIndex) {
            if (index_seen_ != 3) return false;
            state_ = State::InEntry;
            return true;
        }
        if (state_ == State::InEntry) {
            files_.push_back(std::move(current_));
            state_ = State::InFiles;
            return true;
        }
        --depth_;
        return builder_.end_object();
    }
    bool start_array(std::size_t size) {
        if (state_ == State::InEntry) {
            if (field_ != Field::Chunks) return false;
            state_ = State::InChunkList;
            current_.chunks_taken.emplace();
            return true;
        }
        if (in_chunks() || state_ == State::InIndex) return false;
        if (state_ == State::FilesNext) {
            state_ = State::InFiles;
            taken_ = true;
        } else if (!plain_value()) {
            return false;
        }
        ++depth_;
        return builder_.start_array(size);
    }
    bool end_array() {
        if (state_ == State::InChunkList) {
            state_ = State::InEntry;
            return true;
        }
        if (state_ == State::InFiles) state_ = State::Outside;
        --depth_;
        return builder_.end_array();
    }
    bool key(json::string_t& value) {
        if (state_ == State::InChunk) return size_or_hash(value, chunk_field_, chunk_seen_);
        if (state_ == State::InIndex) return size_or_hash(value, index_field_, index_seen_);
        if (state_ == State::InEntry) {
            if (value == "path") field_ = Field::Path;
            else if (value == "sha256") field_ = Field::Sha256;
            else if (value == "group") field_ = Field::Group;
            else if (value == "size") field_ = Field::Size;
            else if (value == "owned") field_ = Field::Owned;
            else if (value == "chunks") field_ = Field::Chunks;
            else if (value == "chunk_index") field_ = Field::Index;
            else return false;
            const unsigned bit = 1u << static_cast<unsigned>(field_);
            if (seen_ & bit) return false;
            seen_ |= bit;
            return true;
        }
        if (depth_ == 1 && value == "files") state_ = State::FilesNext;
        return builder_.key(value);
    }

    bool read_cleanly() const { return !builder_.duplicate(); }
    bool taken() const { return taken_; }

private:
    enum class State { Outside, FilesNext, InFiles, InEntry, InChunkList, InChunk, InIndex };
    enum class Field : unsigned { Path, Sha256, Group, Size, Owned, Chunks, Index };
    enum class ChunkField : unsigned { Size, Sha256 };

    bool in_chunks() const { return state_ == State::InChunkList || state_ == State::InChunk; }

    // A chunk and a chunk index are each an object of a "size" and a "sha256", each once.
    static bool size_or_hash(const json::string_t& key, ChunkField& field, unsigned& seen) {
        if (key == "size") field = ChunkField::Size;
        else if (key == "sha256") field = ChunkField::Sha256;
        else return false;
        const unsigned bit = 1u << static_cast<unsigned>(field);
        if (seen & bit) return false;
        seen |= bit;
        return true;
    }

    // A value outside the files array goes to the document; one standing in the array itself is not an entry.
    bool plain_value() {
        if (state_ == State::InFiles || state_ == State::InEntry) return false;
        if (state_ == State::FilesNext) state_ = State::Outside;
        return true;
    }
    template <typename Number>
    bool number(Number value) {
        if (state_ != State::InEntry || field_ != Field::Size) return false;
        current_.size = value;
        return true;
    }

    json_events::StrictBuilder builder_;
    std::vector<RawFile>& files_;
    State state_ = State::Outside;
    std::size_t depth_ = 0;
    bool taken_ = false;
    RawFile current_;
    Field field_ = Field::Path;
    unsigned seen_ = 0;
    FileChunk chunk_;
    ChunkField chunk_field_ = ChunkField::Size;
    unsigned chunk_seen_ = 0;
    ChunkField index_field_ = ChunkField::Size;
    unsigned index_seen_ = 0;
};

// Fills raw in place (its views point into its own document, so it must not be copied); the message on failure.
std::optional<std::string> read_document(std::string_view text, RawManifest& raw) {
    const auto could_not_read = [](std::string_view why) {
        return fmt::format("The realm's file list could not be read ({}). {}", why, hint);
    };
    {
        json document;
        FilesTaker taker(document, raw.files);
        if (json_events::QuickReader<FilesTaker>(text, taker).read() && taker.read_cleanly()) {
            raw.document = std::move(document);
            raw.files_taken = taker.taken();
            try {
                read_raw(raw);
                return std::nullopt;
            } catch (const TypeError& e) {
                return could_not_read(e.text);
            }
        }
        raw.files.clear();
    }
    auto document = parse_json_strict(text);
    if (!document) return could_not_read(document.error());
    raw.document = std::move(*document);
    try {
        read_raw(raw);
        return std::nullopt;
    } catch (const TypeError& e) {
        return could_not_read(e.text);
    }
}

// Validation helpers.

std::optional<std::uint64_t> whole_number(const json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return std::nullopt;
}

bool is_passable_argument_text(std::string_view args) {
    if (args.size() > 200) return false;
    for (char c : args) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7E) return false;
        if (std::string_view("\"^&|<>%").find(c) != std::string_view::npos) return false;
    }
    return true;
}

std::vector<Announcement> read_announcements(const json& value) {
    std::vector<Announcement> kept;
    if (!value.is_array()) return kept;
    for (const json& entry : value) {
        if (!entry.is_object()) continue;
        const json* text = member(entry, "text");
        if (!text || !text->is_string()) continue;
        const std::string_view trimmed = trim(text->get_ref<const std::string&>());
        if (trimmed.empty()) continue;
        Announcement announcement;
        announcement.text = std::string(trimmed);
        if (const json* id = member(entry, "id")) {
            if (id->is_string()) announcement.id = id->get<std::string>();
            else if (id->is_number()) announcement.id = id->dump();
        }
        const json* level = member(entry, "level");
        announcement.warn = level && level->is_string() && level->get_ref<const std::string&>() == "warn";
        kept.push_back(std::move(announcement));
    }
    return kept;
}

// A file's chunk list, [{"size": n, "sha256": "..."}, ...] as realms first listed them: kept only when every chunk
// reads and the list fits the file (core/chunks.h), since a list that does not describe the file can only cost a
// download, and one of a million tiny chunks or one huge one would cost the player's memory.
ChunkList kept_chunks(const std::vector<FileChunk>& chunks, std::uint64_t file_size) {
    if (chunks.size() > MAX_LIST_CHUNKS) return {};
    ChunkList list{WIDE_CHUNKS.id, 32, {}};
    list.chunks.reserve(chunks.size());
    for (const FileChunk& chunk : chunks) {
        const auto digest = sha256_digest(chunk.sha256);
        if (!digest || !is_sha256_text(chunk.sha256) || chunk.size > WIDE_CHUNKS.max) return {};
        list.chunks.push_back({static_cast<std::uint32_t>(chunk.size), *digest});
    }
    if (!fits(list, file_size)) return {};
    return list;
}

std::optional<ChunkIndexRef> read_index(const RawFile& file) {
    if (!file.index_sha256 || !is_sha256_text(*file.index_sha256)) return std::nullopt;
    const auto size = whole_number(file.index_size);
    if (!size || *size > MAX_INDEX_BYTES) return std::nullopt;
    return ChunkIndexRef{*file.index_sha256, *size};
}

ChunkList read_chunks(RawFile& file, std::uint64_t file_size) {
    if (file.chunks_taken) return kept_chunks(std::move(*file.chunks_taken), file_size);
    const json& value = file.chunks;
    if (!value.is_array()) return {};
    std::vector<FileChunk> chunks;
    chunks.reserve(value.size());
    for (const json& entry : value) {
        const json* size = entry.is_object() ? member(entry, "size") : nullptr;
        const json* sha256 = entry.is_object() ? member(entry, "sha256") : nullptr;
        const auto bytes = size ? whole_number(*size) : std::nullopt;
        if (!bytes || !sha256 || !sha256->is_string()) return {};
        chunks.push_back({*bytes, sha256->get<std::string>()});
    }
    return kept_chunks(std::move(chunks), file_size);
}

// Known entries with a hash and a size within what such a file may be; others are skipped.
std::map<std::string, PictureRef> read_art(const json& value) {
    std::map<std::string, PictureRef> kept;
    if (!value.is_object()) return kept;
    for (const auto& [id, entry] : value.items()) {
        const ArtEntry* known = find_art_entry(id);
        if (!known || !entry.is_object()) continue;
        const json* sha256 = member(entry, "sha256");
        const json* size = member(entry, "size");
        if (!sha256 || !sha256->is_string() || !is_sha256_text(sha256->get_ref<const std::string&>()) || !size) continue;
        const auto bytes = whole_number(*size);
        if (!bytes || *bytes == 0 || *bytes > (known->font ? ART_FONT_LIMIT : ART_PICTURE_LIMIT)) continue;
        kept[id] = PictureRef{sha256->get<std::string>(), *bytes};
    }
    return kept;
}

std::vector<RemovedFile> read_removed(const json& value) {
    std::vector<RemovedFile> kept;
    if (!value.is_array()) return kept;
    for (const json& entry : value) {
        if (!entry.is_object()) continue;
        const json* path = member(entry, "path");
        const json* hashes = member(entry, "sha256");
        if (!path || !path->is_string() || !is_safe_relative_path(path->get_ref<const std::string&>()) ||
            is_launcher_record_path(path->get_ref<const std::string&>()))
            continue;
        if (!hashes || !hashes->is_array()) continue;
        std::vector<std::string> valid;
        for (const json& hash : *hashes)
            if (hash.is_string() && is_sha256_text(hash.get_ref<const std::string&>())) valid.push_back(hash);
        if (valid.empty()) continue;

        const std::string key = path_key(path->get_ref<const std::string&>());
        RemovedFile* same = nullptr;
        for (auto& earlier : kept)
            if (path_key(earlier.path) == key) same = &earlier;
        if (!same) same = &kept.emplace_back(RemovedFile{path->get<std::string>(), {}});
        for (auto& hash : valid)
            if (std::find(same->hashes.begin(), same->hashes.end(), hash) == same->hashes.end())
                same->hashes.push_back(std::move(hash));
    }
    return kept;
}

}  // namespace

std::optional<FileGroup> file_group_from_name(std::string_view name) {
    if (name == "realm") return FileGroup::Realm;
    if (name == "plugin") return FileGroup::Plugin;
    if (name == "mod") return FileGroup::Mod;
    if (name == "install") return FileGroup::Install;
    return std::nullopt;
}

std::string_view file_group_name(FileGroup group) {
    switch (group) {
        case FileGroup::Realm: return "realm";
        case FileGroup::Plugin: return "plugin";
        case FileGroup::Mod: return "mod";
        case FileGroup::Install: return "install";
    }
    return "realm";
}


std::expected<Manifest, std::string> parse_manifest(std::string_view text) {
    RawManifest raw;
    if (auto failure = read_document(text, raw)) return std::unexpected(std::move(*failure));
    Manifest manifest;

    const auto format = whole_number(*raw.format);
    if (!format) return refuse(fmt::format("The realm's file list does not say which format it is in. {}", hint));
    if (*format != MANIFEST_FORMAT)
        return refuse(
            fmt::format("The realm's file list is in format {}, and this launcher reads format {}. Download the "
                        "launcher again from the realm's site.",
                        *format, MANIFEST_FORMAT));

    const std::string_view address = trim(raw.address);
    if (address.empty() || address.size() > 120)
        return refuse(fmt::format("The realm's file list does not give the realm's address. {}", hint));

    const std::string_view exe = trim(raw.exe);
    if (!is_safe_relative_path(exe) || !path_key(exe).ends_with(".exe"))
        return refuse(
            fmt::format("The realm names a game program ({}) that the launcher will not start. {}", exe, hint));

    const std::string_view args = trim(raw.args);
    if (!is_passable_argument_text(args))
        return refuse(
            fmt::format("The realm's start command has characters the launcher will not pass to the game. {}", hint));

    if (raw.has_launcher) {
        if (!is_sha256_text(raw.launcher_sha256))
            return refuse(fmt::format("The realm's file list gives the launcher a hash that is not one. {}", hint));
        const auto size = whole_number(*raw.launcher_size);
        if (!size)
            return refuse(
                fmt::format("The realm's file list gives the launcher a size that is not a whole number. {}", hint));
        manifest.launcher = LauncherBuild{std::string(raw.launcher_sha256), *size};
    }

    std::unordered_set<std::string> keys;
    keys.reserve(raw.files.size());
    manifest.files.reserve(raw.files.size());
    for (RawFile& file : raw.files) {
        if (is_launcher_record_path(file.path)) continue;  // the launcher's own records, listed by mistake
        if (!is_safe_relative_path(file.path))
            return refuse(fmt::format(
                "The realm's file list names a file in a place the launcher will not write ({}). {}", file.path, hint));
        if (!is_sha256_text(file.sha256))
            return refuse(fmt::format("The realm's file list gives {} a hash that is not one. {}", file.path, hint));
        const auto size = whole_number(file.size);
        if (!size)
            return refuse(
                fmt::format("The realm's file list gives {} a size that is not a whole number of zero or more. {}",
                            file.path, hint));
        const auto group = file_group_from_name(file.group);
        if (!group)
            return refuse(
                fmt::format("The realm's file list puts {} in a group this launcher does not know ({}). Download "
                            "the launcher again from the realm's site.",
                            file.path, file.group));
        std::string key = path_key(file.path);
        if (!keys.insert(key).second)
            return refuse(fmt::format("The realm's file list names {} twice. {}", file.path, hint));
        manifest.files.push_back(ManifestFile{std::move(file.path), std::move(key), std::move(file.sha256), *size,
                                              *group, file.owned, read_chunks(file, *size), read_index(file)});
    }

    manifest.realm = std::string(raw.realm);
    manifest.address = std::string(address);
    manifest.site = std::string(raw.site);
    manifest.revision = std::string(raw.revision);
    manifest.start = StartCommand{std::string(exe), std::string(args)};
    manifest.announcements = read_announcements(*raw.announcements);
    manifest.removed = read_removed(*raw.removed);
    if (raw.news->is_string()) manifest.news = raw.news->get<std::string>();
    manifest.home = read_home(*raw.home);
    manifest.realms = read_manifest_realms(*raw.realms);
    manifest.serial = whole_number(*raw.serial);
    if (raw.expires->is_string()) manifest.expires = parse_utc_time(raw.expires->get_ref<const std::string&>());
    manifest.art = read_art(*raw.art);
    return manifest;
}

}  // namespace larkspire
