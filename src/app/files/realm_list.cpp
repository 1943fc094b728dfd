#include "app/files/realm_list.h"

#include "app/files/fsops.h"
#include "app/files/state_files.h"
#include "app/files/startup.h"
#include "platform/file_system.h"

namespace larkspire {

RealmList read_realm_list(const std::filesystem::path& home_launcher_folder) {
    const auto text = platform::read_whole_file(home_launcher_folder / REALMS_FILE);
    return text ? parse_realms_json(*text) : RealmList{};
}

void write_realm_list(const std::filesystem::path& home_launcher_folder, const RealmList& list) {
    const std::string text = realms_json_text(list);
    if (platform::read_whole_file(home_launcher_folder / REALMS_FILE) == text) return;
    (void)write_replacing(home_launcher_folder / REALMS_FILE, text);
}

RealmList record_realm_choice(const std::filesystem::path& home_launcher_folder, RealmList list,
                              const KnownRealm& chosen) {
    list.active = chosen.site;
    write_realm_list(home_launcher_folder, list);
    return list;
}

std::set<std::string> installed_sites(const RealmList& list) {
    std::set<std::string> sites;
    for (const auto& realm : list.realms)
        if (const auto folder = launcher_folder(realm.site); folder && read_state(*folder).installed) sites.insert(realm.site);
    return sites;
}

}  // namespace larkspire
