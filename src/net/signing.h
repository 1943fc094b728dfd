// Ed25519 keys and signatures in minisign's way, through libsodium: what the admin's tool signs the realm's file
// list with, and what the launcher checks it with.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/minisign.h"

namespace larkspire {

struct SecretKey {
    KeyId id{};
    std::array<std::uint8_t, 64> key{};  // libsodium's: the seed, then the public key
};

struct KeyPair {
    PublicKey public_key;
    SecretKey secret_key;
};

KeyPair generate_key_pair();

// How hard the passphrase's scrypt works: minisign's own choice for a key kept offline (a second and 1 GiB), or
// libsodium's interactive one, for tests.
enum class KdfCost { Sensitive, Interactive };
// The secret key's file fields; with a passphrase its key is encrypted as minisign does (scrypt).
SecretKeyFile seal_secret_key(const SecretKey& key, std::optional<std::string_view> passphrase,
                              KdfCost cost = KdfCost::Sensitive);
// The key a file holds; the passphrase is ignored when the file is not encrypted.
std::expected<SecretKey, std::string> open_secret_key(const SecretKeyFile& file, std::string_view passphrase);
PublicKey public_key_of(const SecretKey& key);

// A prehashed ("ED") signature of the bytes, with its trusted comment.
Signature sign_bytes(std::string_view bytes, const SecretKey& key, std::string trusted_comment);
// True when the key made the signature of these exact bytes and of its trusted comment.
bool verify_signature(std::string_view bytes, const Signature& signature, const PublicKey& key);

}  // namespace larkspire
