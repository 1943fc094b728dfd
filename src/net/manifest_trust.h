// The realm's file list as a build that carries the realm's keys takes it: signed by one of those keys, naming
// this site, not older than one already seen, and not expired. A build without keys takes the list as it comes.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/manifest.h"
#include "core/minisign.h"
#include "platform/file_system.h"

namespace larkspire {

class SiteClient;

inline constexpr std::string_view SIGNATURE_PATH = "/api/launcher/v2/signature/";
inline constexpr std::string_view SERIALS_FILE = "signed.txt";

struct ManifestTrust {
    std::vector<PublicKey> keys;  // none: the realm's lists are taken unsigned, as they always were
    // Where the highest serial seen for each key is kept (the realm's launcher folder), and the file system it is
    // reached through; either missing: in memory only.
    std::filesystem::path launcher_folder;
    platform::FileSystem* files = nullptr;
    bool signed_only() const { return !keys.empty(); }
};

// The highest serial seen for a key, and the SHA-256 of the list that carried it.
struct SeenSerial {
    std::uint64_t serial = 0;
    std::string sha256;
};

// The signature for the list's exact bytes, fetched by their SHA-256 and checked against the trusted keys; the
// key that made it, or the sentence for the player.
std::expected<PublicKey, std::string> check_list_signature(SiteClient& client, std::string_view text,
                                                          std::string_view text_sha256);

// The signed list's own claims: this site, a serial not below the highest seen for its key (an equal one with the
// same bytes only), and an expiry still ahead. On success the serial is recorded, when asked (a plan writes nothing).
std::expected<void, std::string> check_list_claims(const ManifestTrust& trust, std::string_view site,
                                                  const PublicKey& key, const Manifest& manifest,
                                                  std::string_view text_sha256, std::int64_t now, bool record = true);

// The record of serials seen: one line per key, "KEYID SERIAL SHA256". Damaged lines are skipped.
std::optional<SeenSerial> seen_serial(std::string_view record, const KeyId& key);
std::string record_serial(std::string_view record, const KeyId& key, const SeenSerial& seen);

}  // namespace larkspire
