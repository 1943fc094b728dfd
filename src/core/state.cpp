#include "core/state.h"

#include <algorithm>
#include <cmath>

#include "core/json_reading.h"

namespace larkspire {

namespace {

using nlohmann::json;

struct Damaged {};

std::string as_string(const json& value) {
    if (!value.is_string()) throw Damaged{};
    return value.get<std::string>();
}

// A speed cap or a threshold: a positive number; anything else (zero, less, past any number, not a number) is none,
// and the rest of the file stands.
std::optional<double> as_limit(const json& value) {
    if (!value.is_number()) return std::nullopt;
    const double limit = value.get<double>();
    return limit > 0 && std::isfinite(limit) ? std::optional(limit) : std::nullopt;
}

bool as_bool(const json& value) {
    if (!value.is_boolean()) throw Damaged{};
    return value.get<bool>();
}

std::map<std::string, std::string> as_string_map(const json& value) {
    if (!value.is_object()) throw Damaged{};
    std::map<std::string, std::string> map;
    for (const auto& [key, item] : value.items()) map[key] = as_string(item);
    return map;
}

LauncherState read_fields(const json& document) {
    if (!document.is_object()) throw Damaged{};
    LauncherState state;
    for (const auto& [key, value] : document.items()) {
        if (key == "game_dir") state.game_dir = as_string(value);
        else if (key == "in_place") state.in_place = as_bool(value);
        else if (key == "windowed") state.windowed = as_bool(value);
        else if (key == "installed") state.installed = as_bool(value);
        else if (key == "realm_seen") state.realm_seen = as_string_map(value);
        else if (key == "written") state.written = as_string_map(value);
        else if (key == "last_manifest") state.last_manifest = value.is_null() ? std::nullopt : std::optional(as_string(value));
        else if (key == "last_manifest_etag") state.last_manifest_etag = as_string(value);
        else if (key == "copying_to") state.copying_to = as_string(value);
        else if (key == "excluded") state.excluded = as_string(value);
        else if (key == "played") state.played = value.is_null() ? std::nullopt : std::optional(as_bool(value));
        else if (key == "download_limit") state.download_limit = as_limit(value);
        else if (key == "ask_above") state.ask_above = as_limit(value);
        else state.kept[key] = value;
    }
    return state;
}

}  // namespace

std::uint64_t megabytes_as_bytes(double megabytes) {
    const double bytes = megabytes * 1048576;
    if (!(bytes > 0)) return 0;
    if (bytes >= 1e15) return static_cast<std::uint64_t>(1e15);
    return static_cast<std::uint64_t>(bytes);
}

std::uint64_t receive_limit_bytes(double megabytes_per_second) {
    return std::max<std::uint64_t>(1000, megabytes_as_bytes(megabytes_per_second));
}

std::optional<LauncherState> parse_state_checked(std::string_view text) {
    // A number past a double's range is read (as an infinity) and judged by its key like any other value.
    const auto document = parse_json_strict(text, true);
    if (!document) return std::nullopt;
    try {
        return read_fields(*document);
    } catch (const Damaged&) {
        return std::nullopt;
    }
}

LauncherState parse_state(std::string_view text) { return parse_state_checked(text).value_or(LauncherState{}); }

std::string state_text(const LauncherState& state) {
    // ordered_json keeps the members in the order they are added.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["game_dir"] = state.game_dir;
    out["in_place"] = state.in_place;
    out["windowed"] = state.windowed;
    out["installed"] = state.installed;
    out["realm_seen"] = nlohmann::ordered_json::object();
    for (const auto& [key, value] : state.realm_seen) out["realm_seen"][key] = value;
    out["written"] = nlohmann::ordered_json::object();
    for (const auto& [key, value] : state.written) out["written"][key] = value;
    out["last_manifest"] = state.last_manifest ? nlohmann::ordered_json(*state.last_manifest) : nlohmann::ordered_json();
    if (!state.last_manifest_etag.empty()) out["last_manifest_etag"] = state.last_manifest_etag;
    out["copying_to"] = state.copying_to;
    out["excluded"] = state.excluded;
    out["played"] = state.played ? nlohmann::ordered_json(*state.played) : nlohmann::ordered_json();
    out["download_limit"] = state.download_limit ? nlohmann::ordered_json(*state.download_limit) : nlohmann::ordered_json();
    out["ask_above"] = state.ask_above ? nlohmann::ordered_json(*state.ask_above) : nlohmann::ordered_json();
    for (const auto& [key, value] : state.kept) out[key] = nlohmann::ordered_json::parse(value.dump());
    // A name that is not UTF-8 cannot be written as JSON text. The commands refuse such a folder before it gets
    // here; should one slip through, it is written with U+FFFD in its place instead of the write failing.
    return out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace larkspire
