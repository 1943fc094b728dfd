#include "app/jobs/self_update.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>

#include "app/jobs/job_context.h"
#include "platform/file_system.h"
#include "core/names.h"
#include "core/text.h"
#include "net/sha256.h"
#include "platform/errors.h"

namespace larkspire {

namespace {

std::filesystem::path with_extension(const std::filesystem::path& file, const char* extension) {
    auto changed = file;
    changed.replace_extension(extension);
    return changed;
}

}  // namespace

std::filesystem::path new_build_path(const std::filesystem::path& executable) { return with_extension(executable, ".new"); }
std::filesystem::path aside_path(const std::filesystem::path& executable) { return with_extension(executable, ".old"); }

std::optional<std::string> refuse_new_build(std::string_view bytes, const BuildSlots& running) {
    const auto slots = read_build_slots(bytes);
    if (!slots)
        return fmt::format("The realm's new launcher was not taken: {}. Tell the realm's admins.", slots.error());
    // A build carries its site for good: one that names another would move the player to that site.
    if (slots->site != running.site)
        return fmt::format("The realm's new launcher serves another site ({}), so it was not taken. Tell the realm's "
                           "admins.",
                           slots->site.value_or("none"));
    if (running.keys.empty()) return std::nullopt;
    for (const PublicKey& key : slots->keys)
        if (std::find(running.keys.begin(), running.keys.end(), key) != running.keys.end()) return std::nullopt;
    return std::string(
        slots->keys.empty()
            ? "The realm's new launcher takes unsigned file lists, so it was not taken. Tell the realm's admins."
            : "The realm's new launcher trusts none of the realm's keys this one trusts, so it was not taken. Tell "
              "the realm's admins.");
}

std::expected<SelfUpdateResult, std::string> update_launcher(JobContext& context, const Manifest& manifest,
                                                             const SelfUpdate& self) {
    if (!manifest.launcher || self.started_updated) return SelfUpdateResult::Nothing;
    if (!self.executable) return std::unexpected(platform::last_system_error().text);
    const std::filesystem::path& exe = *self.executable;
    platform::FileSystem& fs = context.files();
    // A kill between setting the running build aside and putting the new one in place leaves no launcher where the
    // player starts it: the build set aside goes back first, and the update is made again.
    if (!fs.stat(exe) && fs.stat(aside_path(exe))) (void)fs.replace(aside_path(exe), exe);
    const auto current = sha256_file(fs, exe);
    if (!current) return std::unexpected(current.error());
    const LauncherBuild& build = *manifest.launcher;
    if (iequals_ascii(*current, build.sha256)) return SelfUpdateResult::Nothing;

    const std::string size = format_size(build.size);
    context.progress(Phase::Updating, "Updating the launcher", size);
    const auto fresh = new_build_path(exe);
    const auto downloaded = download_verified(context.client(), build.sha256, build.size, fresh, [&](std::uint64_t done) {
        const double whole = build.size == 0 ? 1.0 : static_cast<double>(build.size);
        context.progress(Phase::Updating, "Updating the launcher",
                         fmt::format("The launcher, {} of {}", format_size(done), size),
                         static_cast<float>(static_cast<double>(done) / whole));
    }, fs);
    if (!downloaded)
        return std::unexpected(fmt::format("The launcher could not fetch its update. {}", downloaded.error()));
    const BuildSlots running =
        self.running.value_or(BuildSlots{parse_site_field(read_site_slot().data(), SITE_SLOT_SIZE), stamped_keys()});
    const auto bytes = platform::read_bytes(fs, fresh);
    const auto refused = bytes ? refuse_new_build(*bytes, running)
                               : fmt::format("The launcher could not read its update ({}).", bytes.error());
    if (refused) {
        (void)fs.remove(fresh);
        return std::unexpected(*refused);
    }
    if (auto runnable = fs.mark_executable(fresh); !runnable)
        return std::unexpected(
            fmt::format("The launcher could not put its update in place ({}).", runnable.error().text));

    const auto aside = aside_path(exe);
    (void)fs.remove(aside);
    if (auto moved = fs.replace(exe, aside); !moved)
        return std::unexpected(
            fmt::format("The launcher could not set itself aside ({}); is it in a folder only an "
                        "administrator may change?",
                        moved.error().text));
    if (auto moved = fs.replace(fresh, exe); !moved) {
        (void)fs.replace(aside, exe);
        return std::unexpected(fmt::format("The launcher could not put its update in place ({}).", moved.error().text));
    }
    fs.remove_zone_identifier(exe);

    auto started = context.system.processes->start({exe, {"--updated"}, {}, {}});
    if (!started)
        return std::unexpected(
            fmt::format("The updated launcher did not start ({}). Start it again.", started.error().text));
    started->reset();  // its handles released; nobody waits for it
    context.status->post(QuitNow{});
    context.repaint_now();
    return SelfUpdateResult::Updated;
}

std::thread clear_aside_copies_of(const std::filesystem::path& executable, platform::FileSystem& fs) {
    auto appended = executable;
    appended += ".old";
    return std::thread([&fs, paths = std::array{appended, aside_path(executable)}] {
        for (int pass = 0; pass < 20; ++pass) {
            int left = 0;
            for (const auto& path : paths) {
                if (!fs.stat(path)) continue;  // gone
                if (!fs.remove(path)) ++left;
            }
            if (left == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
}

void clear_aside_copies(const platform::System& system) {
    if (!system.executable) return;
    clear_aside_copies_of(*system.executable, *system.files).detach();
}

}  // namespace larkspire
