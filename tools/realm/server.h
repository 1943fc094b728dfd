// A realm's site for development and tests: the manifest, files by hash, art and fonts, and log uploads,
// served from one folder. Tests switch on the faults a real site may show.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace larkspire::realm {

struct ServerFaults {
    std::optional<std::uint64_t> drop_after{}; // close the connection after this many body bytes
    bool ignore_range = false;                 // answer 200 with the whole body even when a Range was asked
    bool partial_without_range = false;        // answer 206 to a request without Range
    bool shift_range = false;                  // answer a Range from one byte later than asked (and say so)
    bool wrong_bytes = false;                  // flip the first byte of every file body
    std::chrono::milliseconds slow_chunk{0};   // pause before each piece of a body
    std::chrono::milliseconds slow_status{0};  // pause before answering at all
    std::optional<int> status{};               // answer every request with this status and no body
    std::uint64_t extra_bytes = 0;             // append this many bytes to every body
    // Faults of answers to Range alone (a request without one is answered well):
    std::optional<int> range_status{};         // answer with this status and no body
    std::int64_t range_length_change = 0;      // a range's body this many bytes longer or shorter, and said so
    bool first_range_only = false;             // answer a request for several ranges with the first alone
    bool whole_for_several = false;            // answer a request for several ranges with the whole file
};

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    std::filesystem::path certificate;  // PEM; with key, serve HTTPS
    std::filesystem::path key;
};

// What the site saw of one request for a listed file.
struct FileRequest {
    std::string sha256;
    std::string range;  // the Range header, empty when none
};

class RealmServer {
public:
    RealmServer(std::filesystem::path folder, ServerOptions options);
    ~RealmServer();
    RealmServer(const RealmServer&) = delete;
    RealmServer& operator=(const RealmServer&) = delete;

    // Binds and starts answering on a background thread; gives the port.
    std::expected<int, std::string> start();
    // Blocks until stop() (for the command line tool).
    void wait();
    void stop();

    int port() const;
    std::string address() const;  // "http://127.0.0.1:PORT" (or https)
    void set_faults(const ServerFaults& faults);
    std::vector<FileRequest> file_requests() const;
    std::uint64_t file_bytes_sent() const;  // the bodies of listed files, as they went out
    std::uint64_t unchanged_manifests() const;  // manifest requests answered 304
    std::vector<std::string> paths_requested() const;  // every request's path, in order

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace larkspire::realm
