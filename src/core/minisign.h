// The file formats of keys and signatures that the realm's file list is signed with: minisign's, so an admin can
// check a signature with minisign itself. Reading and writing the texts only; the cryptography is net/signing's.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspire {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId id{};
    std::array<std::uint8_t, 32> key{};
    bool operator==(const PublicKey&) const = default;
};

// A detached signature of a file's exact bytes: Ed25519 over the file's BLAKE2b-512 hash ("ED"), and a second one
// over that signature and the trusted comment.
struct Signature {
    KeyId id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
    bool prehashed = true;  // "ED"; false: the whole file signed as it is ("Ed", minisign's older form)
};

// The secret key file's fields; `keynum_sk` holds the key id, the 64-byte secret key and a BLAKE2b-256 checksum,
// encrypted with an scrypt stream of the passphrase unless `encrypted` is false.
struct SecretKeyFile {
    bool encrypted = true;
    std::array<std::uint8_t, 32> salt{};
    std::uint64_t opslimit = 0;
    std::uint64_t memlimit = 0;
    std::array<std::uint8_t, 104> keynum_sk{};
};

inline constexpr std::size_t PUBLIC_KEY_BYTES = 42;  // "Ed", the id and the key

std::string base64_encode(const std::uint8_t* data, std::size_t size);
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// A .pub file, or its one line of base64 alone.
std::expected<PublicKey, std::string> parse_public_key(std::string_view text);
std::string public_key_text(const PublicKey& key);
// The key's 42 bytes as they are stamped into a build.
std::array<std::uint8_t, PUBLIC_KEY_BYTES> public_key_bytes(const PublicKey& key);
std::optional<PublicKey> public_key_from_bytes(const std::uint8_t* data, std::size_t size);

std::expected<Signature, std::string> parse_signature(std::string_view text);
std::string signature_text(const Signature& signature, std::string_view untrusted_comment);

std::expected<SecretKeyFile, std::string> parse_secret_key(std::string_view text);
std::string secret_key_text(const SecretKeyFile& file);

// The key id as minisign prints it: 16 upper-case hexadecimal digits, the last byte first.
std::string key_id_text(const KeyId& id);

}  // namespace larkspire
