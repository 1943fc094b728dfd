#include "realm/server.h"

#include <httplib.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>
#include <fmt/format.h>

#include "core/names.h"
#include "net/sha256.h"
#include "platform/disk_file_system.h"
#include "realm/logs_receiver.h"

namespace larkspire::realm {

namespace {

constexpr std::size_t chunk_size = 256 << 10;
constexpr const char* art_cache_control = "public, max-age=3600";

bool is_hex_hash(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

struct RealmServer::State {
    std::filesystem::path folder;
    ServerOptions options;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    ServerFaults faults;
    std::vector<FileRequest> requests;
    std::vector<std::string> paths;
    std::atomic<unsigned> uploads{0};
    std::atomic<std::uint64_t> file_bytes{0};
    std::uint64_t unchanged_manifests = 0;

    ServerFaults current_faults() const {
        std::lock_guard lock(mutex);
        return faults;
    }

    // Answers with the file's bytes, honouring Range as the server library does, and with the faults switched on.
    void serve_file(const httplib::Request& request, httplib::Response& response, const std::filesystem::path& file,
                    const std::string& content_type, std::atomic<std::uint64_t>* sent = nullptr) {
        const ServerFaults f = current_faults();
        if (f.slow_status.count() > 0) std::this_thread::sleep_for(f.slow_status);
        if (f.status) {
            response.status = *f.status;
            return;
        }
        std::error_code ec;
        const std::uint64_t real_size = std::filesystem::file_size(file, ec);
        if (ec || !std::filesystem::is_regular_file(file, ec)) {
            response.status = 404;
            return;
        }
        // The handler's request is the server's own non-const object; clearing its ranges makes it answer whole.
        auto& ranges = const_cast<httplib::Request&>(request).ranges;
        if (!ranges.empty() && f.range_status) {
            response.status = *f.range_status;
            return;
        }
        if (ranges.size() > 1 && f.whole_for_several) ranges.clear();
        if (ranges.size() > 1 && f.first_range_only) ranges.resize(1);
        if (ranges.size() == 1 && f.range_length_change != 0 && ranges[0].first >= 0 && ranges[0].second >= ranges[0].first) {
            // Answered by hand: the library would send the range as asked.
            const auto [first, last] = ranges[0];
            std::ifstream in(file, std::ios::binary);
            std::string body(static_cast<std::size_t>(last - first + 1), '\0');
            in.seekg(first);
            in.read(body.data(), static_cast<std::streamsize>(body.size()));
            body.resize(static_cast<std::size_t>(std::max<std::int64_t>(
                0, static_cast<std::int64_t>(in.gcount()) + f.range_length_change)), 'x');
            ranges.clear();
            response.status = 206;
            response.set_header("Content-Range", fmt::format("bytes {}-{}/{}", first, last, real_size));
            if (sent) *sent += body.size();
            response.set_content(body, content_type);
            return;
        }
        if (f.ignore_range) ranges.clear();
        if (ranges.size() > 1 && !f.shift_range && !f.drop_after && f.extra_bytes == 0) {
            // Several ranges as a multipart/byteranges body, streamed (the library's own says the file's size is 0).
            serve_ranges(ranges, response, file, real_size, content_type, sent, f.range_length_change);
            ranges.clear();
            return;
        }
        if (f.shift_range)
            for (auto& [first, last] : const_cast<httplib::Request&>(request).ranges)
                if (first >= 0 && (last < 0 || first < last)) ++first;
        if (f.partial_without_range && request.ranges.empty()) response.status = 206;

        const std::uint64_t total = real_size + f.extra_bytes;
        if (total == 0) {  // the library's providers never finish an empty body
            response.set_content("", content_type);
            return;
        }
        auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
        response.set_content_provider(
            static_cast<std::size_t>(total), content_type,
            [in, real_size, f, sent](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (f.drop_after && offset >= *f.drop_after) return false;
                std::size_t n = std::min(length, chunk_size);
                if (f.drop_after) n = std::min<std::size_t>(n, static_cast<std::size_t>(*f.drop_after - offset));
                if (f.slow_chunk.count() > 0) std::this_thread::sleep_for(f.slow_chunk);
                std::string piece(n, 'x');  // bytes past the real file are filler
                if (offset < real_size) {
                    const std::size_t from_file = static_cast<std::size_t>(std::min<std::uint64_t>(n, real_size - offset));
                    in->clear();
                    in->seekg(static_cast<std::streamoff>(offset));
                    in->read(piece.data(), static_cast<std::streamsize>(from_file));
                    if (static_cast<std::size_t>(in->gcount()) != from_file) return false;
                    if (f.wrong_bytes && offset == 0 && from_file > 0) piece[0] = static_cast<char>(piece[0] ^ 0x5A);
                }
                if (!sink.write(piece.data(), piece.size())) return false;
                if (sent) *sent += piece.size();
                return true;
            });
    }

    static void serve_ranges(const httplib::Ranges& asked, httplib::Response& response, const std::filesystem::path& file,
                             std::uint64_t size, const std::string& content_type, std::atomic<std::uint64_t>* sent,
                             std::int64_t length_change) {
        struct Piece {
            std::string text;  // framing, when length is 0
            std::uint64_t from = 0, length = 0;
        };
        const std::string boundary = "larkspire-" + unguessable_package_name().substr(0, 16);
        std::vector<Piece> pieces;
        std::uint64_t total = 0;
        for (const auto& [a, b] : asked) {
            std::uint64_t first = 0, last = 0;
            if (a < 0 && b >= 0) first = size - std::min<std::uint64_t>(size, static_cast<std::uint64_t>(b)), last = size - 1;
            else if (a >= 0) first = static_cast<std::uint64_t>(a), last = b < 0 ? size - 1 : static_cast<std::uint64_t>(b);
            if (size == 0 || first > last || last >= size) {
                response.status = 416;
                return;
            }
            pieces.push_back({fmt::format("\r\n--{}\r\nContent-Type: {}\r\nContent-Range: bytes {}-{}/{}\r\n\r\n",
                                          boundary, content_type, first, last, size)});
            pieces.push_back({{}, first, last - first + 1});
            // The first part longer or shorter than asked, as a faulty site may send it.
            if (length_change < 0 && pieces.size() == 2)
                pieces.back().length -= std::min<std::uint64_t>(pieces.back().length - 1, static_cast<std::uint64_t>(-length_change));
            if (length_change > 0 && pieces.size() == 2) pieces.push_back({std::string(static_cast<std::size_t>(length_change), 'x')});
        }
        pieces.push_back({fmt::format("\r\n--{}--\r\n", boundary)});
        for (const Piece& piece : pieces) total += piece.length > 0 ? piece.length : piece.text.size();
        response.status = 206;
        auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
        response.set_content_provider(
            static_cast<std::size_t>(total), "multipart/byteranges; boundary=" + boundary,
            [in, pieces, sent](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::uint64_t at = 0;
                for (const Piece& piece : pieces) {
                    const std::uint64_t n = piece.length > 0 ? piece.length : piece.text.size();
                    if (offset >= at + n) {
                        at += n;
                        continue;
                    }
                    const std::uint64_t skip = offset - at;
                    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>({n - skip, length, chunk_size}));
                    std::string bytes;
                    if (piece.length == 0) {
                        bytes = piece.text.substr(static_cast<std::size_t>(skip), take);
                    } else {
                        bytes.resize(take);
                        in->clear();
                        in->seekg(static_cast<std::streamoff>(piece.from + skip));
                        in->read(bytes.data(), static_cast<std::streamsize>(take));
                        if (static_cast<std::size_t>(in->gcount()) != take) return false;
                        if (sent) *sent += take;
                    }
                    return sink.write(bytes.data(), bytes.size());
                }
                return false;
            });
    }

    void serve_under(const httplib::Request& request, httplib::Response& response, const char* top) {
        const std::string relative = request.matches[1];
        if (!is_safe_relative_path(relative)) {
            response.status = 404;
            return;
        }
        const auto file = folder / top / path_from_utf8(relative);
        std::string type = "application/octet-stream";
        const std::string key = path_key(relative);
        if (key.ends_with(".png")) type = "image/png";
        else if (key.ends_with(".jpg") || key.ends_with(".jpeg")) type = "image/jpeg";
        else if (key.ends_with(".ttf")) type = "font/ttf";
        else if (key.ends_with(".otf")) type = "font/otf";
        response.set_header("Cache-Control", art_cache_control);
        serve_file(request, response, file, type);
    }

    void store_logs(const httplib::Request& request, httplib::Response& response) {
        const auto logs = folder / "logs";
        std::error_code ec;
        std::filesystem::create_directories(logs, ec);
        // Named as the receiver names them, and in place only once whole, though this site is only for development.
        const std::string name = unguessable_package_name();
        {
            std::ofstream out(logs / ("." + name + ".part"), std::ios::binary);
            out.write(request.body.data(), static_cast<std::streamsize>(request.body.size()));
            if (!out.flush()) {
                out.close();
                std::filesystem::remove(logs / ("." + name + ".part"), ec);
                response.status = 500;
                return;
            }
        }
        std::filesystem::rename(logs / ("." + name + ".part"), logs / name, ec);
        if (ec) {
            response.status = 500;
            return;
        }
        ++uploads;
        const std::string scheme = options.certificate.empty() ? "http" : "https";
        response.set_content("{\"url\": \"" + scheme + "://" + options.host + ":" + std::to_string(port) + "/logs/" +
                                 name + "\"}",
                             "application/json");
    }

    void route() {
        server->set_logger([this](const httplib::Request& request, const httplib::Response&) {
            std::lock_guard lock(mutex);
            paths.push_back(request.path);
        });
        server->Get(std::string(MANIFEST_ROUTE), [this](const httplib::Request& request, httplib::Response& response) {
            // Tagged by its content, so a launcher that has this list is told so in a few bytes.
            const auto text = platform::read_bytes(platform::disk_file_system(), folder / "manifest.json");
            if (text && !current_faults().status) {
                const std::string etag = "\"" + sha256_bytes(*text).substr(0, 32) + "\"";
                response.set_header("ETag", etag);
                if (request.get_header_value("If-None-Match") == etag) {
                    {
                        std::lock_guard lock(mutex);
                        ++unchanged_manifests;
                    }
                    response.status = 304;
                    return;
                }
            }
            serve_file(request, response, folder / "manifest.json", "application/json");
        });
        server->Get(R"(/api/launcher/file/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string sha256 = request.matches[1];
            {
                std::lock_guard lock(mutex);
                requests.push_back({sha256, request.get_header_value("Range")});
            }
            if (!is_hex_hash(sha256)) {
                response.status = 404;
                return;
            }
            serve_file(request, response, folder / "files" / sha256, "application/octet-stream", &file_bytes);
        });
        // The list's signature by the SHA-256 of the list's bytes, so a cache that serves an older list still finds
        // the signature that belongs to it.
        server->Get(R"(/api/launcher/v2/signature/([^/]+))",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        const std::string sha256 = request.matches[1];
                        if (!is_hex_hash(sha256)) {
                            response.status = 404;
                            return;
                        }
                        serve_file(request, response, folder / "signatures" / (sha256 + ".minisig"), "text/plain");
                    });
        server->Get(R"(/art/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            serve_under(request, response, "art");
        });
        server->Get(R"(/fonts/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            serve_under(request, response, "fonts");
        });
        server->Post("/api/launcher/logs", [this](const httplib::Request& request, httplib::Response& response) {
            store_logs(request, response);
        });
    }

    static constexpr std::string_view MANIFEST_ROUTE = "/api/launcher/v2/manifest";
};

RealmServer::RealmServer(std::filesystem::path folder, ServerOptions options) : state_(std::make_unique<State>()) {
    state_->folder = std::move(folder);
    state_->options = std::move(options);
}

RealmServer::~RealmServer() { stop(); }

std::expected<int, std::string> RealmServer::start() {
    State& s = *state_;
    if (!s.options.certificate.empty()) {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
        auto tls = std::make_unique<httplib::SSLServer>(s.options.certificate.string().c_str(),
                                                        s.options.key.string().c_str());
        if (!tls->is_valid()) return std::unexpected(std::string("The certificate or its key could not be read."));
        s.server = std::move(tls);
#else
        return std::unexpected(std::string("This build of the site cannot serve HTTPS."));
#endif
    } else {
        s.server = std::make_unique<httplib::Server>();
    }
    s.server->set_payload_max_length(256u << 20);
    // An answer's head and body go out as written: Nagle's wait for the client's delayed acknowledgement would
    // hold each small answer back by tens of milliseconds.
    s.server->set_tcp_nodelay(true);
    // The library's default lets a second server share a port that one already listens on (SO_REUSEPORT), and the
    // requests are then split between the two: a taken port must refuse.
    s.server->set_socket_options([](socket_t sock) {
        int yes = 1;
#ifdef _WIN32
        setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    });
    s.route();
    if (s.options.port == 0) s.port = s.server->bind_to_any_port(s.options.host);
    else s.port = s.server->bind_to_port(s.options.host, s.options.port) ? s.options.port : -1;
    if (s.port <= 0)
        return std::unexpected(
            fmt::format("The site could not listen on {} port {}: another program may be using that "
                        "port. Stop it, or choose another port with --port.",
                        s.options.host, s.options.port));
    s.thread = std::thread([&s] { s.server->listen_after_bind(); });
    // stop() is ignored until the server says it runs, so wait for that before anyone may call it.
    for (int i = 0; i < 5000 && !s.server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return s.port;
}

void RealmServer::wait() {
    if (state_->thread.joinable()) state_->thread.join();
}

void RealmServer::stop() {
    if (state_->server) state_->server->stop();
    if (state_->thread.joinable()) state_->thread.join();
}

int RealmServer::port() const { return state_->port; }

std::string RealmServer::address() const {
    return (state_->options.certificate.empty() ? "http://" : "https://") + state_->options.host + ":" +
           std::to_string(state_->port);
}

void RealmServer::set_faults(const ServerFaults& faults) {
    std::lock_guard lock(state_->mutex);
    state_->faults = faults;
}

std::vector<std::string> RealmServer::paths_requested() const {
    std::lock_guard lock(state_->mutex);
    return state_->paths;
}

std::vector<FileRequest> RealmServer::file_requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::uint64_t RealmServer::file_bytes_sent() const { return state_->file_bytes.load(); }
std::uint64_t RealmServer::unchanged_manifests() const {
    std::lock_guard lock(state_->mutex);
    return state_->unchanged_manifests;
}

}  // namespace larkspire::realm
