// The realm's receiver of players' log packages, fit to face the internet: each upload streams to a temporary file
// under a cap and is renamed to an unguessable name (128 random bits) only once whole; the link it answers is that
// name. The admins read a package by its link; nothing lists them.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace larkspire::realm {

struct ReceiverOptions {
    std::string host = "127.0.0.1";
    int port = 0;                              // 0: any free port
    std::string public_url;                    // what the links start with, as players reach the site
    std::uint64_t cap_bytes = 64ull << 20;     // the largest package taken (the launcher's, with its dumps, fits)
};

// What the receiver answers a full disk with, and says: the launcher shows it after "The site did not keep the logs."
inline constexpr int DISK_FULL_STATUS = 507;
inline constexpr const char* DISK_FULL_TEXT = "The realm's disk is full.";

// A package's name: 128 random bits in hexadecimal, then ".zip".
std::string unguessable_package_name();

class LogsReceiver {
public:
    LogsReceiver(std::filesystem::path folder, ReceiverOptions options);
    ~LogsReceiver();
    LogsReceiver(const LogsReceiver&) = delete;
    LogsReceiver& operator=(const LogsReceiver&) = delete;

    // Binds and answers on threads of its own; gives the port, or why it cannot listen.
    std::expected<int, std::string> start();
    void stop();
    std::string address() const;  // "http://HOST:PORT"

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace larkspire::realm
