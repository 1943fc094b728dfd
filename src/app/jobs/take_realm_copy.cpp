#include "app/jobs/take_realm_copy.h"

#include <fmt/format.h>

#include "app/jobs/check.h"
#include "app/jobs/open_ledger.h"
#include "app/files/launcher_files.h"
#include "core/names.h"
#include "platform/file_system.h"

namespace larkspire {

Outcome take_realm_copy(JobContext& context, const TakeRealmCopy& job) {
    const auto manifest = context.fetch_manifest();
    if (!manifest) return failed(manifest.error());
    const std::string key = path_key(job.path);
    const ManifestFile* file = nullptr;
    for (const auto& candidate : (*manifest)->files)
        if (candidate.key == key) file = &candidate;
    if (!file) return failed(fmt::format("The realm has no {}.", job.path));

    const LauncherState state = context.state();
    const auto game = path_from_utf8(state.game_dir);
    if (state.game_dir.empty() || !platform::is_folder(context.files(), game))
        return failed(
            fmt::format("The game folder {} is not there any more. Install again to choose it.", state.game_dir));

    FolderLedger ledger = open_folder_ledger(context, game, file_hasher(context.files(), context.stop));
    if (auto brought = bring_realm_file(context, ledger, *file, fmt::format("{} (1 of 1)", file->path)); !brought)
        return failed(brought.error().text, brought.error().kind);
    context.status->post(FileChanged{file->key});
    context.repaint_now();
    return {};
}

}  // namespace larkspire
