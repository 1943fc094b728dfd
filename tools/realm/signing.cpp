#include "realm/signing.h"

#include <system_error>
#include <fmt/format.h>

#include "platform/disk_file_system.h"
#include "core/manifest.h"
#include "core/names.h"
#include "core/utc_time.h"
#include "net/sha256.h"
#include "platform/disk_file_system.h"

namespace larkspire::realm {

namespace {

std::filesystem::path with_suffix(const std::filesystem::path& file, const char* suffix) {
    auto changed = file;
    changed += suffix;
    return changed;
}

// The serial of the list the site serves now; 0 when there is none or it has none.
std::uint64_t current_serial(const std::filesystem::path& site) {
    const auto text = platform::read_if_there(platform::disk_file_system(), site / "manifest.json");
    if (!text) return 0;
    const auto document = nlohmann::json::parse(*text, nullptr, false);
    if (!document.is_object()) return 0;
    const auto serial = document.find("serial");
    return serial != document.end() && serial->is_number_unsigned() ? serial->get<std::uint64_t>() : 0;
}

}  // namespace

std::expected<void, std::string> write_whole(const std::filesystem::path& file, std::string_view text) {
    if (auto written = platform::write_replacing(file, text, platform::disk_file_system()); !written)
        return std::unexpected(fmt::format("{} could not be written ({}).", utf8_of(file), written.error().text));
    return {};
}

std::expected<PublicKey, std::string> make_key(const std::filesystem::path& file,
                                               std::optional<std::string_view> passphrase, KdfCost cost) {
    const auto pub = with_suffix(file, ".pub");
    std::error_code ec;
    for (const auto& path : {file, pub})
        if (std::filesystem::exists(path, ec) || ec)
            return std::unexpected(fmt::format("{} is already there; a key is never written over.", utf8_of(path)));
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const KeyPair pair = generate_key_pair();
    const std::string secret = secret_key_text(seal_secret_key(pair.secret_key, passphrase, cost));
    if (auto written = write_whole(file, secret); !written) return std::unexpected(written.error());
    // The secret key for its owner's eyes only, where the system keeps such rights.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    if (auto written = write_whole(pub, public_key_text(pair.public_key)); !written)
        return std::unexpected(written.error());
    return pair.public_key;
}

std::expected<SecretKey, std::string> load_secret_key(const std::filesystem::path& file,
                                                      const std::function<std::optional<std::string>()>& passphrase) {
    const auto text = platform::read_bytes(platform::disk_file_system(), file);
    if (!text) return std::unexpected(fmt::format("{} could not be read ({}).", utf8_of(file), text.error()));
    const auto parsed = parse_secret_key(*text);
    if (!parsed) return std::unexpected(fmt::format("{}: {}", utf8_of(file), parsed.error()));
    std::string given;
    if (parsed->encrypted) {
        auto asked = passphrase();
        if (!asked) return std::unexpected(fmt::format("{} is encrypted, and no passphrase was given.", utf8_of(file)));
        given = std::move(*asked);
    }
    return open_secret_key(*parsed, given);
}

std::expected<PublicKey, std::string> load_public_key(const std::filesystem::path& file) {
    const auto text = platform::read_bytes(platform::disk_file_system(), file);
    if (!text) return std::unexpected(fmt::format("{} could not be read ({}).", utf8_of(file), text.error()));
    const auto key = parse_public_key(*text);
    if (!key) return std::unexpected(fmt::format("{}: {}", utf8_of(file), key.error()));
    return *key;
}

std::optional<std::int64_t> parse_duration(std::string_view text) {
    if (text.size() < 2 || text.size() > 12) return std::nullopt;
    std::int64_t unit = 0;
    switch (text.back()) {
        case 's': unit = 1; break;
        case 'm': unit = 60; break;
        case 'h': unit = 3600; break;
        case 'd': unit = 86400; break;
        default: return std::nullopt;
    }
    std::int64_t count = 0;
    for (char c : text.substr(0, text.size() - 1)) {
        if (c < '0' || c > '9') return std::nullopt;
        count = count * 10 + (c - '0');
    }
    if (count <= 0) return std::nullopt;
    return count * unit;
}

std::expected<SignedList, std::string> publish_signed(const std::filesystem::path& site, nlohmann::json document,
                                                      const SecretKey& key, std::int64_t valid_for) {
    SignedList list;
    list.serial = current_serial(site) + 1;
    list.expires = utc_now() + valid_for;
    document["serial"] = list.serial;
    document["expires"] = utc_time_text(list.expires);
    const std::string text = document.dump(2) + "\n";
    // What we sign must be what the launcher accepts.
    if (auto parsed = parse_manifest(text); !parsed) return std::unexpected(parsed.error());
    list.sha256 = sha256_bytes(text);

    const Signature signature = sign_bytes(
        text, key, fmt::format("timestamp:{} file:manifest.json serial:{} expires:{}", utc_now(), list.serial,
                               utc_time_text(list.expires)));
    std::error_code ec;
    std::filesystem::create_directories(site / "signatures", ec);
    if (ec)
        return std::unexpected(
            fmt::format("{} could not be made ({}).", utf8_of(site / "signatures"), ec.message()));
    // The signature goes up first: a launcher that fetches the new list then always finds it.
    const auto signature_file = site / "signatures" / (list.sha256 + ".minisig");
    if (auto written = write_whole(signature_file, signature_text(signature, "signature from larkspire-realm"));
        !written)
        return std::unexpected(written.error());
    if (auto written = write_whole(site / "manifest.json", text); !written) return std::unexpected(written.error());
    return list;
}

std::expected<SignedList, std::string> sign_again(const std::filesystem::path& site, const SecretKey& key,
                                                  std::int64_t valid_for) {
    const auto file = site / "manifest.json";
    const auto text = platform::read_bytes(platform::disk_file_system(), file);
    if (!text) return std::unexpected(fmt::format("{} could not be read ({}).", utf8_of(file), text.error()));
    auto document = nlohmann::json::parse(*text, nullptr, false);
    if (!document.is_object()) return std::unexpected(fmt::format("{} does not hold a JSON object.", utf8_of(file)));
    return publish_signed(site, std::move(document), key, valid_for);
}

}  // namespace larkspire::realm
