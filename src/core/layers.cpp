#include "core/layers.h"

#include <algorithm>
#include <fmt/format.h>

#include "core/text.h"

namespace larkspire {

namespace {

bool is_ini_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim_ini(std::string_view text) {
    while (!text.empty() && is_ini_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ini_space(text.back())) text.remove_suffix(1);
    return text;
}

// A schema name: split at the last ".", both parts trimmed and lower-cased, neither empty.
std::optional<std::pair<std::string, std::string>> parse_name(std::string_view text) {
    text = trim_ini(text);
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string section = ascii_lower(trim_ini(text.substr(0, dot)));
    std::string key = ascii_lower(trim_ini(text.substr(dot + 1)));
    if (section.empty() || key.empty()) return std::nullopt;
    return std::pair{std::move(section), std::move(key)};
}

std::set<std::string> name_set(std::string_view list) {
    std::set<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view piece = trim_ini(list.substr(start, comma - start));
        if (!piece.empty()) names.insert(ascii_lower(piece));
        start = comma + 1;
    }
    return names;
}

bool matches(std::string_view pattern, const SettingEntry& entry) {
    const auto name = parse_name(pattern);
    return name && name->first == entry.section_id && (name->second == "*" || name->second == entry.key_id);
}

std::string joined(const std::set<std::string>& ids) {
    std::string text;
    for (const auto& id : ids) text += (text.empty() ? "" : ",") + id;
    return text;
}

void write_stale(IniDocument& player, const std::set<std::string>& stale) {
    if (stale.empty()) ini::remove(player, "Schema", "Stale");
    else ini::set(player, "Schema", "Stale", joined(stale));
}

bool has_value(const IniDocument& document, std::string_view section, std::string_view key) {
    return ini::get(document, section, key).has_value();
}

std::string_view first_bytes(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // a character boundary
    return text.substr(0, end);
}

std::string_view strip_bom(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

}  // namespace

const std::string_view HACKMAP_HEADER =
    "// Your own hackmap settings: only what you changed. Everything else comes from\r\n"
    "// plugin\\d2hackmap.cfg, the realm's, which every update replaces. This file is never replaced.\r\n";

std::int64_t parse_lenient_int(std::string_view text) {
    text = trim_ini(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    unsigned base = 10;
    if (text.size() >= 2 && text[0] == '0') {
        const char b = ascii_lower(text[1]);
        if (b == 'x') base = 16;
        else if (b == 'o') base = 8;
        else if (b == 'b') base = 2;
        if (base != 10) text.remove_prefix(2);
    }
    std::uint32_t value = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f') digit = static_cast<unsigned>(ascii_lower(c) - 'a' + 10);
        else break;
        if (digit >= base) break;
        value = value * base + digit;  // wraps in 32 bits, as the game's reader does
    }
    const auto widened = static_cast<std::int64_t>(static_cast<std::int32_t>(value));
    return negative ? -widened : widened;
}

std::string unquote(std::string_view text) {
    text = trim_ini(text);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

std::string player_file_path(std::string_view relative) {
    const std::size_t cut = relative.find_last_of("\\/");
    return "settings/" + std::string(cut == std::string_view::npos ? relative : relative.substr(cut + 1));
}

bool is_layered_ini(std::string_view text) {
    text = strip_bom(first_bytes(text, 4096));
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trim_ini(text.substr(start, end - start));
        start = end + 1;
        if (!line.starts_with("[")) continue;
        const std::string_view rest = line.substr(1);
        return iequals_ascii(trim_ini(rest.substr(0, rest.find(']'))), "schema");
    }
    return false;
}

bool is_layered_cfg(std::string_view text) {
    text = first_bytes(text, 4096);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (trim_ini(text.substr(start, end - start)) == "// [Schema]") return true;
        start = end + 1;
    }
    return false;
}

SettingsSchema read_schema(const IniDocument& realm) {
    SettingsSchema schema;
    schema.version = parse_lenient_int(ini::get(realm, "Schema", "Version").value_or(""));
    schema.player = name_set(ini::get(realm, "Schema", "Player").value_or(""));
    schema.dev = name_set(ini::get(realm, "Schema", "Dev").value_or(""));
    schema.realm = name_set(ini::get(realm, "Schema", "Realm").value_or(""));
    for (const auto& view : ini::sections(realm)) {
        if (!iequals_ascii(view.name, "changes")) continue;
        std::set<std::string> seen;
        for (const auto& entry : view.entries) {
            if (!seen.insert(ascii_lower(entry.key)).second) continue;
            const std::int64_t version = parse_lenient_int(entry.key);
            if (version < 1) continue;
            const std::string value = unquote(entry.value);
            std::size_t start = 0;
            while (start <= value.size()) {
                const std::size_t semicolon = std::min(value.find(';', start), value.size());
                const auto words = split_words(trim_ini(std::string_view(value).substr(start, semicolon - start)));
                start = semicolon + 1;
                if (words.size() < 2) continue;
                const std::string verb = ascii_lower(words[0]);
                if (verb == "rename" && words.size() >= 3)
                    schema.changes[version].push_back(
                        {SchemaChange::Kind::Rename, ascii_lower(words[1]), ascii_lower(words[2])});
                else if (verb == "remove")
                    schema.changes[version].push_back({SchemaChange::Kind::Remove, ascii_lower(words[1]), {}});
                else if (verb == "reset")
                    schema.changes[version].push_back({SchemaChange::Kind::Reset, ascii_lower(words[1]), {}});
            }
        }
        break;  // the first such section only
    }
    return schema;
}

SettingClass setting_class(const SettingsSchema& schema, std::string_view section, std::string_view key) {
    const std::string sec = ascii_lower(section);
    const std::string id = sec + "." + ascii_lower(key);
    if (schema.dev.contains(id)) return SettingClass::DevOwned;
    if (schema.realm.contains(id)) return SettingClass::RealmOwned;
    if (schema.player.contains(id)) return SettingClass::PlayerOwned;
    if (schema.dev.contains(sec)) return SettingClass::DevOwned;
    if (schema.realm.contains(sec)) return SettingClass::RealmOwned;
    if (schema.player.contains(sec)) return SettingClass::PlayerOwned;
    return SettingClass::RealmOwned;
}

std::vector<SettingEntry> settings_of(const IniDocument& document) {
    std::vector<SettingEntry> entries;
    std::set<std::string> seen;
    for (const auto& view : ini::sections(document)) {
        if (iequals_ascii(view.name, "schema")) continue;
        for (const auto& entry : view.entries) {
            SettingEntry setting{ascii_lower(view.name), ascii_lower(entry.key), view.name, entry.key, entry.value,
                                 unquote(entry.value)};
            if (seen.insert(setting.id()).second) entries.push_back(std::move(setting));
        }
    }
    return entries;
}

std::set<std::string> stale_of(const IniDocument& player) {
    return name_set(ini::get(player, "Schema", "Stale").value_or(""));
}

std::vector<MergeNote> migrate(IniDocument& player, const SettingsSchema& schema) {
    std::vector<MergeNote> notes;
    const std::int64_t based = parse_lenient_int(ini::get(player, "Schema", "Based").value_or(""));
    std::set<std::string> stale = stale_of(player);
    for (const auto& [version, changes] : schema.changes) {
        if (version <= based || version > schema.version) continue;
        for (const SchemaChange& change : changes) {
            for (const SettingEntry& entry : settings_of(player)) {
                if (!matches(change.pattern, entry)) continue;
                const std::string id = entry.id();
                if (change.kind == SchemaChange::Kind::Reset) {
                    stale.insert(id);
                } else if (change.kind == SchemaChange::Kind::Remove) {
                    ini::remove(player, entry.section, entry.key);
                    stale.erase(id);
                    notes.push_back({MergeNote::Kind::Dropped, id, {}});
                } else {
                    auto target = parse_name(change.to);
                    if (!target) continue;
                    if (target->second == "*") target->second = entry.key_id;
                    const std::string target_id = target->first + "." + target->second;
                    if (target_id == id) continue;  // a rename onto itself would only lose the setting
                    if (!has_value(player, target->first, target->second))
                        ini::set(player, target->first, target->second, entry.value);
                    ini::remove(player, entry.section, entry.key);
                    if (stale.erase(id) > 0) stale.insert(target_id);
                    notes.push_back({MergeNote::Kind::Moved, id, target_id});
                }
            }
        }
    }
    std::erase_if(stale, [&](const std::string& id) {
        const auto name = parse_name(id);
        return !name || !has_value(player, name->first, name->second);
    });
    if (based < schema.version) ini::set(player, "Schema", "Based", std::to_string(schema.version));
    write_stale(player, stale);
    return notes;
}

EffectiveSettings effective_settings(const IniDocument& realm, const IniDocument* player) {
    EffectiveSettings result;
    if (!player) return result;
    const SettingsSchema schema = read_schema(realm);
    IniDocument copy = *player;
    result.notes = migrate(copy, schema);
    const std::set<std::string> stale = stale_of(copy);
    for (auto& setting : settings_of(copy)) {
        if (setting_class(schema, setting.section, setting.key) == SettingClass::RealmOwned)
            result.notes.push_back({MergeNote::Kind::RealmDecides, setting.id(), {}});
        else if (stale.contains(setting.id()))
            result.notes.push_back({MergeNote::Kind::NeedsLook, setting.id(), {}});
        else
            result.settings.push_back(std::move(setting));
    }
    return result;
}

IniDocument effective_document(const IniDocument& realm, const std::optional<std::string>& player_text) {
    IniDocument document = realm;
    if (!player_text) return document;
    const IniDocument player = ini::parse(*player_text);
    for (const auto& setting : effective_settings(realm, &player).settings)
        ini::set(document, setting.section, setting.key, setting.value);
    return document;
}

IniDocument new_player_file(std::string_view name, std::int64_t version) {
    const std::string header = fmt::format(
        "; Your own settings for {}: only what you changed. Everything else comes from\r\n; {}.ini, the realm's "
        "defaults, which every update replaces. This file is never replaced.\r\n",
        name, name);
    IniDocument document = ini::parse(header);
    ini::set(document, "Schema", "Based", std::to_string(version));
    return document;
}

std::optional<std::string> player_changes_text(const IniDocument& realm, const std::optional<std::string>& player_text,
                                               std::string_view name, const IniDocument& wanted) {
    const SettingsSchema schema = read_schema(realm);
    IniDocument player = player_text ? ini::parse(*player_text) : new_player_file(name, schema.version);
    const std::string before = player_text ? *player_text : ini::serialize(player);
    migrate(player, schema);
    const std::set<std::string> stale = stale_of(player);
    bool set_any = false;
    for (const auto& setting : settings_of(wanted)) {
        if (setting.section_id == "changes") continue;
        if (setting_class(schema, setting.section, setting.key) == SettingClass::RealmOwned) continue;
        if (stale.contains(setting.id())) continue;
        const auto realm_value = ini::get(realm, setting.section, setting.key);
        if (!realm_value) continue;
        if (unquote(*realm_value) != setting.plain) {
            const auto mine = ini::get(player, setting.section, setting.key);
            if (!mine || unquote(*mine) != setting.plain) {
                ini::set(player, setting.section, setting.key, setting.value);
                set_any = true;
            }
        } else {
            ini::remove(player, setting.section, setting.key);
        }
    }
    const std::string after = ini::serialize(player);
    if ((!player_text && !set_any) || after == before) return std::nullopt;
    return after;
}

std::optional<IniDocument> with_new_settings(const IniDocument& player_copy, const IniDocument& realm_new) {
    IniDocument result = player_copy;
    bool added = false;
    std::set<std::string> sections_seen;
    for (const auto& view : ini::sections(realm_new)) {
        // A second section of the same name is never read by get, so its keys are not added either.
        if (!sections_seen.insert(ascii_lower(view.name)).second) continue;
        for (const auto& entry : view.entries) {
            if (!ini::get(realm_new, view.name, entry.key)) continue;
            if (ini::get(result, view.name, entry.key)) continue;
            if (ini::set(result, view.name, entry.key, entry.value, entry.comment_lines)) added = true;
        }
    }
    if (!added) return std::nullopt;
    return result;
}

std::optional<std::string> carried_player_text(std::string_view name, const IniDocument& old_copy,
                                               const IniDocument& realm_new,
                                               const std::optional<std::string>& player_text) {
    const bool old_layered = is_layered_ini(ini::serialize(old_copy));
    const std::int64_t based =
        old_layered ? parse_lenient_int(ini::get(old_copy, "Schema", "Version").value_or("")) : 0;
    const SettingsSchema schema = read_schema(realm_new);
    std::string base_name(name);
    if (ends_with_ascii_ci(base_name, ".ini")) base_name.resize(base_name.size() - 4);
    IniDocument fresh = new_player_file(base_name, based);

    std::vector<SettingEntry> carried;
    for (const auto& setting : settings_of(old_copy)) {
        if (setting.section_id == "changes") continue;
        bool carry = false;
        if (const auto realm_value = ini::get(realm_new, setting.section, setting.key)) {
            carry = unquote(*realm_value) != setting.plain;
        } else {
            for (const auto& [version, changes] : schema.changes)
                for (const auto& change : changes)
                    if (matches(change.pattern, setting)) carry = true;
        }
        if (!carry || setting_class(schema, setting.section, setting.key) != SettingClass::PlayerOwned) continue;
        ini::set(fresh, setting.section, setting.key, setting.value);
        carried.push_back(setting);
    }
    if (carried.empty()) return std::nullopt;
    if (!player_text) return ini::serialize(fresh);

    migrate(fresh, schema);
    const std::set<std::string> fresh_stale = stale_of(fresh);
    IniDocument existing = ini::parse(*player_text);
    migrate(existing, schema);
    std::set<std::string> stale = stale_of(existing);
    // The carried settings under the names the realm's schema gives them now (a renamed one under its new name).
    for (const auto& setting : settings_of(fresh)) {
        if (ini::get(existing, setting.section, setting.key)) continue;
        ini::set(existing, setting.section, setting.key, setting.value);
        if (fresh_stale.contains(setting.id())) stale.insert(setting.id());
    }
    write_stale(existing, stale);
    std::string text = ini::serialize(existing);
    if (text == *player_text) return std::nullopt;
    return text;
}

std::string hackmap_identity(std::string_view line) {
    bool quoted = false;
    std::size_t cut = line.size();
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (!quoted && line[i] == '/' && line[i + 1] == '/') {
            cut = i;
            break;
        }
    }
    const std::string_view text = trim(line.substr(0, cut));
    if (text.find(':') == std::string_view::npos) return {};
    std::string identity;
    for (const auto word : split_words(text)) identity += (identity.empty() ? "" : " ") + ascii_lower(word);
    return identity;
}

std::optional<std::string> kept_hackmap_text(std::string_view old_copy, std::string_view realm_new,
                                             const std::optional<std::string>& player_text) {
    const auto for_each_line = [](std::string_view text, auto&& visit) {
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            visit(text.substr(start, end - start));
            start = end + 1;
        }
    };
    std::set<std::string> realm_ids, player_ids;
    for_each_line(realm_new, [&](std::string_view line) {
        if (auto id = hackmap_identity(line); !id.empty()) realm_ids.insert(std::move(id));
    });
    std::string text = player_text ? *player_text : std::string(HACKMAP_HEADER);
    for_each_line(text, [&](std::string_view line) {
        if (auto id = hackmap_identity(line); !id.empty()) player_ids.insert(std::move(id));
    });
    bool appended = false;
    for_each_line(old_copy, [&](std::string_view line) {
        std::string id = hackmap_identity(line);
        if (id.empty() || realm_ids.contains(id) || !player_ids.insert(id).second) return;
        if (!text.empty() && text.back() != '\n') text += "\r\n";
        std::string_view kept = line;
        while (!kept.empty() && is_ascii_space(kept.back())) kept.remove_suffix(1);
        text += kept;
        text += "\r\n";
        appended = true;
    });
    if (!appended) return std::nullopt;
    return text;
}

std::string settings_look_text(int count) {
    if (count <= 0) return {};
    if (count == 1) return "One of your settings needs a look since an update: in the game, Ctrl+O, then Settings.";
    return fmt::format("{} of your settings need a look since an update: in the game, Ctrl+O, then Settings.", count);
}

}  // namespace larkspire
