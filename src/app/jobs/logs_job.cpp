#include "app/jobs/logs_job.h"

#include <zip.h>

#include <algorithm>
#include <set>
#include <system_error>
#include <fmt/format.h>

#include "app/files/game_folder.h"
#include "app/jobs/game_setup.h"
#include "app/jobs/job_context.h"
#include "core/version.h"
#include "core/base.h"
#include "core/logs.h"
#include "core/names.h"
#include "core/play.h"
#include "core/text.h"
#include "core/utf16.h"
#include "nlohmann/json.hpp"
#include "platform/environment.h"
#include "platform/identity.h"
#include "platform/registry.h"

namespace larkspire {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t MiB = 1 << 20;
constexpr std::uint64_t TEXT_BUDGET = 22 * MiB;
constexpr std::uint64_t LARGEST_DUMP = 16 * MiB;

struct LogSource {
    std::string name;
    fs::path path;
    std::uint64_t limit = 0;
    bool dump = false;
    bool from_utf16 = false;
};

struct Found {
    fs::path path;
    std::string name;
    std::int64_t written = 0;  // ms since 1970
    std::uint64_t size = 0;
};

// The regular files (or folders) directly in a folder whose names pass the test, newest first, at most n.
template <typename Test>
std::vector<Found> newest(platform::FileSystem& files, const fs::path& folder, Test test, std::size_t n,
                          bool folders = false) {
    std::vector<Found> found;
    const auto listed = files.list(folder);
    if (!listed) return found;
    for (const auto& entry : *listed) {
        const bool wanted_kind = folders ? entry.info.is_folder() : entry.info.is_file();
        const std::string name = utf8_of(entry.name);
        // A name that is not UTF-8 cannot be named in the archive: that one is left out, like a file that cannot
        // be read, and the rest are sent.
        if (!wanted_kind || !is_valid_utf8(name) || !test(name)) continue;
        found.push_back({folder / entry.name, name, entry.info.modified_ms, folders ? 0 : entry.info.size});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.written > b.written; });
    if (found.size() > n) found.resize(n);
    return found;
}

// The last `limit` bytes of a file, or nothing when it cannot be opened or read.
std::optional<std::string> read_tail(platform::FileSystem& files, const fs::path& file, std::uint64_t limit) {
    const auto info = files.stat(file);
    if (!info || !info->is_file()) return std::nullopt;
    const std::uint64_t start = info->size > limit ? info->size - limit : 0;
    auto bytes = files.read_part(file, start, limit);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

// UTF-16LE to UTF-8; a last odd byte becomes U+FFFD like an unpaired surrogate.
std::string from_utf16_le(std::string_view bytes) {
    std::string text = utf8_of_utf16(utf16_from_le_bytes(bytes));
    if (bytes.size() % 2 == 1) append_utf8(text, 0xFFFD);
    return text;
}

std::vector<LogSource> game_sources(platform::FileSystem& files, const fs::path& game) {
    std::vector<LogSource> sources;
    const auto add = [&](const std::vector<Found>& found, const std::string& prefix, std::uint64_t limit) {
        for (const auto& file : found) sources.push_back({prefix + file.name, file.path, limit, false, false});
    };
    add(newest(files, game, is_daily_log, 3), "game/", 2 * MiB);
    add(newest(files, game, is_loader_log, 2), "game/", 2 * MiB);
    add(newest(files, game, is_other_log, 40), "game/", MiB);
    add(newest(files, game / "plugin", is_other_log, 20), "game/plugin/", MiB);
    return sources;
}

std::vector<LogSource> windows_sources(platform::FileSystem& files) {
    std::vector<LogSource> sources;
    std::vector<fs::path> places;
    for (const char* variable : {"LOCALAPPDATA", "ProgramData"}) {
        const auto base = platform::environment_variable(variable);
        if (!base) continue;
        const fs::path wer = path_from_utf8(*base) / "Microsoft" / "Windows" / "WER";
        places.push_back(wer / "ReportArchive");
        places.push_back(wer / "ReportQueue");
    }
    std::vector<Found> folders;
    for (const auto& place : places)
        for (auto& folder : newest(files, place, is_crash_folder, SIZE_MAX, true)) folders.push_back(std::move(folder));
    std::stable_sort(folders.begin(), folders.end(), [](const Found& a, const Found& b) { return a.written > b.written; });
    if (folders.size() > 3) folders.resize(3);
    for (const auto& folder : folders) {
        const std::string part = safe_entry_part(folder.name);
        // The report first, then its dumps by name: the folder's listing order differs from one system to the next.
        struct InReport {
            std::string name;
            fs::path path;
            std::uint64_t size = 0;
        };
        std::vector<InReport> in_report;
        if (const auto listed = files.list(folder.path))
            for (const auto& entry : *listed) {
                std::string name = utf8_of(entry.name);
                if (entry.info.is_file() && is_valid_utf8(name))
                    in_report.push_back({std::move(name), folder.path / entry.name, entry.info.size});
            }
        std::sort(in_report.begin(), in_report.end(), [](const InReport& x, const InReport& y) {
            const bool x_report = iequals_ascii(x.name, "Report.wer"), y_report = iequals_ascii(y.name, "Report.wer");
            return x_report != y_report ? x_report : x.name < y.name;
        });
        for (const auto& [name, path, size] : in_report) {
            if (iequals_ascii(name, "Report.wer"))
                sources.push_back({fmt::format("crash/{}/{}.txt", part, name), path, 512 << 10, false, true});
            else if (is_report_dump(name) && size <= LARGEST_DUMP)
                sources.push_back({fmt::format("crash/{}/{}", part, name), path, size, true, false});
        }
    }
    if (const auto local = platform::environment_variable("LOCALAPPDATA"))
        for (const auto& dump : newest(files, path_from_utf8(*local) / "CrashDumps", is_crash_dump, 4))
            if (dump.size <= LARGEST_DUMP) sources.push_back({"crash/" + dump.name, dump.path, dump.size, true, false});
    return sources;
}

std::string report(const StatusData& copy, std::uint64_t texts, const platform::System& system) {
    platform::FileSystem& files = *system.files;
    const LauncherState& state = copy.state;
    const Manifest* manifest = copy.manifest.get();
    ReportFacts facts;
    facts.version = std::string(LAUNCHER_VERSION);
    facts.system = platform::system_description();
    if (manifest) {
        facts.realm = fmt::format("{} at {}", manifest->realm, manifest->address);
        facts.file_set = manifest->revision;
    }
    facts.game_folder = state.game_dir;
    const fs::path game = path_from_utf8(state.game_dir);
    const StartCommand start = manifest ? manifest->start : StartCommand{};
    const bool wrapper = !state.game_dir.empty() && has_renderer_wrapper(game, files);
    const LaunchCommand command = launch_command(start, state.windowed, wrapper, game);
    facts.starts = utf8_of(command.program);
    for (const auto& word : command.arguments) facts.starts += " " + word;
    if (state.game_dir.empty()) {
        facts.base_check = "no game folder yet";
    } else {
        const BaseCheck check = check_base_folder(game, files);
        if (check.complete) facts.base_check = "passed";
        for (const auto& line : base::problem_lines(check.problems))
            facts.base_check += (facts.base_check.empty() ? "" : " ") + line;
    }
    facts.opengl = copy.gl_version;
    std::vector<std::string> layers;
    if (!state.game_dir.empty()) layers = compatibility_settings(system.registries->own(), game, {"Game.exe", start.exe});
    for (const auto& layer : layers) facts.compatibility += (facts.compatibility.empty() ? "" : "; ") + layer;
    if (facts.compatibility.empty()) facts.compatibility = "none";
    facts.other_files = texts;
    return report_header(facts);
}

std::vector<std::string> as_list(std::initializer_list<const char*> variables) {
    std::vector<std::string> values;
    for (const char* variable : variables)
        if (auto value = platform::environment_variable(variable)) values.push_back(*value);
    return values;
}

}  // namespace

RedactionNames redaction_names() {
    std::vector<std::string> computer = as_list({"COMPUTERNAME", "USERDOMAIN"});
    for (auto& name : platform::computer_names()) computer.push_back(std::move(name));
    std::vector<std::string> user = as_list({"USERNAME"});
    if (const auto profile = platform::environment_variable("USERPROFILE")) {
        std::string_view path = *profile;
        while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
        const std::size_t cut = path.find_last_of("\\/");
        const std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
        if (!last.empty()) user.emplace_back(last);
    }
    for (auto& name : platform::extra_user_names()) user.push_back(std::move(name));
    return redaction_names_from(computer, user, platform::ansi_form);
}

Outcome gather_logs(JobContext& context) {
    context.progress(Phase::Working, "Gathering logs");
    const StatusData copy = context.status->update([](StatusData& data) {
        StatusData part;
        part.manifest = data.manifest;
        part.state = data.state;
        part.gl_version = data.gl_version;
        return part;
    });
    const RedactionNames names = redaction_names();

    std::vector<LogSource> sources;
    platform::FileSystem& files = context.files();
    if (!copy.state.game_dir.empty()) sources = game_sources(files, path_from_utf8(copy.state.game_dir));
    for (auto& source : windows_sources(files)) sources.push_back(std::move(source));

    LogPackage package;
    std::set<std::string> taken;
    std::uint64_t total = 0, texts = 0;
    for (const auto& source : sources) {
        if (source.dump) {
            package.push_back({unique_entry_name(source.name, taken), true, {}, source.path, source.limit});
            continue;
        }
        const auto bytes = read_tail(files, source.path, source.limit);
        if (!bytes) continue;
        if (total + bytes->size() > TEXT_BUDGET) continue;  // a later, smaller file may still fit
        total += bytes->size();
        const std::string text = source.from_utf16 ? from_utf16_le(*bytes) : *bytes;
        package.push_back({unique_entry_name(source.name, taken), false, redact(text, names), {}, 0});
        ++texts;
    }
    package.push_back({"launcher.txt", false, redact(report(copy, texts, context.system), names), {}, 0});

    std::vector<LogSummaryItem> summary;
    for (const auto& entry : package)
        summary.push_back({entry.name, entry.dump ? entry.size : entry.content.size(), entry.dump});
    context.kept.put(std::move(package));
    context.status->update([&](StatusData& data) {
        data.log_summary = std::move(summary);
        data.logs_link.clear();
    });
    context.repaint_now();
    return {};
}

std::expected<std::string, std::string> pack_logs(const LogPackage& package, bool include_dumps,
                                                  platform::FileSystem& files) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        return std::unexpected(why);
    }
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        std::string why = zip_error_strerror(&error);
        zip_source_free(buffer);
        zip_error_fini(&error);
        return std::unexpected(why);
    }
    zip_error_fini(&error);
    zip_source_keep(buffer);  // it holds the archive once closed
    const auto fail = [&](std::string why) -> std::expected<std::string, std::string> {
        zip_discard(archive);
        zip_source_free(buffer);
        return std::unexpected(std::move(why));
    };

    std::vector<std::string> dumps;  // read now, and kept until the archive is written
    dumps.reserve(package.size());
    for (const auto& entry : package) {
        if (entry.dump && !include_dumps) continue;
        if (entry.dump) {
            auto bytes = platform::read_bytes(files, entry.path);
            if (!bytes) return fail(fmt::format("{}: {}", entry.name, bytes.error()));
            dumps.push_back(std::move(*bytes));
        }
        const std::string& data = entry.dump ? dumps.back() : entry.content;
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        if (!source) return fail(fmt::format("{}: {}", entry.name, zip_strerror(archive)));
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return fail(fmt::format("{}: {}", entry.name, zip_strerror(archive)));
        }
        const auto method = entry.dump ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, entry.dump ? 0 : 6) != 0)
            return fail(zip_strerror(archive));
    }
    if (zip_close(archive) != 0) {
        std::string why = zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(buffer);
        return std::unexpected(why);
    }

    std::string bytes;
    if (zip_source_open(buffer) != 0) {
        zip_source_free(buffer);
        return std::unexpected(std::string("the archive could not be read back"));
    }
    char chunk[64 << 10];
    zip_int64_t got = 0;
    while ((got = zip_source_read(buffer, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(got));
    zip_source_close(buffer);
    zip_source_free(buffer);
    if (got < 0) return std::unexpected(std::string("the archive could not be read back"));
    return bytes;
}

namespace {
// libcurl drops a header written "Name:" with nothing after it; "Name;" is its form for one sent empty.
std::string header_line(std::string_view name, const std::string& value) {
    return value.empty() ? std::string(name) + ";" : std::string(name) + ": " + value;
}
}  // namespace

Outcome send_logs(JobContext& context, const SendLogsRequest& request) {
    context.progress(Phase::Working, "Packing the logs");
    const auto archive = pack_logs(context.kept.get<LogPackage>(), request.include_dumps, context.files());
    if (!archive) return failed(fmt::format("The logs could not be packed ({}).", archive.error()));

    context.progress(Phase::Working, "Sending the logs", format_size(archive->size()));
    const auto answer = post_site_path(context.client(), "/api/launcher/logs",
                                       {header_line("X-Account", encode_header_value(request.account)),
                                        header_line("X-Note", encode_header_value(request.note)),
                                        "Content-Type: application/octet-stream"},
                                       *archive, 1 << 20);
    if (!answer) return failed(answer.error(), context.stopped() ? FailureKind::Stopped : FailureKind::Network);

    const auto json = nlohmann::json::parse(answer->body, nullptr, false);
    const auto text_of = [&](const char* key) {
        if (json.is_object() && json.contains(key) && json[key].is_string()) return json[key].get<std::string>();
        return std::string();
    };
    const std::string url = text_of("url");
    if (answer->status == 200 && !url.empty()) {
        context.status->update([&](StatusData& data) {
            data.logs_link = url;
            data.log_summary.clear();
        });
        context.repaint_now();
        return {Tone::Success, "The logs were sent. Share the link with the realm's admins."};
    }
    return failed(fmt::format("The site did not keep the logs. {}", text_of("error")), FailureKind::SiteRefused);
}

}  // namespace larkspire
