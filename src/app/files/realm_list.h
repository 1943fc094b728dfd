// realms.json in the home site's launcher folder: read, merged and written only when its text changes.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "core/realms.h"
#include "platform/file_system.h"

namespace larkspire {

RealmList read_realm_list(const std::filesystem::path& home_launcher_folder, platform::FileSystem& fs);

// Rewrites realms.json through the replacing write when, and only when, its text would change. Not reported.
void write_realm_list(const std::filesystem::path& home_launcher_folder, const RealmList& list, platform::FileSystem& fs);

// The player chose another realm: it becomes active and is remembered.
RealmList record_realm_choice(const std::filesystem::path& home_launcher_folder, RealmList list,
                              const KnownRealm& chosen, platform::FileSystem& fs);

// The sites whose realm finished its install, from each realm's own state file.
std::set<std::string> installed_sites(const RealmList& list, platform::FileSystem& fs);

}  // namespace larkspire
