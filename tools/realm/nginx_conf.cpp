#include "realm/nginx_conf.h"

#include <algorithm>
#include <fmt/format.h>

#include "core/names.h"

namespace larkspire::realm {

namespace {

// The text of a name or an address: letters, digits and the few marks they use; nothing nginx reads as syntax.
bool plain_word(std::string_view text, std::string_view marks) {
    return !text.empty() && std::ranges::all_of(text, [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               marks.find(c) != std::string_view::npos;
    });
}

// A folder written in double quotes: nothing in it may end the quotes, escape, or start a variable.
bool quotable_path(std::string_view text) {
    return !text.empty() && std::ranges::none_of(text, [](char c) {
        return c == '"' || c == '\\' || c == '$' || c == '{' || c == '}' || static_cast<unsigned char>(c) < 0x20;
    });
}

}  // namespace

std::expected<std::string, std::string> nginx_server_config(const NginxOptions& o) {
    const std::string site = utf8_of(o.site);
    if (!o.site.is_absolute() || !quotable_path(site))
        return std::unexpected(fmt::format(
            "{} cannot be the site folder here: give its full path, without quotes, backslashes, $ or braces.", site));
    if (!plain_word(o.server_name, ".-_*"))
        return std::unexpected(fmt::format("{} is not a server name nginx can take as it is.", o.server_name));
    if (!plain_word(o.listen, ".:[]"))
        return std::unexpected(fmt::format("{} is not an address and port to listen on.", o.listen));
    if (o.logs_to && !plain_word(*o.logs_to, ".:[]-"))
        return std::unexpected(fmt::format("{} is not the logs receiver's address and port.", *o.logs_to));
    if (o.logs_cap_mb == 0 || o.logs_cap_mb > 4096)
        return std::unexpected(std::string("The logs cap must be from 1 to 4096 MB."));

    std::string logs;
    if (o.logs_to) {
        logs = fmt::format(R"(
    # The logs upload goes to the receiver as it comes (never whole in nginx's memory or disk), capped and rated.
    location = /api/launcher/logs {{
        limit_except POST {{ deny all; }}
        client_max_body_size {cap}m;
        limit_req zone=larkspire_logs burst=5 nodelay;
        proxy_request_buffering off;
        proxy_http_version 1.1;
        proxy_set_header Host $host;
        proxy_set_header X-Forwarded-For $remote_addr;
        proxy_pass http://{to};
    }}
    # The admins' read side: the receiver answers only names it stored.
    location ^~ /logs/ {{
        limit_except GET {{ deny all; }}
        proxy_pass http://{to};
    }}
)",
                           fmt::arg("cap", o.logs_cap_mb), fmt::arg("to", *o.logs_to));
    } else {
        logs = R"(
    # No logs receiver was named: uploads are refused.
    location = /api/launcher/logs { return 404; }
)";
    }

    return fmt::format(R"(# The Larkspire realm site {name}, from {site}. Written by larkspire-realm nginx-conf.
# This zone belongs in the http block, which includes this file (as sites-enabled/ and conf.d/ files are).
limit_req_zone $binary_remote_addr zone=larkspire_logs:10m rate=10r/m;
limit_req_status 429;

server {{
    listen {listen};
    server_name {name};
    root "{site}";
    autoindex off;
    server_tokens off;
    etag on;

    # The file list and its signatures: asked again on every request, so a new list reaches players at once.
    location = /api/launcher/v2/manifest {{
        limit_except GET {{ deny all; }}
        default_type application/json;
        add_header Cache-Control "no-cache" always;
        try_files /manifest.json =404;
    }}
    location ~ "^/api/launcher/v2/signature/([0-9a-f]{{64}})$" {{
        limit_except GET {{ deny all; }}
        default_type text/plain;
        add_header Cache-Control "no-cache" always;
        try_files /signatures/$1.minisig =404;
    }}

    # Files by their SHA-256: a name's bytes never change, so any cache may keep them for good. Range as nginx gives
    # it, for downloads that go on and for chunks.
    location ~ "^/api/launcher/file/([0-9a-f]{{64}})$" {{
        limit_except GET {{ deny all; }}
        default_type application/octet-stream;
        add_header Cache-Control "public, max-age=31536000, immutable" always;
        try_files /files/$1 =404;
    }}

    # The art set and the fonts, for as long as the launcher keeps its copies before asking again.
    location ^~ /art/ {{
        limit_except GET {{ deny all; }}
        add_header Cache-Control "public, max-age=3600" always;
        try_files $uri =404;
    }}
    location ^~ /fonts/ {{
        limit_except GET {{ deny all; }}
        add_header Cache-Control "public, max-age=3600" always;
        try_files $uri =404;
    }}
{logs}
    # Nothing else answers: no listing, no file of the folder by its own name.
    location / {{ return 404; }}
}}
)",
                       fmt::arg("name", o.server_name), fmt::arg("site", site), fmt::arg("listen", o.listen),
                       fmt::arg("logs", logs));
}

std::expected<std::string, std::string> nginx_standalone_config(const NginxOptions& options,
                                                                const std::filesystem::path& dir) {
    const std::string d = utf8_of(dir);
    if (!dir.is_absolute() || !quotable_path(d))
        return std::unexpected(fmt::format(
            "{} cannot hold nginx's files here: give its full path, without quotes, backslashes, $ or braces.", d));
    auto server = nginx_server_config(options);
    if (!server) return server;
    std::string indented;
    for (std::size_t start = 0; start < server->size();) {
        const std::size_t end = std::min(server->find('\n', start), server->size());
        const std::string_view line = std::string_view(*server).substr(start, end - start);
        if (!line.empty()) indented += "    " + std::string(line);
        indented += '\n';
        start = end + 1;
    }
    return fmt::format(R"(# A whole nginx.conf for the Larkspire realm site, its own files in {dir}. Run: nginx -c {dir}/nginx.conf
worker_processes 1;
daemon on;
pid "{dir}/nginx.pid";
error_log "{dir}/error.log";
events {{ worker_connections 1024; }}
http {{
    include /etc/nginx/mime.types;
    access_log "{dir}/access.log";
    client_body_temp_path "{dir}/client-body";
    proxy_temp_path "{dir}/proxy";
    fastcgi_temp_path "{dir}/fastcgi";
    uwsgi_temp_path "{dir}/uwsgi";
    scgi_temp_path "{dir}/scgi";
{server}}}
)",
                       fmt::arg("dir", d), fmt::arg("server", indented));
}

}  // namespace larkspire::realm
