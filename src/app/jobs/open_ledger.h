// The game folder's ledger as a job opens it, with the records a realm kept for itself before the ledger
// (written.txt and the state's realm_seen and written maps) taken into it once.
#pragma once

#include <filesystem>

#include "app/files/folder_ledger.h"
#include "app/jobs/job_context.h"

namespace larkspire {

// The folder's ledger, its pending steps settled; this realm's older records go into it first when they describe
// this folder.
FolderLedger open_folder_ledger(JobContext& context, const std::filesystem::path& game_folder,
                                const FileHasher& hash);

// This realm's older records go into the ledger of the folder the state names, when that folder is still there
// (before the realm leaves it, or when it is gone); then they are removed, so they are never read again.
void take_old_records(JobContext& context);

}  // namespace larkspire
