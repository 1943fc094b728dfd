// SHA-256 as the launcher writes it: 64 lowercase hexadecimal digits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace larkspire {

class Sha256;

// The hash of a file, read in 1 MiB chunks through the file system, or the system's error text.
std::expected<std::string, std::string> sha256_file(platform::FileSystem& fs, const std::filesystem::path& file);

// Feeds a whole file to a running hash through the file system; gives the number of bytes read. A stop asked ends
// it between pieces, as the error ERROR_STOPPED.
std::expected<std::uint64_t, platform::SystemError> hash_file_into(platform::FileSystem& fs,
                                                                   const std::filesystem::path& file, Sha256& hash,
                                                                   std::stop_token stop = {});

std::string sha256_bytes(std::span<const std::uint8_t> bytes);
std::string sha256_bytes(std::string_view bytes);
std::array<std::uint8_t, 32> sha256_digest_of(std::string_view bytes);

// A hash taken piece by piece, as a download arrives.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void update(const void* data, std::size_t size);
    void reset();
    std::string finish();  // the hex digest; the hash is then reset
    std::array<std::uint8_t, 32> finish_digest();  // the same as bytes

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace larkspire
