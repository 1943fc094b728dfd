// Logs for the realm's admins: gathering the game's and Windows' logs into a package (blanked), and sending
// it packed as one ZIP archive.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "app/jobs/status.h"
#include "core/redact.h"
#include "platform/file_system.h"

namespace larkspire {

struct JobContext;

struct LogEntry {
    std::string name;  // inside the package, "/" between parts
    bool dump = false;
    std::string content;          // a text, already blanked
    std::filesystem::path path;   // a dump, read only when packed
    std::uint64_t size = 0;       // a dump's size
};
using LogPackage = std::vector<LogEntry>;

struct SendLogsRequest {
    std::string account;
    std::string note;
    bool include_dumps = false;
};

// The names to blank on this computer: the Windows variables, then what the system says.
RedactionNames redaction_names();

Outcome gather_logs(JobContext& context);
Outcome send_logs(JobContext& context, const SendLogsRequest& request);

// The package as a ZIP archive in memory (texts deflated at level 6, dumps stored), or why not.
std::expected<std::string, std::string> pack_logs(const LogPackage& package, bool include_dumps,
                                                  platform::FileSystem& files);

}  // namespace larkspire
