// The admin's side of a signed realm: making a key, opening it, and publishing the file list with its signature.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "net/signing.h"

namespace larkspire::realm {

// Writes FILE (the secret key; encrypted unless passphrase is nothing) and FILE.pub. Never writes over a key.
std::expected<PublicKey, std::string> make_key(const std::filesystem::path& file,
                                               std::optional<std::string_view> passphrase,
                                               KdfCost cost = KdfCost::Sensitive);

// The secret key in FILE; `passphrase` is asked only when the key is encrypted.
std::expected<SecretKey, std::string> load_secret_key(const std::filesystem::path& file,
                                                      const std::function<std::optional<std::string>()>& passphrase);

std::expected<PublicKey, std::string> load_public_key(const std::filesystem::path& file);

// "30d", "12h", "90m", "45s": seconds.
std::optional<std::int64_t> parse_duration(std::string_view text);

struct SignedList {
    std::uint64_t serial = 0;
    std::int64_t expires = 0;
    std::string sha256;
};

// Gives the list the next serial after the one the site serves now and an expiry `valid_for` seconds from now,
// writes its signature to SITE/signatures/SHA256.minisig, then the list to SITE/manifest.json.
std::expected<SignedList, std::string> publish_signed(const std::filesystem::path& site, nlohmann::json document,
                                                      const SecretKey& key, std::int64_t valid_for);

// The list the site serves now, signed again with a new serial and expiry and nothing else changed.
std::expected<SignedList, std::string> sign_again(const std::filesystem::path& site, const SecretKey& key,
                                                  std::int64_t valid_for);

// Writes the text to the file as write_replacing does, so a reader never sees half of it; the sentence when not.
std::expected<void, std::string> write_whole(const std::filesystem::path& file, std::string_view text);

}  // namespace larkspire::realm
