// The nginx configuration a realm's site runs on in production: the manifest revalidated on every request, files by
// hash cached for a year, art and fonts for an hour, the logs upload proxied to the receiver with a body cap and a
// rate per address, and nothing else answered.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace larkspire::realm {

struct NginxOptions {
    std::filesystem::path site;          // the folder `manifest` filled (absolute)
    std::string server_name;
    std::string listen = "80";           // ADDRESS:PORT or PORT
    std::optional<std::string> logs_to;  // HOST:PORT of the logs receiver; none: uploads are refused
    std::uint64_t logs_cap_mb = 64;      // the largest upload taken (a log package with its dumps fits)
};

// The server block (with the rate zone it needs beside it, for the http block that includes it), or why the
// options cannot make one: every value is checked so that none can change what the configuration says.
std::expected<std::string, std::string> nginx_server_config(const NginxOptions& options);

// A whole nginx.conf that `nginx -c` runs as it is, its pid, logs and temporary files in `dir`.
std::expected<std::string, std::string> nginx_standalone_config(const NginxOptions& options,
                                                                const std::filesystem::path& dir);

}  // namespace larkspire::realm
