#include "app/files/realm_list.h"

#include "app/files/fsops.h"
#include "app/files/launcher_files.h"
#include "app/files/startup.h"
#include "platform/file_system.h"

namespace larkspire {

RealmList read_realm_list(const std::filesystem::path& home_launcher_folder, platform::FileSystem& fs) {
    const auto text = platform::read_if_there(fs, home_launcher_folder / REALMS_FILE);
    return text ? parse_realms_json(*text) : RealmList{};
}

void write_realm_list(const std::filesystem::path& home_launcher_folder, const RealmList& list, platform::FileSystem& fs) {
    const std::string text = realms_json_text(list);
    if (platform::read_if_there(fs, home_launcher_folder / REALMS_FILE) == text) return;
    (void)write_replacing(home_launcher_folder / REALMS_FILE, text, fs);
}

RealmList record_realm_choice(const std::filesystem::path& home_launcher_folder, RealmList list,
                              const KnownRealm& chosen, platform::FileSystem& fs) {
    list.active = chosen.site;
    write_realm_list(home_launcher_folder, list, fs);
    return list;
}

std::set<std::string> installed_sites(const RealmList& list, platform::FileSystem& fs) {
    std::set<std::string> sites;
    for (const auto& realm : list.realms)
        if (const auto folder = launcher_folder(realm.site, fs); folder && read_state(*folder, fs).installed)
            sites.insert(realm.site);
    return sites;
}

}  // namespace larkspire
