#include "core/realms.h"

#include <algorithm>
#include <set>

#include "core/home.h"
#include "core/json_reading.h"
#include "core/site.h"
#include "core/text.h"

namespace larkspire {

namespace {

// The form every site takes in the list: the address without trailing "/".
std::string site_form(std::string_view site) {
    while (!site.empty() && site.back() == '/') site.remove_suffix(1);
    return std::string(site);
}

bool has_site(const std::vector<KnownRealm>& list, const std::string& site) {
    return std::any_of(list.begin(), list.end(), [&](const KnownRealm& r) { return r.site == site; });
}

}  // namespace

std::string default_realm_name(RealmKind kind) { return kind == RealmKind::Live ? "Live realm" : "Public test realm"; }

std::optional<RealmKind> realm_kind_from_text(std::string_view text) {
    if (text == "live") return RealmKind::Live;
    if (text == "dev" || text == "ptr") return RealmKind::Test;
    return std::nullopt;
}

std::string_view realm_kind_text(RealmKind kind) { return kind == RealmKind::Live ? "live" : "dev"; }

std::vector<KnownRealm> read_manifest_realms(const nlohmann::json& realms) {
    std::vector<KnownRealm> list;
    if (!realms.is_array()) return list;
    for (const nlohmann::json& entry : realms) {
        if (list.size() == 4) break;
        if (!entry.is_object()) continue;
        const auto kind_value = entry.find("kind");
        const auto site_value = entry.find("site");
        if (kind_value == entry.end() || !kind_value->is_string() || site_value == entry.end() || !site_value->is_string())
            continue;
        const auto kind = realm_kind_from_text(kind_value->get_ref<const std::string&>());
        if (!kind || !is_web_link(site_value->get_ref<const std::string&>())) continue;
        const std::string site = site_form(site_value->get_ref<const std::string&>());
        if (has_site(list, site)) continue;
        std::string name;
        if (const auto name_value = entry.find("name"); name_value != entry.end() && name_value->is_string()) {
            name = std::string(trim(name_value->get_ref<const std::string&>()));
            if (const std::string cut = cut_text(name, 40); cut != name) {
                // The first 39 characters, without trailing white space, then the ellipsis.
                std::string head = cut.substr(0, cut.size() - 3);
                name = std::string(trim(head)) + "\xE2\x80\xA6";
            }
        }
        if (name.empty()) name = default_realm_name(*kind);
        list.push_back({*kind, std::move(name), site});
    }
    return list;
}

std::string realms_json_text(const RealmList& list) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["realms"] = nlohmann::ordered_json::array();
    for (const auto& realm : list.realms)
        out["realms"].push_back({{"kind", realm_kind_text(realm.kind)}, {"name", realm.name}, {"site", realm.site}});
    out["active"] = list.active;
    return out.dump(2);
}

RealmList parse_realms_json(std::string_view text) {
    const auto document = parse_json_strict(text);
    if (!document || !document->is_object()) return {};
    const auto realms = document->find("realms");
    const auto active = document->find("active");
    if (realms == document->end() || !realms->is_array()) return {};
    RealmList list;
    for (const auto& entry : *realms) {
        if (!entry.is_object()) return {};
        const auto kind = entry.find("kind"), name = entry.find("name"), site = entry.find("site");
        if (kind == entry.end() || name == entry.end() || site == entry.end() || !kind->is_string() ||
            !name->is_string() || !site->is_string())
            return {};
        const auto parsed_kind = realm_kind_from_text(kind->get_ref<const std::string&>());
        if (!parsed_kind) return {};
        list.realms.push_back({*parsed_kind, name->get<std::string>(), site_form(site->get_ref<const std::string&>())});
    }
    if (active != document->end()) {
        if (!active->is_string()) return {};
        list.active = site_form(active->get_ref<const std::string&>());
    }
    return list;
}

RealmList merge_realms(std::string_view home_site, const RealmList& in_use,
                       const std::optional<std::vector<KnownRealm>>& manifest_realms,
                       const std::set<std::string>& installed_sites) {
    const std::string home = site_form(home_site);
    RealmList merged;
    if (!manifest_realms) {
        merged.realms = in_use.realms;
    } else {
        merged.realms = *manifest_realms;
        for (const auto& realm : in_use.realms)
            if (installed_sites.contains(realm.site) && !has_site(merged.realms, realm.site)) merged.realms.push_back(realm);
    }
    if (!has_site(merged.realms, home)) {
        KnownRealm entry{RealmKind::Live, default_realm_name(RealmKind::Live), home};
        for (const auto& realm : in_use.realms)
            if (realm.site == home) entry = {realm.kind, default_realm_name(realm.kind), home};
        merged.realms.insert(merged.realms.begin(), entry);
    }
    std::stable_sort(merged.realms.begin(), merged.realms.end(), [](const KnownRealm& a, const KnownRealm& b) {
        return a.kind == RealmKind::Live && b.kind == RealmKind::Test;
    });
    // Each realm keeps its records in a launcher folder named by its site's host and port; two realms whose sites
    // differ only after that (a test realm at HOME/ptr) would share one folder and one game folder. The home site
    // keeps its folder; any other realm that would share one is left out.
    std::set<std::string> folders{site_folder_key(home)};
    std::erase_if(merged.realms, [&](const KnownRealm& realm) {
        return realm.site != home && !folders.insert(site_folder_key(realm.site)).second;
    });
    merged.active = has_site(merged.realms, in_use.active) ? in_use.active : home;
    return merged;
}

}  // namespace larkspire
