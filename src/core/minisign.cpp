#include "core/minisign.h"

#include <algorithm>
#include <fmt/format.h>

#include "core/text.h"

namespace larkspire {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";
constexpr std::size_t signature_bytes = 2 + 8 + 64;
constexpr std::size_t secret_key_bytes = 2 + 2 + 2 + 32 + 8 + 8 + 104;
// minisign's own bound on a comment.
constexpr std::size_t comment_limit = 1024;

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The text's lines, a carriage return before a line feed dropped; a text over a few kilobytes is no key file.
std::optional<std::vector<std::string_view>> lines_of(std::string_view text) {
    if (text.size() > 8192) return std::nullopt;
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

template <std::size_t N>
void take(std::array<std::uint8_t, N>& into, const std::vector<std::uint8_t>& bytes, std::size_t& at) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), N, into.begin());
    at += N;
}

std::uint64_t load_le64(const std::vector<std::uint8_t>& bytes, std::size_t& at) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    at += 8;
    return value;
}

void store_le64(std::vector<std::uint8_t>& bytes, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

template <std::size_t N>
void put(std::vector<std::uint8_t>& bytes, const std::array<std::uint8_t, N>& from) {
    bytes.insert(bytes.end(), from.begin(), from.end());
}

std::unexpected<std::string> refuse(std::string_view what, std::string_view why) {
    return std::unexpected(fmt::format("This is not a minisign {} ({}).", what, why));
}

}  // namespace

std::string base64_encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3) {
        const std::uint32_t a = data[i];
        const std::uint32_t b = i + 1 < size ? data[i + 1] : 0;
        const std::uint32_t c = i + 2 < size ? data[i + 2] : 0;
        const std::uint32_t triple = (a << 16) | (b << 8) | c;
        out += alphabet[(triple >> 18) & 63];
        out += alphabet[(triple >> 12) & 63];
        out += i + 1 < size ? alphabet[(triple >> 6) & 63] : '=';
        out += i + 2 < size ? alphabet[triple & 63] : '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = text[i + static_cast<std::size_t>(j)];
            if (c == '=' && last && j >= 2) {
                values[j] = 0;
                ++padding;
                continue;
            }
            if (padding > 0) return std::nullopt;  // a letter after padding
            values[j] = sextet(c);
            if (values[j] < 0) return std::nullopt;
        }
        const std::uint32_t triple = (static_cast<std::uint32_t>(values[0]) << 18) |
                                     (static_cast<std::uint32_t>(values[1]) << 12) |
                                     (static_cast<std::uint32_t>(values[2]) << 6) | static_cast<std::uint32_t>(values[3]);
        // The bits padding leaves unused must be zero, so one text reads as one value only.
        if ((padding == 1 && (triple & 0xFF) != 0) || (padding == 2 && (triple & 0xFFFF) != 0)) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(triple >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(triple >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(triple));
    }
    return out;
}

std::array<std::uint8_t, PUBLIC_KEY_BYTES> public_key_bytes(const PublicKey& key) {
    std::array<std::uint8_t, PUBLIC_KEY_BYTES> bytes{'E', 'd'};
    std::copy(key.id.begin(), key.id.end(), bytes.begin() + 2);
    std::copy(key.key.begin(), key.key.end(), bytes.begin() + 10);
    return bytes;
}

std::optional<PublicKey> public_key_from_bytes(const std::uint8_t* data, std::size_t size) {
    if (size != PUBLIC_KEY_BYTES || data[0] != 'E' || data[1] != 'd') return std::nullopt;
    PublicKey key;
    std::copy_n(data + 2, key.id.size(), key.id.begin());
    std::copy_n(data + 10, key.key.size(), key.key.begin());
    return key;
}

std::expected<PublicKey, std::string> parse_public_key(std::string_view text) {
    const auto lines = lines_of(text);
    if (!lines) return refuse("public key", "it is too long");
    // The base64 line: the one after the comment, or the only line there is.
    std::optional<std::string_view> encoded;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string_view line = trim((*lines)[i]);
        if (line.empty()) continue;
        if (line.starts_with("untrusted comment:")) continue;
        if (encoded) return refuse("public key", "it has more than one key line");
        encoded = line;
    }
    if (!encoded) return refuse("public key", "it holds no key");
    const auto bytes = base64_decode(*encoded);
    if (!bytes) return refuse("public key", "its key line is not base64");
    const auto key = public_key_from_bytes(bytes->data(), bytes->size());
    if (!key) return refuse("public key", "its key line is not an Ed25519 key");
    return *key;
}

std::string public_key_text(const PublicKey& key) {
    const auto bytes = public_key_bytes(key);
    return fmt::format("untrusted comment: minisign public key {}\n{}\n", key_id_text(key.id),
                       base64_encode(bytes.data(), bytes.size()));
}

std::expected<Signature, std::string> parse_signature(std::string_view text) {
    auto lines = lines_of(text);
    if (!lines) return refuse("signature", "it is too long");
    while (!lines->empty() && lines->back().empty()) lines->pop_back();
    if (lines->size() != 4) return refuse("signature", "it does not have four lines");
    const auto& l = *lines;
    if (!l[0].starts_with(untrusted_prefix) || l[0].size() - untrusted_prefix.size() > comment_limit)
        return refuse("signature", "its first line is not an untrusted comment");
    if (!l[2].starts_with(trusted_prefix) || l[2].size() - trusted_prefix.size() > comment_limit)
        return refuse("signature", "its third line is not a trusted comment");
    const auto first = base64_decode(l[1]);
    if (!first || first->size() != signature_bytes) return refuse("signature", "its signature line does not read");
    Signature signature;
    if ((*first)[0] != 'E' || ((*first)[1] != 'D' && (*first)[1] != 'd'))
        return refuse("signature", "it is not an Ed25519 signature");
    signature.prehashed = (*first)[1] == 'D';
    std::size_t at = 2;
    take(signature.id, *first, at);
    take(signature.signature, *first, at);
    signature.trusted_comment = std::string(l[2].substr(trusted_prefix.size()));
    const auto global = base64_decode(l[3]);
    if (!global || global->size() != signature.global_signature.size())
        return refuse("signature", "its last line does not read");
    std::copy(global->begin(), global->end(), signature.global_signature.begin());
    return signature;
}

std::string signature_text(const Signature& signature, std::string_view untrusted_comment) {
    std::vector<std::uint8_t> first{'E', static_cast<std::uint8_t>(signature.prehashed ? 'D' : 'd')};
    put(first, signature.id);
    put(first, signature.signature);
    return fmt::format("{}{}\n{}\n{}{}\n{}\n", untrusted_prefix, untrusted_comment,
                       base64_encode(first.data(), first.size()), trusted_prefix, signature.trusted_comment,
                       base64_encode(signature.global_signature.data(), signature.global_signature.size()));
}

std::expected<SecretKeyFile, std::string> parse_secret_key(std::string_view text) {
    auto lines = lines_of(text);
    if (!lines) return refuse("secret key", "it is too long");
    while (!lines->empty() && lines->back().empty()) lines->pop_back();
    if (lines->size() != 2 || !(*lines)[0].starts_with("untrusted comment:"))
        return refuse("secret key", "it is not a comment and a key line");
    const auto bytes = base64_decode(trim((*lines)[1]));
    if (!bytes || bytes->size() != secret_key_bytes) return refuse("secret key", "its key line does not read");
    const auto& b = *bytes;
    if (b[0] != 'E' || b[1] != 'd' || b[4] != 'B' || b[5] != '2')
        return refuse("secret key", "it is not an Ed25519 key with a BLAKE2b checksum");
    SecretKeyFile file;
    if (b[2] == 'S' && b[3] == 'c')
        file.encrypted = true;
    else if (b[2] == 0 && b[3] == 0)
        file.encrypted = false;
    else
        return refuse("secret key", "it is encrypted in a way minisign does not use");
    std::size_t at = 6;
    take(file.salt, b, at);
    file.opslimit = load_le64(b, at);
    file.memlimit = load_le64(b, at);
    take(file.keynum_sk, b, at);
    return file;
}

std::string secret_key_text(const SecretKeyFile& file) {
    std::vector<std::uint8_t> bytes{'E', 'd'};
    if (file.encrypted) {
        bytes.push_back('S');
        bytes.push_back('c');
    } else {
        bytes.push_back(0);
        bytes.push_back(0);
    }
    bytes.push_back('B');
    bytes.push_back('2');
    put(bytes, file.salt);
    store_le64(bytes, file.opslimit);
    store_le64(bytes, file.memlimit);
    put(bytes, file.keynum_sk);
    return fmt::format("untrusted comment: minisign {}secret key\n{}\n", file.encrypted ? "encrypted " : "",
                       base64_encode(bytes.data(), bytes.size()));
}

std::string key_id_text(const KeyId& id) {
    std::string text;
    for (auto it = id.rbegin(); it != id.rend(); ++it) text += fmt::format("{:02X}", *it);
    return text;
}

}  // namespace larkspire
