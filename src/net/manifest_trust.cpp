#include "net/manifest_trust.h"

#include <fmt/format.h>

#include "platform/file_system.h"
#include "core/text.h"
#include "core/utc_time.h"
#include "net/signing.h"
#include "net/site_client.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"

namespace larkspire {

namespace {

constexpr std::uint64_t signature_limit = 8 << 10;
constexpr std::string_view tell_admins = "Tell the realm's admins.";

std::unexpected<std::string> refuse(std::string text) { return std::unexpected(std::move(text)); }

std::string trimmed_site(std::string_view site) {
    while (!site.empty() && site.back() == '/') site.remove_suffix(1);
    return std::string(site);
}

// Held while the record is read and written again, so two launchers never write an older serial over a newer
// one; a lock that cannot be had leaves the record to be changed without it.
std::optional<platform::FileLock> lock_record(const std::filesystem::path& folder) {
    return platform::FileLock::take_within(folder / "signed.txt.lock", std::chrono::seconds(5));
}

}  // namespace

std::optional<SeenSerial> seen_serial(std::string_view record, const KeyId& key) {
    const std::string id = key_id_text(key);
    std::optional<SeenSerial> found;
    while (!record.empty()) {
        const auto end = record.find('\n');
        const std::string_view line = record.substr(0, end);
        record = end == std::string_view::npos ? std::string_view{} : record.substr(end + 1);
        const auto words = split_words(line);
        if (words.size() != 3 || words[0] != id || !is_sha256_text(words[2])) continue;
        std::uint64_t serial = 0;
        bool digits = !words[1].empty() && words[1].size() <= 19;
        for (char c : words[1]) {
            if (c < '0' || c > '9') digits = false;
            else serial = serial * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (digits && (!found || serial > found->serial)) found = SeenSerial{serial, std::string(words[2])};
    }
    return found;
}

std::string record_serial(std::string_view record, const KeyId& key, const SeenSerial& seen) {
    const std::string id = key_id_text(key);
    std::string text;
    while (!record.empty()) {
        const auto end = record.find('\n');
        const std::string_view line = record.substr(0, end);
        record = end == std::string_view::npos ? std::string_view{} : record.substr(end + 1);
        const auto words = split_words(line);
        if (words.empty() || words[0] == id) continue;
        text += line;
        text += '\n';
    }
    return text + fmt::format("{} {} {}\n", id, seen.serial, seen.sha256);
}

std::expected<PublicKey, std::string> check_list_signature(SiteClient& client, std::string_view text,
                                                          std::string_view text_sha256) {
    const std::string path = fmt::format("{}{}", SIGNATURE_PATH, text_sha256);
    const auto answer = get_site_path(client, path, signature_limit);
    if (!answer) return refuse(answer.error());
    if (answer->status == 404)
        return refuse(fmt::format(
            "The realm's file list is not signed, and this launcher takes only a signed one, so it was not used. {}",
            tell_admins));
    if (answer->status != 200) return refuse(fmt::format("The site answered {} to {}.", answer->status, path));
    if (!answer->body_complete)
        return refuse("The realm's file list has a signature that could not be read (it is longer than one).");
    const auto signature = parse_signature(answer->body);
    if (!signature)
        return refuse(fmt::format("The realm's file list has a signature that could not be read ({}).",
                                  signature.error()));
    for (const PublicKey& key : client.trust().keys) {
        if (key.id != signature->id) continue;
        if (!verify_signature(text, *signature, key))
            return refuse(fmt::format(
                "The realm's file list does not match its signature, so it was changed after it was signed and was "
                "not used. {}",
                tell_admins));
        return key;
    }
    return refuse(fmt::format(
        "The realm's file list is signed with a key this launcher does not trust ({}), so it was not used. Download "
        "the launcher again from the realm's site.",
        key_id_text(signature->id)));
}

std::expected<void, std::string> check_list_claims(const ManifestTrust& trust, std::string_view site,
                                                  const PublicKey& key, const Manifest& manifest,
                                                  std::string_view text_sha256, std::int64_t now, bool record) {
    if (trimmed_site(manifest.site) != trimmed_site(site))
        return refuse(fmt::format("The realm's file list was signed for another site ({}), so it was not used. {}",
                                  manifest.site.empty() ? std::string("none") : manifest.site, tell_admins));
    if (!manifest.serial || !manifest.expires)
        return refuse(fmt::format(
            "The realm's signed file list does not give its number and when it expires, so it was not used. {}",
            tell_admins));
    if (*manifest.expires <= now)
        return refuse(fmt::format(
            "The realm's file list expired on {}, so it was not used. If your computer's clock is right, tell the "
            "realm's admins.",
            utc_time_text(*manifest.expires)));
    if (trust.launcher_folder.empty() || !trust.files) return {};

    const auto record_file = trust.launcher_folder / SERIALS_FILE;
    // Only a check that records takes the record's lock (a file of its own); one that only reads it reads it whole.
    std::optional<platform::FileLock> lock;
    if (record) lock = lock_record(trust.launcher_folder);
    const std::string record_text = platform::read_if_there(*trust.files, record_file).value_or(std::string());
    const auto seen = seen_serial(record_text, key.id);
    if (seen && *manifest.serial < seen->serial)
        return refuse(fmt::format(
            "The realm's file list is older than one this launcher has already used (number {} after {}), so it "
            "was not used. {}",
            *manifest.serial, seen->serial, tell_admins));
    if (seen && *manifest.serial == seen->serial) {
        if (!iequals_ascii(seen->sha256, text_sha256))
            return refuse(fmt::format(
                "The realm's file list carries the number of one this launcher has already used ({}) but other "
                "contents, so it was not used. {}",
                *manifest.serial, tell_admins));
        return {};
    }
    // The list is the realm's own, so a record that cannot be written only leaves the older serial standing.
    if (record)
        (void)platform::write_replacing(record_file,
                                        record_serial(record_text, key.id, {*manifest.serial, std::string(text_sha256)}),
                                        *trust.files);
    return {};
}

}  // namespace larkspire
