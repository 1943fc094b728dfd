#include "net/signing.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include <sodium.h>

namespace larkspire {

namespace {

// libsodium picks its fastest code on first use; after that every call is safe from any thread.
void ready() {
    static const bool started = sodium_init() >= 0;
    if (!started) throw std::runtime_error("libsodium could not start");
}

constexpr std::uint8_t sig_alg[2] = {'E', 'd'};

std::array<std::uint8_t, 32> checksum(const KeyId& id, const std::array<std::uint8_t, 64>& key) {
    std::array<std::uint8_t, 32> out{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, out.size());
    crypto_generichash_update(&state, sig_alg, sizeof sig_alg);
    crypto_generichash_update(&state, id.data(), id.size());
    crypto_generichash_update(&state, key.data(), key.size());
    crypto_generichash_final(&state, out.data(), out.size());
    return out;
}

// The keynum_sk field is the key id, the key and its checksum, XORed with the passphrase's scrypt stream.
bool apply_passphrase(std::array<std::uint8_t, 104>& field, const SecretKeyFile& file, std::string_view passphrase) {
    std::array<std::uint8_t, 104> stream{};
    if (crypto_pwhash_scryptsalsa208sha256(stream.data(), stream.size(), passphrase.data(), passphrase.size(),
                                           file.salt.data(), file.opslimit, static_cast<std::size_t>(file.memlimit)) != 0)
        return false;
    for (std::size_t i = 0; i < field.size(); ++i) field[i] ^= stream[i];
    sodium_memzero(stream.data(), stream.size());
    return true;
}

std::array<std::uint8_t, 64> blake2b_512(std::string_view bytes) {
    std::array<std::uint8_t, 64> hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       nullptr, 0);
    return hash;
}

}  // namespace

KeyPair generate_key_pair() {
    ready();
    KeyPair pair;
    crypto_sign_keypair(pair.public_key.key.data(), pair.secret_key.key.data());
    randombytes_buf(pair.secret_key.id.data(), pair.secret_key.id.size());
    pair.public_key.id = pair.secret_key.id;
    return pair;
}

PublicKey public_key_of(const SecretKey& key) {
    PublicKey public_key;
    public_key.id = key.id;
    std::memcpy(public_key.key.data(), key.key.data() + 32, public_key.key.size());
    return public_key;
}

SecretKeyFile seal_secret_key(const SecretKey& key, std::optional<std::string_view> passphrase, KdfCost cost) {
    ready();
    SecretKeyFile file;
    std::array<std::uint8_t, 104>& field = file.keynum_sk;
    std::memcpy(field.data(), key.id.data(), key.id.size());
    std::memcpy(field.data() + 8, key.key.data(), key.key.size());
    const auto sum = checksum(key.id, key.key);
    std::memcpy(field.data() + 72, sum.data(), sum.size());
    file.encrypted = passphrase.has_value();
    if (passphrase) {
        randombytes_buf(file.salt.data(), file.salt.size());
        const bool sensitive = cost == KdfCost::Sensitive;
        file.opslimit = sensitive ? crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_SENSITIVE
                                  : crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_INTERACTIVE;
        file.memlimit = sensitive ? crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_SENSITIVE
                                  : crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_INTERACTIVE;
        if (!apply_passphrase(field, file, *passphrase)) throw std::runtime_error("scrypt had no memory");
    }
    return file;
}

std::expected<SecretKey, std::string> open_secret_key(const SecretKeyFile& file, std::string_view passphrase) {
    ready();
    std::array<std::uint8_t, 104> field = file.keynum_sk;
    if (file.encrypted && !apply_passphrase(field, file, passphrase))
        return std::unexpected(std::string("The key's passphrase could not be worked out here (out of memory)."));
    SecretKey key;
    std::memcpy(key.id.data(), field.data(), key.id.size());
    std::memcpy(key.key.data(), field.data() + 8, key.key.size());
    const auto sum = checksum(key.id, key.key);
    // minisign leaves the checksum of a key it keeps unencrypted as zeros.
    const bool unchecked = !file.encrypted && sodium_is_zero(field.data() + 72, sum.size());
    const bool intact = unchecked || sodium_memcmp(sum.data(), field.data() + 72, sum.size()) == 0;
    sodium_memzero(field.data(), field.size());
    if (!intact)
        return std::unexpected(std::string(file.encrypted ? "The passphrase is not this key's."
                                                          : "The secret key is damaged: its checksum does not match."));
    return key;
}

Signature sign_bytes(std::string_view bytes, const SecretKey& key, std::string trusted_comment) {
    ready();
    Signature signature;
    signature.id = key.id;
    signature.prehashed = true;
    const auto hash = blake2b_512(bytes);
    crypto_sign_detached(signature.signature.data(), nullptr, hash.data(), hash.size(), key.key.data());
    signature.trusted_comment = std::move(trusted_comment);
    std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    crypto_sign_detached(signature.global_signature.data(), nullptr, global.data(), global.size(), key.key.data());
    return signature;
}

bool verify_signature(std::string_view bytes, const Signature& signature, const PublicKey& key) {
    ready();
    if (signature.id != key.id) return false;
    bool valid;
    if (signature.prehashed) {
        const auto hash = blake2b_512(bytes);
        valid = crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data()) == 0;
    } else {
        valid = crypto_sign_verify_detached(signature.signature.data(),
                                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                            key.key.data()) == 0;
    }
    if (!valid) return false;
    std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    return crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                       key.key.data()) == 0;
}

}  // namespace larkspire
