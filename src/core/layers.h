// The realm's settings files as defaults under the player's own changes: schemas, classes, migrations, stale
// settings, and the merges an update makes. Pure text work; the app reads and writes the files.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/ini.h"

namespace larkspire {

struct SchemaChange {
    enum class Kind { Rename, Remove, Reset } kind = Kind::Reset;
    std::string pattern;  // lower case; for a rename, the name it comes from
    std::string to;       // a rename's target
};

struct SettingsSchema {
    std::int64_t version = 0;
    std::set<std::string> player, dev, realm;
    std::map<std::int64_t, std::vector<SchemaChange>> changes;
};

enum class SettingClass { RealmOwned, PlayerOwned, DevOwned };

struct SettingEntry {
    std::string section_id, key_id;  // lower-cased
    std::string section, key;        // as written
    std::string value;               // as written
    std::string plain;               // unquoted
    std::string id() const { return section_id + "." + key_id; }
};

struct MergeNote {
    enum class Kind { NeedsLook, RealmDecides, Dropped, Moved } kind = Kind::NeedsLook;
    std::string id;
    std::string moved_to;
    bool operator==(const MergeNote&) const = default;
};

struct EffectiveSettings {
    std::vector<SettingEntry> settings;
    std::vector<MergeNote> notes;
};

std::int64_t parse_lenient_int(std::string_view text);
std::string unquote(std::string_view text);

// "settings/{last component}" for a realm file's relative path.
std::string player_file_path(std::string_view relative);

bool is_layered_ini(std::string_view text);
bool is_layered_cfg(std::string_view text);

SettingsSchema read_schema(const IniDocument& realm);
SettingClass setting_class(const SettingsSchema& schema, std::string_view section, std::string_view key);

// Every setting of a document, section by section, without [Schema], the first of each id only.
std::vector<SettingEntry> settings_of(const IniDocument& document);

std::vector<MergeNote> migrate(IniDocument& player, const SettingsSchema& schema);
std::set<std::string> stale_of(const IniDocument& player);

EffectiveSettings effective_settings(const IniDocument& realm, const IniDocument* player);
IniDocument effective_document(const IniDocument& realm, const std::optional<std::string>& player_text);

// A new player's file: the two header lines and [Schema] Based = version.
IniDocument new_player_file(std::string_view name, std::int64_t version);

// The player's file text that makes the effective settings match the wanted document; nothing to write when
// it would not change.
std::optional<std::string> player_changes_text(const IniDocument& realm, const std::optional<std::string>& player_text,
                                               std::string_view name, const IniDocument& wanted);

// A plain INI file the player changed: the realm's new keys added to the player's copy; nothing when none.
std::optional<IniDocument> with_new_settings(const IniDocument& player_copy, const IniDocument& realm_new);

// A layered INI file the player edited: the player's own file's new text, or nothing to write.
std::optional<std::string> carried_player_text(std::string_view name, const IniDocument& old_copy,
                                               const IniDocument& realm_new,
                                               const std::optional<std::string>& player_text);

// A layered hackmap file: the player's own lines carried into their own file, or nothing to write.
std::optional<std::string> kept_hackmap_text(std::string_view old_copy, std::string_view realm_new,
                                             const std::optional<std::string>& player_text);

std::string hackmap_identity(std::string_view line);

extern const std::string_view HACKMAP_HEADER;  // the 178 bytes a new player's hackmap file starts with

// The home page's line for settings that need a look (empty for none).
std::string settings_look_text(int count);

}  // namespace larkspire
