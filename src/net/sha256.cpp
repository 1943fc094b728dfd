#include "net/sha256.h"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
// The one-algorithm interface: OpenSSL 3 marks it deprecated in favour of EVP, whose first use in a process looks
// the algorithm up among the providers (about 1.5 ms, a tenth of a warm check); this one runs the same SHA-NI code
// with no look-up.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>
#endif

#include <algorithm>
#include <array>
#include <vector>

namespace larkspire {

namespace {

constexpr std::size_t DIGEST_SIZE = 32;

std::string hex_digest(const unsigned char* digest, std::size_t length) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0F];
    }
    return text;
}

}  // namespace

#ifdef _WIN32

// Windows' own SHA-256 (CNG). The provider is opened once; a hash object is made anew after each finish, which
// works back to Windows 7 (reusable hash objects need Windows 8).
namespace {

BCRYPT_ALG_HANDLE sha256_provider() {
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) return BCRYPT_ALG_HANDLE{};
        return handle;
    }();
    return provider;
}

}  // namespace

struct Sha256::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State() { close(); }
    void close() {
        if (hash != nullptr) BCryptDestroyHash(hash);
        hash = nullptr;
    }
};

void Sha256::reset() {
    state_->close();
    BCryptCreateHash(sha256_provider(), &state_->hash, nullptr, 0, nullptr, 0, 0);
}

void Sha256::update(const void* data, std::size_t size) {
    // BCryptHashData takes a 32-bit length: feed large spans in pieces.
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
    while (size > 0 && state_->hash != nullptr) {
        const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(size, ULONG{1} << 30));
        BCryptHashData(state_->hash, bytes, piece, 0);
        bytes += piece;
        size -= piece;
    }
}

std::array<std::uint8_t, 32> Sha256::finish_digest() {
    std::array<std::uint8_t, DIGEST_SIZE> digest{};
    if (state_->hash != nullptr) BCryptFinishHash(state_->hash, digest.data(), DIGEST_SIZE, 0);
    reset();
    return digest;
}

#else

struct Sha256::State {
    SHA256_CTX context{};
};

void Sha256::reset() { SHA256_Init(&state_->context); }

void Sha256::update(const void* data, std::size_t size) {
    if (size > 0) SHA256_Update(&state_->context, data, size);
}

std::array<std::uint8_t, 32> Sha256::finish_digest() {
    std::array<std::uint8_t, DIGEST_SIZE> digest{};
    SHA256_Final(digest.data(), &state_->context);
    reset();
    return digest;
}

#endif

std::string Sha256::finish() {
    const auto digest = finish_digest();
    return hex_digest(digest.data(), digest.size());
}

Sha256::Sha256() : state_(std::make_unique<State>()) { reset(); }
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

std::expected<std::uint64_t, platform::SystemError> hash_file_into(platform::FileSystem& fs,
                                                                   const std::filesystem::path& file, Sha256& hash,
                                                                   std::stop_token stop) {
    return fs.read_pieces(file, [&](std::string_view piece) {
        hash.update(piece.data(), piece.size());
        return !stop.stop_requested();
    });
}

std::expected<std::string, std::string> sha256_file(platform::FileSystem& fs, const std::filesystem::path& file) {
    Sha256 hash;
    if (auto read = hash_file_into(fs, file, hash); !read) return std::unexpected(read.error().text);
    return hash.finish();
}

std::string sha256_bytes(std::span<const std::uint8_t> bytes) {
    Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.finish();
}

std::array<std::uint8_t, 32> sha256_digest_of(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.finish_digest();
}

std::string sha256_bytes(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.finish();
}

}  // namespace larkspire
