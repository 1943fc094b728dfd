// A realm site on 127.0.0.1 for one test: a folder with a manifest and files by hash, served in-process.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/chunks.h"
#include "net/sha256.h"
#include "realm/server.h"
#include "support/temp_folder.h"

namespace larkspire::testing {

// A file the realm lists, by its content.
struct Listed {
    std::string path{};
    std::string content{};
    bool owned = false;
};

// What a realm publishes: its files, the files it took back (with the content it had sent), and its name and
// other keys when a test needs them.
struct Publication {
    std::vector<Listed> files{};
    std::vector<Listed> taken_back{};
    std::string realm{};                                 // no "realm" key when empty
    nlohmann::json extra = nlohmann::json::object();     // more keys, such as a launcher build
    bool inline_chunks = false;                          // large files' chunks in their entries, as realms first did
};

// A file's chunk index as the realm's tool makes it.
inline std::string chunk_index_of(std::string_view content) {
    ChunkList list{FINE_CHUNKS.id, 32, {}};
    std::size_t at = 0;
    for (const auto size : chunk_sizes(content, FINE_CHUNKS)) {
        list.chunks.push_back({static_cast<std::uint32_t>(size), sha256_digest_of(content.substr(at, size))});
        at += size;
    }
    return chunk_index_bytes(shortened(list, INDEX_HASH_BYTES));
}

// The manifest's text for a publication, as the launcher reads it.
inline std::string manifest_text(const Publication& published) {
    nlohmann::json files = nlohmann::json::array(), removed = nlohmann::json::array();
    for (const auto& f : published.files) {
        nlohmann::json entry{{"path", f.path}, {"sha256", sha256_bytes(f.content)}, {"size", f.content.size()},
                             {"group", "realm"}, {"owned", f.owned}};
        // A large file's chunks, as the realm's tool lists them: in an index of their own, or (as realms first did)
        // in the entry.
        if (f.content.size() >= CHUNKED_FROM && published.inline_chunks) {
            nlohmann::json chunks = nlohmann::json::array();
            std::size_t at = 0;
            for (const auto size : chunk_sizes(f.content)) {
                chunks.push_back({{"size", size}, {"sha256", sha256_bytes(std::string_view(f.content).substr(at, size))}});
                at += size;
            }
            entry["chunks"] = std::move(chunks);
        } else if (f.content.size() >= CHUNKED_FROM) {
            const std::string index = chunk_index_of(f.content);
            entry["chunk_index"] = {{"sha256", sha256_bytes(index)}, {"size", index.size()}};
        }
        files.push_back(std::move(entry));
    }
    for (const auto& f : published.taken_back) removed.push_back({{"path", f.path}, {"sha256", {sha256_bytes(f.content)}}});
    nlohmann::json manifest{{"format", 2}, {"address", "127.0.0.1"}, {"start", {{"exe", "Game.exe"}}}, {"files", files}};
    if (!removed.empty()) manifest["removed"] = removed;
    if (!published.realm.empty()) manifest["realm"] = published.realm;
    for (const auto& [key, value] : published.extra.items()) manifest[key] = value;
    return manifest.dump();
}

class RealmSite {
public:
    explicit RealmSite(realm::ServerOptions options = {}) : server_(folder_.path(), std::move(options)) {}

    bool start() { return server_.start().has_value(); }
    std::string address() const { return server_.address(); }
    realm::RealmServer& server() { return server_; }
    const TempFolder& folder() const { return folder_; }

    void set_manifest(std::string_view text) { folder_.write("manifest.json", text); }

    // Serves the publication's files by hash and its manifest; gives the manifest's text.
    std::string publish(const Publication& published) {
        for (const auto& f : published.files) {
            add_file(f.content);
            if (f.content.size() >= CHUNKED_FROM && !published.inline_chunks) add_file(chunk_index_of(f.content));
        }
        for (const auto& f : published.taken_back) add_file(f.content);
        const std::string text = manifest_text(published);
        set_manifest(text);
        return text;
    }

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

// Bytes that differ from one position to the next, so a misplaced piece shows; another seed, other bytes.
inline std::string pattern_bytes(std::size_t size, std::uint32_t seed = 2463534242u) {
    std::string bytes(size, '\0');
    std::uint32_t state = seed;
    for (auto& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<char>(state);
    }
    return bytes;
}

}  // namespace larkspire::testing
