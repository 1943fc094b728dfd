#include "realm/stamp.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <fmt/format.h>

#include "core/build_slots.h"
#include "realm/authenticode.h"
#include "platform/disk_file_system.h"
#include "core/names.h"
#include "core/site.h"

namespace larkspire::realm {

namespace {

std::string system_text(const std::error_code& ec) { return ec.message(); }

}  // namespace

std::vector<std::size_t> find_site_markers(std::string_view bytes) { return find_markers(bytes, site_slot_marker()); }

std::expected<void, std::string> stamp_site(const std::filesystem::path& exe, std::string_view site,
                                            const std::vector<PublicKey>& keys) {
    const std::string shown = utf8_of(exe);
    std::string field(SITE_MARKER_SIZE, '\0');
    field += site;
    const auto address = parse_site_field(reinterpret_cast<const unsigned char*>(field.data()), field.size());
    if (!address || site.size() > SITE_FIELD_SIZE)
        return std::unexpected(fmt::format(
            "{} is not a site address: it must begin with http:// or https://, name a host, hold only printable "
            "ASCII without spaces, and be at most 240 bytes.",
            site));

    auto read = platform::read_bytes(platform::disk_file_system(), exe);
    if (!read) return std::unexpected(fmt::format("{} could not be read ({}).", shown, read.error()));
    std::string bytes = std::move(*read);
    // A changed byte breaks an Authenticode signature, and Windows then warns of it more than of none.
    if (has_authenticode_signature(bytes))
        return std::unexpected(fmt::format("{} is signed, and stamping it would break its signature. Stamp the unsigned "
                                           "build, then sign it (--sign-with).", shown));

    const auto markers = find_site_markers(bytes);
    if (markers.empty()) return std::unexpected(fmt::format("{} has no site slot to stamp.", shown));
    if (markers.size() > 1)
        return std::unexpected(
            fmt::format("{} has more than one site slot, so the launcher could not tell which it reads.", shown));
    const std::size_t at = markers.front() + SITE_MARKER_SIZE;
    if (bytes.size() - at < SITE_FIELD_SIZE)
        return std::unexpected(fmt::format("{} has no site slot to stamp.", shown));

    if (keys.size() > KEY_SLOT_KEYS)
        return std::unexpected(fmt::format("A build carries at most {} keys: the current one and the next.",
                                           KEY_SLOT_KEYS));
    // A build from before keys has no key slot: it can still be given a site, but no keys.
    const auto key_markers = find_markers(bytes, key_slot_marker());
    const bool has_key_slot = key_markers.size() == 1 && bytes.size() - key_markers.front() >= KEY_SLOT_SIZE;
    if (key_markers.size() > 1)
        return std::unexpected(
            fmt::format("{} has more than one key slot, so the launcher could not tell which it reads.", shown));
    if (!has_key_slot && !keys.empty())
        return std::unexpected(fmt::format("{} has no key slot to stamp; it is older than this tool.", shown));

    std::string stamped(SITE_FIELD_SIZE, '\0');
    stamped.replace(0, address->size(), *address);
    bytes.replace(at, SITE_FIELD_SIZE, stamped);
    if (has_key_slot) {
        std::string key_field(KEY_FIELD_SIZE, '\0');
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const auto key = public_key_bytes(keys[i]);
            key_field.replace(i * PUBLIC_KEY_BYTES, PUBLIC_KEY_BYTES, reinterpret_cast<const char*>(key.data()),
                              key.size());
        }
        bytes.replace(key_markers.front() + KEY_MARKER_SIZE, KEY_FIELD_SIZE, key_field);
    }

    auto temporary = exe;
    temporary += ".stamp-tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            const std::string reason = std::strerror(errno);
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return std::unexpected(fmt::format("{} could not be written ({}).", shown, reason));
        }
    }
    std::error_code ec;
    std::filesystem::permissions(temporary, std::filesystem::status(exe, ec).permissions(), ec);
    if (!ec) std::filesystem::rename(temporary, exe, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return std::unexpected(fmt::format("{} could not be written ({}).", shown, system_text(ec)));
    }
    return {};
}

}  // namespace larkspire::realm
