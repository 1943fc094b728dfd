// The realm's state as the window and the jobs share it: the copy in the status and the file on disk, changed
// together so no process writes over another's change.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "app/jobs/status.h"
#include "core/cache.h"
#include "core/state.h"
#include "platform/file_system.h"

namespace larkspire {

// Changes the realm's state: the copy in the status, under its lock, and the file as it is on disk now, read,
// changed and written again under the state file's own lock, which every launcher window and command line takes
// for it, so a change another process saved in between is never written over. `change` answers whether it changed
// anything (it is asked of both copies); nothing is written when it did not. A failed save is ignored: the state in
// memory stays authoritative for the rest of the run. True when the state changed.
bool change_saved_state(SharedStatus& status, const std::filesystem::path& launcher_folder, platform::FileSystem& fs,
                        const std::function<bool(LauncherState&)>& change);

// Takes into the status a state another process saved since the file was last looked at; `seen` remembers the
// file's size and time. True when the status changed.
bool pick_up_saved_state(SharedStatus& status, const std::filesystem::path& launcher_folder, platform::FileSystem& fs,
                         std::optional<FileStamp>& seen);

}  // namespace larkspire
