#include "core/manifest.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "core/json_reading.h"
#include "core/names.h"
#include "core/text.h"

namespace larkspire {

namespace {

using nlohmann::json;

constexpr std::string_view hint = "Try again later; if it keeps happening, tell the realm's admins.";

std::unexpected<std::string> refuse(std::string text) { return std::unexpected(std::move(text)); }

// Reading the raw document: the JSON's syntax, duplicate keys and the types the table gives.

struct RawFile {
    std::string path, sha256, group;
    json size;
    bool owned = false;
};

struct RawManifest {
    json format;
    std::string realm, address, site, revision, exe, args;
    std::optional<std::pair<std::string, json>> launcher;
    std::vector<RawFile> files;
    json removed, announcements, news, home, realms;
};

struct TypeError {
    std::string text;
};

const json* member(const json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::string read_string(const json& object, const char* key, const std::string& where) {
    const json* value = member(object, key);
    if (!value) return {};
    if (!value->is_string()) throw TypeError{where + key + ": expected a string"};
    return value->get<std::string>();
}

const json& read_object(const json& value, const std::string& where) {
    if (!value.is_object()) throw TypeError{where + ": expected an object"};
    return value;
}

json read_any(const json& object, const char* key) {
    const json* value = member(object, key);
    return value ? *value : json();
}

RawManifest read_raw(const json& document) {
    read_object(document, "the document");
    RawManifest raw;
    raw.format = read_any(document, "format");
    raw.realm = read_string(document, "realm", "");
    raw.address = read_string(document, "address", "");
    raw.site = read_string(document, "site", "");
    raw.revision = read_string(document, "revision", "");
    if (const json* launcher = member(document, "launcher"); launcher && !launcher->is_null()) {
        read_object(*launcher, "launcher");
        raw.launcher.emplace(read_string(*launcher, "sha256", "launcher."), read_any(*launcher, "size"));
    }
    if (const json* start = member(document, "start")) {
        read_object(*start, "start");
        raw.exe = read_string(*start, "exe", "start.");
        raw.args = read_string(*start, "args", "start.");
    }
    if (const json* files = member(document, "files")) {
        if (!files->is_array()) throw TypeError{"files: expected an array"};
        for (std::size_t i = 0; i < files->size(); ++i) {
            const std::string where = "files[" + std::to_string(i) + "]";
            const json& entry = read_object((*files)[i], where);
            RawFile file;
            file.path = read_string(entry, "path", where + ".");
            file.sha256 = read_string(entry, "sha256", where + ".");
            file.group = read_string(entry, "group", where + ".");
            file.size = read_any(entry, "size");
            if (const json* owned = member(entry, "owned")) {
                if (!owned->is_boolean()) throw TypeError{where + ".owned: expected true or false"};
                file.owned = owned->get<bool>();
            }
            raw.files.push_back(std::move(file));
        }
    }
    raw.removed = read_any(document, "removed");
    raw.announcements = read_any(document, "announcements");
    raw.news = read_any(document, "news");
    raw.home = read_any(document, "home");
    raw.realms = read_any(document, "realms");
    return raw;
}

std::expected<RawManifest, std::string> read_document(std::string_view text) {
    const auto could_not_read = [](std::string_view why) {
        return fill("The realm's file list could not be read ({}). {}", why, hint);
    };
    auto document = parse_json_strict(text);
    if (!document) return std::unexpected(could_not_read(document.error()));
    try {
        return read_raw(*document);
    } catch (const TypeError& e) {
        return std::unexpected(could_not_read(e.text));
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

std::vector<RemovedFile> read_removed(const json& value) {
    std::vector<RemovedFile> kept;
    if (!value.is_array()) return kept;
    for (const json& entry : value) {
        if (!entry.is_object()) continue;
        const json* path = member(entry, "path");
        const json* hashes = member(entry, "sha256");
        if (!path || !path->is_string() || !is_safe_relative_path(path->get_ref<const std::string&>())) continue;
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

bool is_sha256_text(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::expected<Manifest, std::string> parse_manifest(std::string_view text) {
    auto read = read_document(text);
    if (!read) return std::unexpected(read.error());
    RawManifest& raw = *read;
    Manifest manifest;

    const auto format = whole_number(raw.format);
    if (!format) return refuse(fill("The realm's file list does not say which format it is in. {}", hint));
    if (*format != MANIFEST_FORMAT)
        return refuse(fill("The realm's file list is in format {}, and this launcher reads format {}. Download the "
                           "launcher again from the realm's site.",
                           std::to_string(*format), std::to_string(MANIFEST_FORMAT)));

    const std::string_view address = trim(raw.address);
    if (address.empty() || address.size() > 120)
        return refuse(fill("The realm's file list does not give the realm's address. {}", hint));

    const std::string_view exe = trim(raw.exe);
    if (!is_safe_relative_path(exe) || !path_key(exe).ends_with(".exe"))
        return refuse(fill("The realm names a game program ({}) that the launcher will not start. {}", exe, hint));

    const std::string_view args = trim(raw.args);
    if (!is_passable_argument_text(args))
        return refuse(fill("The realm's start command has characters the launcher will not pass to the game. {}", hint));

    if (raw.launcher) {
        if (!is_sha256_text(raw.launcher->first))
            return refuse(fill("The realm's file list gives the launcher a hash that is not one. {}", hint));
        const auto size = whole_number(raw.launcher->second);
        if (!size) return refuse(fill("The realm's file list gives the launcher a size that is not a whole number. {}", hint));
        manifest.launcher = LauncherBuild{raw.launcher->first, *size};
    }

    std::unordered_set<std::string> keys;
    for (RawFile& file : raw.files) {
        if (!is_safe_relative_path(file.path))
            return refuse(fill("The realm's file list names a file in a place the launcher will not write ({}). {}",
                               file.path, hint));
        if (!is_sha256_text(file.sha256))
            return refuse(fill("The realm's file list gives {} a hash that is not one. {}", file.path, hint));
        const auto size = whole_number(file.size);
        if (!size)
            return refuse(fill("The realm's file list gives {} a size that is not a whole number of zero or more. {}",
                               file.path, hint));
        const auto group = file_group_from_name(file.group);
        if (!group)
            return refuse(fill("The realm's file list puts {} in a group this launcher does not know ({}). Download "
                               "the launcher again from the realm's site.",
                               file.path, file.group));
        std::string key = path_key(file.path);
        if (!keys.insert(key).second)
            return refuse(fill("The realm's file list names {} twice. {}", file.path, hint));
        manifest.files.push_back(ManifestFile{std::move(file.path), std::move(key), std::move(file.sha256), *size,
                                              *group, file.owned});
    }

    manifest.realm = std::move(raw.realm);
    manifest.address = std::string(address);
    manifest.site = std::move(raw.site);
    manifest.revision = std::move(raw.revision);
    manifest.start = StartCommand{std::string(exe), std::string(args)};
    manifest.announcements = read_announcements(raw.announcements);
    manifest.removed = read_removed(raw.removed);
    if (raw.news.is_string()) manifest.news = raw.news.get<std::string>();
    manifest.home = raw.home.is_object() ? std::move(raw.home) : nlohmann::json::object();
    manifest.realms = raw.realms.is_array() ? std::move(raw.realms) : nlohmann::json::array();
    return manifest;
}

}  // namespace larkspire
