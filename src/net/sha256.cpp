#include "net/sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace larkspire {

struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) { reset(); }
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::reset() { EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr); }

void Sha256::update(const void* data, std::size_t size) {
    if (size > 0) EVP_DigestUpdate(state_->context, data, size);
}

std::string Sha256::finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->context, digest, &length);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0F];
    }
    reset();
    return text;
}

std::expected<std::uint64_t, std::string> hash_file_into(const std::filesystem::path& file, Sha256& hash) {
    std::FILE* in = nullptr;
#ifdef _WIN32
    in = _wfopen(file.c_str(), L"rb");
#else
    in = std::fopen(file.c_str(), "rb");
#endif
    if (in == nullptr) return std::unexpected(std::string(std::strerror(errno)));
    std::setvbuf(in, nullptr, _IONBF, 0);  // our own chunk is the buffer
    std::vector<unsigned char> chunk(1 << 20);
    std::uint64_t total = 0;
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) {
        hash.update(chunk.data(), got);
        total += got;
    }
    const bool failed = std::ferror(in) != 0;
    const int error = errno;
    std::fclose(in);
    if (failed) return std::unexpected(std::string(std::strerror(error)));
    return total;
}

std::expected<std::string, std::string> sha256_file(const std::filesystem::path& file) {
    Sha256 hash;
    if (auto read = hash_file_into(file, hash); !read) return std::unexpected(read.error());
    return hash.finish();
}

std::string sha256_bytes(std::span<const std::uint8_t> bytes) {
    Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.finish();
}

std::string sha256_bytes(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    return hash.finish();
}

}  // namespace larkspire
