// libFuzzer target for the realm's manifest: whatever it accepts names only paths the launcher may write, each
// file once, and reading the same text again gives the same list.
#define FUZZ_TARGET "manifest_fuzz"
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "core/manifest.h"
#include "core/names.h"
#include "core/text.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace larkspire;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto manifest = parse_manifest(input);
    if (!manifest) {
        FUZZ_CHECK(!manifest.error().empty());
        return 0;
    }
    std::set<std::string> keys;
    for (const ManifestFile& file : manifest->files) {
        FUZZ_CHECK(is_safe_relative_path(file.path));
        FUZZ_CHECK(!is_launcher_record_path(file.path));
        FUZZ_CHECK(file.key == path_key(file.path));
        FUZZ_CHECK(keys.insert(file.key).second);
        FUZZ_CHECK(is_sha256_text(file.sha256));
    }
    for (const RemovedFile& removed : manifest->removed) {
        FUZZ_CHECK(is_safe_relative_path(removed.path));
        FUZZ_CHECK(!removed.hashes.empty());
        for (const auto& hash : removed.hashes) FUZZ_CHECK(is_sha256_text(hash));
    }
    FUZZ_CHECK(is_safe_relative_path(manifest->start.exe));
    FUZZ_CHECK(path_key(manifest->start.exe).ends_with(".exe"));

    const auto again = parse_manifest(input);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->files.size() == manifest->files.size());
    for (std::size_t i = 0; i < manifest->files.size(); ++i) {
        FUZZ_CHECK(again->files[i].path == manifest->files[i].path);
        FUZZ_CHECK(again->files[i].sha256 == manifest->files[i].sha256);
        FUZZ_CHECK(again->files[i].size == manifest->files[i].size);
        FUZZ_CHECK(again->files[i].owned == manifest->files[i].owned);
    }
    FUZZ_CHECK(again->removed.size() == manifest->removed.size());
    FUZZ_CHECK(again->realms == manifest->realms);
    return 0;
}
