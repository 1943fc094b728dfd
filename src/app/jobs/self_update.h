// The launcher replacing itself with the build the realm names, and clearing away the old build afterwards.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "core/build_slots.h"
#include "core/manifest.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/system.h"

namespace larkspire {

struct JobContext;

// Given only to the launcher's own worker: larkspire-cli and the tests' tools never replace themselves.
struct SelfUpdate {
    std::optional<std::filesystem::path> executable;  // nothing: the system could not say where it is
    bool started_updated = false;                      // this run was started by an update ("--updated")
    // The running build's site and keys; nothing: this build's own slots. A new build is taken only when it
    // carries the same site and, where this one has keys, trusts one of them.
    std::optional<BuildSlots> running{};
};

// Why the new build's bytes are not a launcher this one may become, or nothing when they are.
std::optional<std::string> refuse_new_build(std::string_view bytes, const BuildSlots& running);

enum class SelfUpdateResult { Nothing, Updated };

// Updated: the new build runs and `quit` is set, so the window closes.
std::expected<SelfUpdateResult, std::string> update_launcher(JobContext& context, const Manifest& manifest,
                                                             const SelfUpdate& self);

// E.new and E.old beside the executable E (its extension replaced), and E with ".old" appended.
std::filesystem::path new_build_path(const std::filesystem::path& executable);
std::filesystem::path aside_path(const std::filesystem::path& executable);

// Deletes the aside copies of an earlier update, trying for up to ten seconds while the old build still ends.
std::thread clear_aside_copies_of(const std::filesystem::path& executable,
                                  platform::FileSystem& fs);
// The same for the running executable, on a thread left to finish on its own.
void clear_aside_copies(const platform::System& system);

}  // namespace larkspire
