#include "core/manifest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace larkspire {
namespace {

using nlohmann::json;

const std::string hash_a(64, 'a');
const std::string hash_b(64, 'b');
constexpr const char* hint = "Try again later; if it keeps happening, tell the realm's admins.";

json valid_document() {
    return json{{"format", 2},
                {"realm", "Winter"},
                {"address", " play.winter.example "},
                {"site", "https://winter.example"},
                {"revision", "r42"},
                {"launcher", {{"sha256", hash_a}, {"size", 1234}}},
                {"start", {{"exe", " Game.exe "}, {"args", "-w -skiptobnet"}}},
                {"files", json::array({{{"path", "Game.exe"}, {"sha256", hash_a}, {"size", 10}, {"group", "install"}},
                                       {{"path", "d2gl.ini"}, {"sha256", hash_b}, {"size", 0}, {"group", "plugin"},
                                        {"owned", true}}})}};
}

std::string with(const std::function<void(json&)>& change) {
    json document = valid_document();
    change(document);
    return document.dump();
}

TEST(ParseManifest, ReadsAValidDocument) {
    const auto manifest = parse_manifest(valid_document().dump());
    ASSERT_TRUE(manifest) << manifest.error();
    EXPECT_EQ(manifest->realm, "Winter");
    EXPECT_EQ(manifest->address, "play.winter.example");
    EXPECT_EQ(manifest->start.exe, "Game.exe");
    EXPECT_EQ(manifest->start.args, "-w -skiptobnet");
    ASSERT_TRUE(manifest->launcher);
    EXPECT_EQ(manifest->launcher->size, 1234u);
    ASSERT_EQ(manifest->files.size(), 2u);
    EXPECT_EQ(manifest->files[0].key, "game.exe");
    EXPECT_EQ(manifest->files[0].group, FileGroup::Install);
    EXPECT_EQ(manifest->files[1].size, 0u);
    EXPECT_TRUE(manifest->files[1].owned);
    EXPECT_FALSE(manifest->news);
    EXPECT_TRUE(manifest->realms.empty());

    // An entry with a field this launcher does not know is read the long way, to the same records.
    json document = valid_document();
    document["files"][1]["note"] = {{"x", 1}};
    const auto longer = parse_manifest(document.dump());
    ASSERT_TRUE(longer) << longer.error();
    ASSERT_EQ(longer->files.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(longer->files[i].path, manifest->files[i].path);
        EXPECT_EQ(longer->files[i].sha256, manifest->files[i].sha256);
        EXPECT_EQ(longer->files[i].size, manifest->files[i].size);
        EXPECT_EQ(longer->files[i].owned, manifest->files[i].owned);
    }
}

struct Refusal {
    const char* what;
    std::string document;
    std::string message;
};

TEST(ParseManifest, RefusesWithTheFirstFailureInOrder) {
    const auto file = [](json entry) {
        return with([&](json& d) { d["files"].push_back(entry); });
    };
    const auto entry = [](const char* path, json size, const std::string& hash = hash_a, const char* group = "realm") {
        return json{{"path", path}, {"sha256", hash}, {"size", size}, {"group", group}};
    };
    const std::string unreadable = "The realm's file list could not be read (";
    const Refusal cases[] = {
        {"format 3", with([](json& d) { d["format"] = 3; }),
         "The realm's file list is in format 3, and this launcher reads format 2. Download the launcher again from "
         "the realm's site."},
        {"format 2.0", with([](json& d) { d["format"] = 2.0; }),
         std::string("The realm's file list does not say which format it is in. ") + hint},
        {"format \"2\"", with([](json& d) { d["format"] = "2"; }),
         std::string("The realm's file list does not say which format it is in. ") + hint},
        {"format missing, address missing too", with([](json& d) { d.erase("format"); d.erase("address"); }),
         std::string("The realm's file list does not say which format it is in. ") + hint},
        {"address of spaces", with([](json& d) { d["address"] = "   "; }),
         std::string("The realm's file list does not give the realm's address. ") + hint},
        {"address of 121 bytes", with([](json& d) { d["address"] = " " + std::string(121, 'a') + " "; }),
         std::string("The realm's file list does not give the realm's address. ") + hint},
        {"exe with a backslash", with([](json& d) { d["start"]["exe"] = "bin\\Game.exe"; }),
         std::string("The realm names a game program (bin\\Game.exe) that the launcher will not start. ") + hint},
        {"exe in a .. folder", with([](json& d) { d["start"]["exe"] = "../Game.exe"; }),
         std::string("The realm names a game program (../Game.exe) that the launcher will not start. ") + hint},
        {"exe with a colon", with([](json& d) { d["start"]["exe"] = "C:Game.exe"; }),
         std::string("The realm names a game program (C:Game.exe) that the launcher will not start. ") + hint},
        {"exe ending in a dot", with([](json& d) { d["start"]["exe"] = "Game.exe."; }),
         std::string("The realm names a game program (Game.exe.) that the launcher will not start. ") + hint},
        {"exe of another kind", with([](json& d) { d["start"]["exe"] = "Game.bat"; }),
         std::string("The realm names a game program (Game.bat) that the launcher will not start. ") + hint},
        {"no exe", with([](json& d) { d.erase("start"); }),
         std::string("The realm names a game program () that the launcher will not start. ") + hint},
        {"args with %", with([](json& d) { d["start"]["args"] = "-w %PATH%"; }),
         std::string("The realm's start command has characters the launcher will not pass to the game. ") + hint},
        {"args with &", with([](json& d) { d["start"]["args"] = "-w & calc"; }),
         std::string("The realm's start command has characters the launcher will not pass to the game. ") + hint},
        {"args of 201 bytes", with([](json& d) { d["start"]["args"] = std::string(201, 'a'); }),
         std::string("The realm's start command has characters the launcher will not pass to the game. ") + hint},
        {"launcher hash in capitals", with([](json& d) { d["launcher"]["sha256"] = std::string(64, 'A'); }),
         std::string("The realm's file list gives the launcher a hash that is not one. ") + hint},
        {"launcher size as text", with([](json& d) { d["launcher"]["size"] = "1234"; }),
         std::string("The realm's file list gives the launcher a size that is not a whole number. ") + hint},
        {"file outside the folder", file(entry("../x.dll", 1)),
         std::string("The realm's file list names a file in a place the launcher will not write (../x.dll). ") + hint},
        {"a Windows device's name", file(entry("plugin/LPT1.dll", 1)),
         std::string("The realm's file list names a file in a place the launcher will not write (plugin/LPT1.dll). ") +
             hint},
        {"file path of 201 bytes", file(entry((std::string(197, 'a') + "/b.c").c_str(), 1)),
         std::string("The realm's file list names a file in a place the launcher will not write (") +
             std::string(197, 'a') + "/b.c). " + hint},
        {"file hash too short", file(entry("x.dll", 1, "abc")),
         std::string("The realm's file list gives x.dll a hash that is not one. ") + hint},
        {"negative size", file(entry("x.dll", -1)),
         std::string("The realm's file list gives x.dll a size that is not a whole number of zero or more. ") + hint},
        {"fractional size", file(entry("x.dll", 1.5)),
         std::string("The realm's file list gives x.dll a size that is not a whole number of zero or more. ") + hint},
        {"size as text", file(entry("x.dll", "1")),
         std::string("The realm's file list gives x.dll a size that is not a whole number of zero or more. ") + hint},
        {"unknown group", file(entry("x.dll", 1, hash_a, "Realm")),
         "The realm's file list puts x.dll in a group this launcher does not know (Realm). Download the launcher "
         "again from the realm's site."},
        {"no group", file(json{{"path", "x.dll"}, {"sha256", hash_a}, {"size", 1}}),
         "The realm's file list puts x.dll in a group this launcher does not know (). Download the launcher again "
         "from the realm's site."},
        {"same path in other case", file(entry("GAME.EXE", 1)),
         std::string("The realm's file list names GAME.EXE twice. ") + hint},
        {"not JSON", "{\"format\": 2,", unreadable},
        {"not an object", "[]", unreadable + "the document: expected an object). " + hint},
        {"key twice", R"({"format": 2, "realm": "a", "realm": "b"})",
         unreadable + "duplicate field `realm`). " + hint},
        {"key twice deep inside", with([](json& d) { d["home"] = json::object(); }).insert(1, R"("home":{"a":1,"a":2},)"),
         unreadable + "duplicate field `a`). " + hint},
        {"realm of the wrong type, before the format", with([](json& d) { d["realm"] = 5; d["format"] = 3; }),
         unreadable + "realm: expected a string). " + hint},
        {"owned as text", file(json{{"path", "x.dll"}, {"sha256", hash_a}, {"size", 1}, {"group", "realm"},
                                   {"owned", "yes"}}),
         unreadable + "files[2].owned: expected true or false). " + hint},
        {"path given twice in one entry", with([](json& d) { d["files"] = json::array(); }).replace(
             with([](json& d) { d["files"] = json::array(); }).find("[]"), 2,
             R"([{"path":"a.dll","path":"b.dll","sha256":")" + hash_a + R"(","size":1,"group":"realm"}])"),
         unreadable + "duplicate field `path`). " + hint},
        {"an entry that is not an object", file(json("x.dll")), unreadable + "files[2]: expected an object). " + hint},
        {"a path that is a number", file(json{{"path", 7}, {"sha256", hash_a}, {"size", 1}, {"group", "realm"}}),
         unreadable + "files[2].path: expected a string). " + hint},
        {"files as an object", with([](json& d) { d["files"] = json::object(); }),
         unreadable + "files: expected an array). " + hint},
        {"files twice", with([](json& d) { d.erase("files"); }).insert(1, R"("files":[],"files":[],)"),
         unreadable + "duplicate field `files`). " + hint},
    };
    for (const auto& c : cases) {
        const auto result = parse_manifest(c.document);
        ASSERT_FALSE(result) << c.what;
        if (c.message.ends_with("(")) EXPECT_TRUE(result.error().starts_with(c.message)) << c.what << ": " << result.error();
        else EXPECT_EQ(result.error(), c.message) << c.what;
    }
}

TEST(ParseManifest, AcceptsTheEdgesOfEachRule) {
    const std::pair<const char*, std::string> cases[] = {
        {"exe in capitals", with([](json& d) { d["start"]["exe"] = "GAME.EXE"; })},
        {"exe with a trailing space", with([](json& d) { d["start"]["exe"] = "Game.exe "; })},
        {"args of letters, digits, spaces and dashes", with([](json& d) { d["start"]["args"] = "-w -ns 3 --x"; })},
        {"address of 120 bytes", with([](json& d) { d["address"] = std::string(120, 'a'); })},
        {"file path of 200 bytes",
         with([](json& d) {
             d["files"].push_back({{"path", std::string(196, 'a') + "/b.c"}, {"sha256", hash_a}, {"size", 0},
                                   {"group", "mod"}});
         })},
        {"no launcher", with([](json& d) { d.erase("launcher"); })},
        {"unknown keys", with([](json& d) { d["extra"] = {{"x", 1}}; d["files"][0]["extra"] = true; })},
        {"a files key inside another object", with([](json& d) { d["home"] = {{"files", {1, "x"}}}; })},
        {"no files", with([](json& d) { d.erase("files"); })},
        {"news of the wrong type", with([](json& d) { d["news"] = 5; d["realms"] = "x"; d["home"] = 1; })},
    };
    for (const auto& [what, document] : cases) {
        const auto result = parse_manifest(document);
        EXPECT_TRUE(result) << what << ": " << (result ? "" : result.error());
    }
}

TEST(ParseManifest, KeepsGoodAnnouncementsAndSkipsTheRest) {
    const auto manifest = parse_manifest(with([](json& d) {
        d["announcements"] = json::array({{{"text", "  Ladder reset Friday  "}, {"id", 7}, {"level", "warn"}},
                                          {{"text", "   "}},
                                          {{"text", "Shown"}, {"id", "n-1"}, {"level", "WARN"}},
                                          "not an object",
                                          {{"text", 5}}});
    }));
    ASSERT_TRUE(manifest) << manifest.error();
    ASSERT_EQ(manifest->announcements.size(), 2u);
    EXPECT_EQ(manifest->announcements[0].text, "Ladder reset Friday");
    EXPECT_EQ(manifest->announcements[0].id, "7");
    EXPECT_TRUE(manifest->announcements[0].warn);
    EXPECT_EQ(manifest->announcements[1].id, "n-1");
    EXPECT_FALSE(manifest->announcements[1].warn);

    EXPECT_TRUE(parse_manifest(with([](json& d) { d["announcements"] = "not a list"; })));
}

TEST(ParseManifest, MergesTakenBackFilesByPathAndDropsInvalidOnes) {
    const auto manifest = parse_manifest(with([](json& d) {
        d["removed"] = json::array({{{"path", "Data/Old.mpq"}, {"sha256", {hash_a, "nope"}}},
                                    {{"path", "only/bad.dll"}, {"sha256", {"nope", std::string(64, 'A')}}},
                                    {{"path", "../escape.dll"}, {"sha256", {hash_a}}},
                                    {{"path", "Aux.txt"}, {"sha256", {hash_a}}},
                                    {{"path", "data/old.MPQ"}, {"sha256", {hash_b, hash_a}}}});
    }));
    ASSERT_TRUE(manifest) << manifest.error();
    ASSERT_EQ(manifest->removed.size(), 1u);
    EXPECT_EQ(manifest->removed[0].path, "Data/Old.mpq");
    EXPECT_EQ(manifest->removed[0].hashes, (std::vector<std::string>{hash_a, hash_b}));
}

// A list made from a folder a launcher managed names the launcher's own records: skipped, in any letter case.
TEST(ParseManifest, SkipsTheLaunchersOwnRecords) {
    const auto manifest = parse_manifest(with([](json& d) {
        for (const char* path : {"RealmFiles.txt", "REALM-BACKUP/Game.exe", "realm-backup/Data/x.mpq",
                                 "Settings/Backup/d2gl.ini", "settings\\backup\\bh.cfg", "settings/d2gl.ini"})
            d["files"].push_back({{"path", path}, {"sha256", hash_a}, {"size", 1}, {"group", "realm"}});
        d["files"].push_back({{"path", "Data/RealmFiles.txt"}, {"sha256", hash_a}, {"size", 1}, {"group", "realm"}});
        d["removed"] = json::array({{{"path", "realm-backup/Game.exe"}, {"sha256", {hash_a}}},
                                    {{"path", "Settings/d2gl.ini"}, {"sha256", {hash_a}}},
                                    {{"path", "realmfiles.TXT"}, {"sha256", {hash_a}}}});
    }));
    ASSERT_TRUE(manifest) << manifest.error();
    std::vector<std::string> paths;
    for (const auto& file : manifest->files) paths.push_back(file.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"Game.exe", "d2gl.ini", "Data/RealmFiles.txt"}));
    EXPECT_TRUE(manifest->removed.empty());
}

TEST(ParseManifest, KeepsHomeRealmsAndNewsForTheirReaders) {
    const auto manifest = parse_manifest(with([](json& d) {
        d["news"] = "Season 3";
        d["home"] = {{"title", "  Winterhold  "}};
        d["realms"] = json::array({{{"kind", "live"}, {"site", "https://winter.example"}}});
    }));
    ASSERT_TRUE(manifest) << manifest.error();
    EXPECT_EQ(manifest->news, "Season 3");
    EXPECT_EQ(manifest->home.title, "Winterhold");
    EXPECT_EQ(manifest->realms.size(), 1u);
}

// A file's chunk list is kept only when it describes the file within the bounds a realm's tool cuts to (64 KiB to
// 1 MiB, the last chunk shorter); anything else leaves the file to come whole, and the list never stops the
// manifest from reading.
TEST(ParseManifest, KeepsAChunkListOnlyWhenItFitsTheFile) {
    constexpr std::uint64_t k = 1024;
    const std::string hash_c(64, 'c');
    const json two = json::array({{{"size", 64 * k}, {"sha256", hash_b}}, {{"size", 6}, {"sha256", hash_c}}});
    const auto chunks_of = [&](const json& list, std::uint64_t size = (64u << 10) + 6) {
        const auto manifest = parse_manifest(with([&](json& d) {
            d["files"][0]["chunks"] = list;
            d["files"][0]["size"] = size;
        }));
        EXPECT_TRUE(manifest) << list.dump();
        return manifest ? manifest->files[0].chunks : ChunkList{0xff, 0, {}};
    };
    const ChunkList kept = chunks_of(two);
    ASSERT_EQ(kept.chunks.size(), 2u);
    EXPECT_EQ(kept.chunks[0].size, 64 * k);
    EXPECT_EQ(kept.chunks[1].hash, *sha256_digest(hash_c));
    EXPECT_EQ(kept.hash_bytes, 32);
    // A key this launcher does not know is passed over, as anywhere in the list.
    json noted = two;
    noted[1]["note"] = "the last";
    EXPECT_EQ(chunks_of(noted), kept);
    const json wrong[] = {
        json::array({{{"size", 64 * k}, {"sha256", hash_b}}}),                                    // short of the size
        json::array({{{"size", 64 * k}, {"sha256", hash_b}}, {{"size", 7}, {"sha256", hash_b}}}),  // past it
        json::array({{{"size", 0}, {"sha256", hash_b}}, {{"size", 64 * k + 6}, {"sha256", hash_b}}}),
        json::array({{{"size", 6}, {"sha256", hash_b}}, {{"size", 64 * k}, {"sha256", hash_b}}}),  // tiny, not last
        json::array({{{"size", 64 * k + 6}, {"sha256", "not a hash"}}}),
        json::array({{{"size", 64 * k + 6}, {"sha256", std::string(64, 'C')}}}),  // as the files' own: lower case
        json::array({{{"size", -10}, {"sha256", hash_b}}}),
        json::array({{{"size", 10.0}, {"sha256", hash_b}}}),
        json::array({{{"size", 10}}}),
        json::array({json::array({10, hash_b})}),
        json("chunks"),
    };
    for (const json& list : wrong) EXPECT_TRUE(chunks_of(list).chunks.empty()) << list.dump();
    // One huge chunk is not a list a realm's tool makes.
    EXPECT_TRUE(chunks_of(json::array({{{"size", 300u << 20}, {"sha256", hash_b}}}), 300u << 20).chunks.empty());
    EXPECT_TRUE(parse_manifest(valid_document().dump())->files[0].chunks.chunks.empty());
}

// A chunk index is named by its hash and size; an entry that names one otherwise is read without it.
TEST(ParseManifest, ReadsAChunkIndexByItsHashAndSize) {
    const auto index_of = [&](const json& index) {
        const auto manifest = parse_manifest(with([&](json& d) { d["files"][0]["chunk_index"] = index; }));
        EXPECT_TRUE(manifest) << index.dump();
        return manifest ? manifest->files[0].chunk_index : std::nullopt;
    };
    EXPECT_EQ(index_of({{"sha256", hash_b}, {"size", 1234}}), (ChunkIndexRef{hash_b, 1234}));
    const json wrong[] = {
        {{"sha256", hash_b}},
        {{"size", 1234}},
        {{"sha256", "not a hash"}, {"size", 1234}},
        {{"sha256", hash_b}, {"size", -1}},
        {{"sha256", hash_b}, {"size", 1.5}},
        {{"sha256", hash_b}, {"size", MAX_INDEX_BYTES + 1}},
        json::array({hash_b, 1234}),
        json("index"),
        nullptr,
    };
    for (const json& index : wrong) EXPECT_FALSE(index_of(index)) << index.dump();
}

}  // namespace
}  // namespace larkspire
