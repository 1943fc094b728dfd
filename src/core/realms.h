// The realms a site offers (live and public test), which one is active, and realms.json that remembers them.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace larkspire {

enum class RealmKind { Live, Test };

struct KnownRealm {
    RealmKind kind = RealmKind::Live;
    std::string name;
    std::string site;  // scheme and host, no trailing "/"
    bool operator==(const KnownRealm&) const = default;
};

struct RealmList {
    std::vector<KnownRealm> realms;
    std::string active;  // a site; empty when none
    bool operator==(const RealmList&) const = default;
};

std::string default_realm_name(RealmKind kind);
std::optional<RealmKind> realm_kind_from_text(std::string_view text);  // "live"; "dev" or "ptr"
std::string_view realm_kind_text(RealmKind kind);                       // "live" or "dev"

// The manifest's "realms": valid entries, named, without repeated sites, at most four.
std::vector<KnownRealm> read_manifest_realms(const nlohmann::json& realms);

// realms.json's text; and its reading, where anything not of that form is an empty list.
std::string realms_json_text(const RealmList& list);
RealmList parse_realms_json(std::string_view text);

// The list after start-up (no manifest) or after a manifest: installed_sites are the realms whose install finished.
RealmList merge_realms(std::string_view home_site, const RealmList& in_use,
                       const std::optional<std::vector<KnownRealm>>& manifest_realms,
                       const std::set<std::string>& installed_sites);

inline constexpr std::string_view REALMS_FILE = "realms.json";

}  // namespace larkspire
