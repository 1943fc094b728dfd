// A signed realm served on 127.0.0.1 and the attacks on its file list that a launcher stamped with its key must
// refuse, played against any build of the command line (the Linux one, or the Windows one under wine).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "net/sha256.h"
#include "realm/publish.h"
#include "realm/server.h"
#include "realm/signing.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace larkspire::testing {

class SignedRealm {
public:
    SignedRealm() {
        server_.emplace(folder / "site", realm::ServerOptions{});
        EXPECT_TRUE(server_->start());
        site = server_->address();
        realm_key = make("realm.key");
        other_key = make("other.key");
    }

    // The realm's files now: one patch whose content names the version. Signed with `key` (none: unsigned).
    void publish(std::string_view patch, const std::optional<SecretKey>& key, std::int64_t valid_for = 86400,
                 std::optional<std::string> named_site = std::nullopt) {
        folder.write("realm/Patch_D2.mpq", patch);
        realm::ManifestOptions options;
        options.realm = "Signed";
        options.address = "127.0.0.1";
        options.site = named_site.value_or(site);
        options.sign_with = key;
        options.valid_for = valid_for;
        const auto published = realm::publish_folder(folder / "realm", folder / "site", options);
        ASSERT_TRUE(published) << published.error();
    }

    std::string list() const { return read_file(folder / "site/manifest.json"); }
    void serve_list(std::string_view text) const { folder.write("site/manifest.json", text); }
    std::filesystem::path signature_of(std::string_view text) const {
        return folder / "site/signatures" / (sha256_bytes(text) + ".minisig");
    }

    // Every file below the folder with its content.
    static std::map<std::string, std::string> contents(const std::filesystem::path& game) {
        std::map<std::string, std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(game))
            if (entry.is_regular_file()) found[entry.path().lexically_relative(game).generic_string()] = read_file(entry);
        return found;
    }

    TempFolder folder;
    std::string site;
    std::filesystem::path realm_public;
    SecretKey realm_key, other_key;

private:
    SecretKey make(const char* name) {
        const auto made = realm::make_key(folder / "keys" / name, std::nullopt);
        EXPECT_TRUE(made) << made.error();
        if (std::string_view(name) == "realm.key") realm_public = folder / "keys/realm.key.pub";
        return *realm::load_secret_key(folder / "keys" / name, [] { return std::nullopt; });
    }
    std::optional<realm::RealmServer> server_;
};

// `check` runs the stamped command line's "check" (with "--game" and the game folder the first time); `game` is
// the folder it checks. Each attack is refused with its sentence and leaves the game folder as it was, and the
// realm's genuine lists are taken before and after.
inline void play_attacks(SignedRealm& realm, const std::filesystem::path& game,
                         const std::function<CommandResult(bool first)>& check) {
    constexpr std::string_view playable = "The game can still be played with the files it has.";
    realm.publish("patch one", realm.realm_key);
    const std::string first_list = realm.list();
    auto run = check(true);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Updated 1 file"), std::string::npos) << run.output;

    realm.publish("patch two", realm.realm_key);
    const std::string genuine = realm.list();
    run = check(false);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(read_file(game / "Patch_D2.mpq"), "patch two");
    const auto before = SignedRealm::contents(game);

    const struct {
        const char* attack;
        std::function<void()> serve;
        std::string sentence;
    } attacks[] = {
        {"the old genuine list, replayed", [&] { realm.serve_list(first_list); },
         "The realm's file list is older than one this launcher has already used (number 1 after 2), so it was not "
         "used."},
        {"a list signed by another key", [&] { realm.publish("patch of another key", realm.other_key); },
         "The realm's file list is signed with a key this launcher does not trust ("},
        {"the genuine list changed after it was signed",
         [&] {
             std::string changed = genuine;
             const std::string hash = sha256_bytes(std::string_view("patch two"));
             changed.replace(changed.find(hash), hash.size(), sha256_bytes(std::string_view("evil patch")));
             realm.folder.write("site/files/" + sha256_bytes(std::string_view("evil patch")), "evil patch");
             std::filesystem::copy_file(realm.signature_of(genuine), realm.signature_of(changed));
             realm.serve_list(changed);
         },
         "The realm's file list does not match its signature, so it was changed after it was signed and was not "
         "used."},
        {"an unsigned list", [&] { realm.publish("unsigned patch", std::nullopt); },
         "The realm's file list is not signed, and this launcher takes only a signed one, so it was not used."},
        {"an expired list",
         [&] {
             realm.publish("patch that expires", realm.realm_key, 1);
             std::this_thread::sleep_for(std::chrono::milliseconds(2100));
         },
         "The realm's file list expired on "},
        {"a list signed for another site",
         [&] { realm.publish("patch for elsewhere", realm.realm_key, 86400, "http://elsewhere.example"); },
         "The realm's file list was signed for another site (http://elsewhere.example), so it was not used."},
    };
    for (const auto& attack : attacks) {
        attack.serve();
        run = check(false);
        EXPECT_EQ(run.exit_code, 5) << "a list not trusted: " << attack.attack << "\n" << run.output;
        EXPECT_NE(run.output.find(attack.sentence), std::string::npos) << attack.attack << "\n" << run.output;
        EXPECT_NE(run.output.find(playable), std::string::npos) << attack.attack << "\n" << run.output;
        EXPECT_EQ(SignedRealm::contents(game), before) << attack.attack;
        realm.serve_list(genuine);
    }

    run = check(false);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Up to date."), std::string::npos) << run.output;
    realm.publish("patch three", realm.realm_key);
    run = check(false);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(read_file(game / "Patch_D2.mpq"), "patch three");
}

}  // namespace larkspire::testing
