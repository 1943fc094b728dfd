// A realm site on 127.0.0.1 for one test: a folder with a manifest and files by hash, served in-process.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "net/sha256.h"
#include "realm/server.h"
#include "support/temp_folder.h"

namespace larkspire::testing {

class RealmSite {
public:
    explicit RealmSite(realm::ServerOptions options = {}) : server_(folder_.path(), std::move(options)) {}

    bool start() { return server_.start().has_value(); }
    std::string address() const { return server_.address(); }
    realm::RealmServer& server() { return server_; }
    const TempFolder& folder() const { return folder_; }

    void set_manifest(std::string_view text) { folder_.write("manifest.json", text); }

    // Puts content where the site serves it by hash, and gives the hash.
    std::string add_file(std::string_view content) {
        const std::string hash = sha256_bytes(content);
        folder_.write("files/" + hash, content);
        return hash;
    }

private:
    TempFolder folder_;
    realm::RealmServer server_;
};

// Bytes that differ from one position to the next, so a misplaced piece shows.
inline std::string pattern_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 2463534242u;
    for (auto& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<char>(state);
    }
    return bytes;
}

}  // namespace larkspire::testing
