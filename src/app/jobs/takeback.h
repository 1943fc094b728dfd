// Taking out of the game folder the files the realm stopped sending, where that is safe, and putting the
// player's originals back from realm-backup.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/cache.h"
#include "app/files/folder_ledger.h"
#include "core/manifest.h"
#include "platform/file_system.h"

namespace larkspire {

struct TakeBackInput {
    std::filesystem::path game_folder;
    std::filesystem::path launcher_folder;       // this realm's; its siblings are the other realms'
    std::optional<std::filesystem::path> launcher_exe;  // protected when it lies inside the game folder
    std::set<std::string> present;               // path_key of the full path of every file the check found
    FolderLedger* ledger = nullptr;              // the game folder's; none: opened here
    std::string realm = {};                      // whose take-back this is (the site)
};

struct TakeBackResult {
    int removed = 0;
    int replaced = 0;
    int kept = 0;
    std::vector<std::string> failures;
    std::string summary;  // empty when there is nothing to say
};

TakeBackResult take_back_files(const TakeBackInput& input, const Manifest& manifest, HashCache& cache,
                               const FileHasher& hash, const std::function<void(const std::string&)>& progress,
                               platform::FileSystem& fs);

// Whether the relative path (as a key) is one the launcher never takes back.
bool is_protected_path(std::string_view key, const std::set<std::string>& launcher_keys);

std::string take_back_summary(const TakeBackResult& result);

}  // namespace larkspire
