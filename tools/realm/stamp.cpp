#include "realm/stamp.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <fmt/format.h>

#include "core/files.h"
#include "core/names.h"
#include "core/site.h"

namespace larkspire::realm {

namespace {

constexpr std::string_view marker = "@@D2REALM-SITE-URL@@";
static_assert(marker.size() == SITE_MARKER_SIZE);

std::string system_text(const std::error_code& ec) { return ec.message(); }

}  // namespace

std::vector<std::size_t> find_site_markers(std::string_view bytes) {
    std::vector<std::size_t> found;
    for (std::size_t at = bytes.find(marker); at != std::string_view::npos; at = bytes.find(marker, at + 1))
        found.push_back(at);
    return found;
}

std::expected<void, std::string> stamp_site(const std::filesystem::path& exe, std::string_view site) {
    const std::string shown = utf8_of(exe);
    std::string field(SITE_MARKER_SIZE, '\0');
    field += site;
    const auto address = parse_site_field(reinterpret_cast<const unsigned char*>(field.data()), field.size());
    if (!address || site.size() > SITE_FIELD_SIZE)
        return std::unexpected(fmt::format(
            "{} is not a site address: it must begin with http:// or https://, name a host, hold only printable "
            "ASCII without spaces, and be at most 240 bytes.",
            site));

    auto read = read_file_bytes(exe);
    if (!read) return std::unexpected(fmt::format("{} could not be read ({}).", shown, read.error()));
    std::string bytes = std::move(*read);

    const auto markers = find_site_markers(bytes);
    if (markers.empty()) return std::unexpected(fmt::format("{} has no site slot to stamp.", shown));
    if (markers.size() > 1)
        return std::unexpected(
            fmt::format("{} has more than one site slot, so the launcher could not tell which it reads.", shown));
    const std::size_t at = markers.front() + SITE_MARKER_SIZE;
    if (bytes.size() - at < SITE_FIELD_SIZE)
        return std::unexpected(fmt::format("{} has no site slot to stamp.", shown));

    std::string stamped(SITE_FIELD_SIZE, '\0');
    stamped.replace(0, address->size(), *address);
    bytes.replace(at, SITE_FIELD_SIZE, stamped);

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
