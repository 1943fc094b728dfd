#include "realm/logs_receiver.h"

#include <httplib.h>
#include <sodium.h>

#include <limits>
#include <optional>
#include <thread>
#include <fmt/format.h>

#include "core/names.h"
#include "platform/errors.h"
#include "platform/disk_file_system.h"

namespace larkspire::realm {

namespace {

}  // namespace

std::string unguessable_package_name() {
    // Once for the process (safe from any thread, and again); the bytes come from the system's source either way.
    [[maybe_unused]] const int ready = sodium_init();
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    static constexpr char hex[] = "0123456789abcdef";
    std::string name;
    for (const unsigned char b : bytes) name += hex[b >> 4], name += hex[b & 15];
    return name + ".zip";
}

namespace {

// The receiver's own sentences hold no quote or backslash, so they go into JSON as they are.
void refuse(httplib::Response& response, int status, std::string_view text) {
    response.status = status;
    response.set_content(fmt::format("{{\"error\": \"{}\"}}", text), "application/json");
}

bool disk_full(const platform::SystemError& error) {
    return error.code == platform::ERROR_NO_SPACE || error.code == platform::ERROR_NO_SPACE_HANDLE;
}

}  // namespace

struct LogsReceiver::State {
    std::filesystem::path folder;
    ReceiverOptions options;
    httplib::Server server;
    std::thread thread;
    int port = 0;

    void receive(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& read) {
        platform::FileSystem& fs = platform::disk_file_system();
        // A length said above the cap is refused before a byte is stored.
        if (request.has_header("Content-Length") &&
            std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10) > options.cap_bytes)
            return refuse(response, 413, "The package is larger than the realm takes.");
        const std::string name = unguessable_package_name();
        const auto part = folder / ("." + name + ".part");
        auto out = fs.open_output(part, platform::OutputFile::Mode::Truncate);
        if (!out) return refuse(response, disk_full(out.error()) ? DISK_FULL_STATUS : 500,
                                disk_full(out.error()) ? DISK_FULL_TEXT : "The package could not be stored.");
        std::uint64_t received = 0;
        std::optional<platform::SystemError> failed;
        bool too_large = false;
        // The body as it comes, a piece at a time: a receiver with a hundred uploads holds a piece of each.
        read([&](const char* data, std::size_t length) {
            received += length;
            if (received > options.cap_bytes) {
                too_large = true;
                return false;
            }
            if (auto wrote = out->write(data, length); !wrote) {
                failed = wrote.error();
                return false;
            }
            return true;
        });
        if (!failed && !too_large)
            if (auto flushed = out->flush_to_disk(); !flushed) failed = flushed.error();
        out->close();
        if (too_large || failed) {
            (void)fs.remove(part);
            if (too_large) return refuse(response, 413, "The package is larger than the realm takes.");
            return refuse(response, disk_full(*failed) ? DISK_FULL_STATUS : 500,
                          disk_full(*failed) ? DISK_FULL_TEXT : "The package could not be stored.");
        }
        // In place only once whole: a link never leads to half a package.
        if (auto placed = fs.replace(part, folder / name); !placed) {
            (void)fs.remove(part);
            return refuse(response, 500, "The package could not be stored.");
        }
        response.set_content(fmt::format("{{\"url\": \"{}/logs/{}\"}}", options.public_url, name), "application/json");
    }

    // Only a name the receiver gave, and only when it is there; no listing, no other path.
    void give(const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.matches[1];
        const auto file = folder / name;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) {
            response.status = 404;
            return;
        }
        const auto size = std::filesystem::file_size(file, ec);
        auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
        response.set_content_provider(static_cast<std::size_t>(size), "application/zip",
                                      [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          std::string piece(std::min<std::size_t>(length, 256u << 10), '\0');
                                          in->seekg(static_cast<std::streamoff>(offset));
                                          in->read(piece.data(), static_cast<std::streamsize>(piece.size()));
                                          if (in->gcount() <= 0) return false;
                                          return sink.write(piece.data(), static_cast<std::size_t>(in->gcount()));
                                      });
    }
};

LogsReceiver::LogsReceiver(std::filesystem::path folder, ReceiverOptions options) : state_(std::make_unique<State>()) {
    state_->folder = std::move(folder);
    state_->options = std::move(options);
    while (!state_->options.public_url.empty() && state_->options.public_url.back() == '/')
        state_->options.public_url.pop_back();
}

LogsReceiver::~LogsReceiver() { stop(); }

std::expected<int, std::string> LogsReceiver::start() {
    State& s = *state_;
    if (sodium_init() < 0) return std::unexpected(std::string("The receiver could not start its random numbers."));
    std::error_code ec;
    std::filesystem::create_directories(s.folder, ec);
    if (ec) return std::unexpected(fmt::format("{} could not be made ({}).", utf8_of(s.folder), ec.message()));
    // The body is read as it comes and the cap is the receiver's own, so it answers why in its sentence.
    s.server.set_payload_max_length(std::numeric_limits<std::size_t>::max());
    s.server.Post("/api/launcher/logs", [&s](const httplib::Request& request, httplib::Response& response,
                                             const httplib::ContentReader& read) { s.receive(request, response, read); });
    s.server.Get(R"(/logs/([0-9a-f]{32}\.zip))",
                 [&s](const httplib::Request& request, httplib::Response& response) { s.give(request, response); });
    s.port = s.options.port == 0 ? s.server.bind_to_any_port(s.options.host)
                                 : (s.server.bind_to_port(s.options.host, s.options.port) ? s.options.port : -1);
    if (s.port <= 0)
        return std::unexpected(fmt::format("The receiver could not listen on {} port {}: another program may be using "
                                           "that port.", s.options.host, s.options.port));
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    for (int i = 0; i < 5000 && !s.server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return s.port;
}

void LogsReceiver::stop() {
    state_->server.stop();
    if (state_->thread.joinable()) state_->thread.join();
}

std::string LogsReceiver::address() const { return fmt::format("http://{}:{}", state_->options.host, state_->port); }

}  // namespace larkspire::realm
