// Updates of a large file by its chunks against sites and folders as they are in the wild: a site that gets Range
// wrong, an older copy that is not what the launcher left, lists that do not fit, and what the player is told it
// costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <fmt/format.h>

#include "app/files/launcher_files.h"
#include "app/jobs/check.h"
#include "app/play/site_poll.h"
#include "core/chunks.h"
#include "core/delta.h"
#include "core/names.h"
#include "core/text.h"
#include "net/sha256.h"
#include "support/job_context.h"
#include "support/killing_file_system.h"
#include "support/realm_site.h"
#include "support/test_system.h"

namespace larkspire {
namespace {

using testing::read_file;

constexpr std::uint64_t MiB = 1u << 20, KiB = 1u << 10;

class ChunkUpdateTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(site.start());
        context.emplace(testing::job_context(site, launcher.path(), status));
        context->system.files = &testing::disk();
        status->update([&](StatusData& data) {
            data.state.game_dir = game.path().string();
            data.state.installed = true;
        });
        context->repaint = [this] { seen.push_back(status->snapshot().progress); };
    }

    void publish(const std::string& content, bool inline_chunks = false) {
        manifest = *parse_manifest(site.publish({.files = {{"d2data.mpq", content}}, .inline_chunks = inline_chunks}));
    }
    std::expected<std::string, std::string> check(bool plan_only = false) {
        CheckSeams seams;
        seams.plan_only = plan_only;
        auto checked = check_and_update(*context, manifest, game.path(), seams);
        if (!checked) return std::unexpected(checked.error().text);
        return std::move(*checked);
    }
    // Installs the first build; gives the bytes of file bodies the site sends from now on.
    void start_with(const std::string& v1) {
        publish(v1);
        ASSERT_TRUE(check());
        sent_before = site.server().file_bytes_sent();
    }
    std::uint64_t sent() { return site.server().file_bytes_sent() - sent_before; }
    std::string range_of_last_request() { return site.server().file_requests().back().range; }
    std::size_t kept_lists() const {
        std::size_t n = 0;
        if (std::filesystem::exists(chunk_lists_folder(launcher.path())))
            for (const auto& entry : std::filesystem::directory_iterator(chunk_lists_folder(launcher.path()))) n += entry.is_regular_file();
        return n;
    }

    testing::RealmSite site;
    testing::TempFolder game, launcher;
    std::shared_ptr<SharedStatus> status = std::make_shared<SharedStatus>();
    std::optional<JobContext> context;
    Manifest manifest;
    std::uint64_t sent_before = 0;
    std::vector<Progress> seen;
};

// The realm's next build of a 24 MiB archive: 2 MiB changed in place, and a few scattered pieces.
std::string next_build(std::string bytes, std::uint32_t seed = 9) {
    bytes.replace(8 * MiB, 2 * MiB, testing::pattern_bytes(2 * MiB, seed));
    for (std::uint32_t i = 0; i < 3; ++i) bytes.replace((14 + 3 * i) * MiB, 64, testing::pattern_bytes(64, seed + i + 1));
    return bytes;
}
constexpr std::uint64_t CHANGED = 2 * MiB + 3 * 64;
// Around each change, a chunk of the index's shape at most either side, and the index itself.
constexpr std::uint64_t AROUND = 8 * 64 * KiB + 24 * MiB / (4 * KiB) * 11;

// Any answer to a Range that is not exactly the range asked ends the chunk path for that file in the same check: the
// file comes whole from its start, and the check after is up to date, never the same failure again. A .part a
// stopped update by chunks left changes nothing of that.
TEST_F(ChunkUpdateTest, ABrokenRangeAnswerBringsTheFileWholeInTheSameCheck) {
    const std::string v1 = testing::pattern_bytes(24 * MiB, 1);
    start_with(v1);
    struct Case {
        const char* name;
        realm::ServerFaults faults;
        bool whole;  // the file then comes whole; else by single ranges
    };
    const Case cases[] = {
        {"416 to every range", {.range_status = 416}, true},
        {"500 to every range", {.range_status = 500}, true},
        {"503 to every range", {.range_status = 503}, true},
        {"200 with the whole file", {.ignore_range = true}, true},
        {"another range than asked", {.shift_range = true}, true},
        {"a range's body ten bytes short", {.range_length_change = -10}, true},
        {"ten bytes more than the range", {.range_length_change = 10}, true},
        {"several ranges answered with the first alone", {.first_range_only = true}, false},
        {"several ranges answered with the whole file", {.whole_for_several = true}, false},
    };
    std::string now = v1;
    std::uint32_t seed = 20;
    for (const Case& c : cases) {
        for (const bool after_a_stop : {false, true}) {
            const std::string next = next_build(now, seed++);
            publish(next);
            const std::string name = std::string(c.name) + (after_a_stop ? ", after a stopped update" : "");
            if (after_a_stop) {
                site.server().set_faults({.drop_after = 15 * MiB});
                ASSERT_FALSE(check()) << name;
                ASSERT_TRUE(std::filesystem::exists(game / "d2data.mpq.part")) << name;
            }
            site.server().set_faults(c.faults);
            const std::uint64_t before = site.server().file_bytes_sent();
            const auto checked = check();
            EXPECT_TRUE(checked && checked->starts_with("Updated 1 file (24 MB")) << name << ": "
                                                                                 << (checked ? *checked : checked.error());
            EXPECT_TRUE(read_file(game / "d2data.mpq") == next) << name;
            if (c.whole) {
                EXPECT_EQ(range_of_last_request(), "") << name << ": from the start, with no Range";
            } else {
                // A request with several ranges refused costs at most what the site sent before it was dropped.
                EXPECT_LT(site.server().file_bytes_sent() - before, 12 * MiB) << name;
            }
            site.server().set_faults({});
            EXPECT_EQ(check(), "Up to date. 1 file checked against the realm.") << name;
            now = next;
        }
    }
    EXPECT_EQ(kept_lists(), 1u);
}

// A site that fails every request for the file gives the site's own sentence, once a check, and the next check
// that finds it well brings the file.
TEST_F(ChunkUpdateTest, ASiteThatRefusesTheFileWholeTooGivesItsOwnSentence) {
    const std::string v1 = testing::pattern_bytes(24 * MiB, 2);
    start_with(v1);
    const std::string v2 = next_build(v1);
    publish(v2);
    site.server().set_faults({.range_status = 416, .whole_for_several = false});
    // The index comes; the ranges are refused; the whole file is then refused too.
    realm::ServerFaults down{.status = 500};
    site.server().set_faults(down);
    const auto refused = check();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("d2data.mpq: The site answered 500 for a file it listed.")) << refused.error();
    site.server().set_faults({});
    const auto checked = check();
    EXPECT_TRUE(checked && checked->starts_with("Updated 1 file (24 MB; ")) << (checked ? *checked : checked.error());
    EXPECT_TRUE(read_file(game / "d2data.mpq") == v2);
}

// A copy that is not what the launcher left costs only the chunks that differ from the new build: every chunk taken
// from it is checked, the list kept for it is only a hint, and the realm's list is kept once the file is in place.
TEST_F(ChunkUpdateTest, AnOlderCopyThatDiffersCostsOnlyTheChunksThatDiffer) {
    struct Case {
        const char* name;
        std::function<void(ChunkUpdateTest&, const std::string& v1)> damage;
        std::uint64_t more;  // beyond the realm's changes: what the damage costs
    };
    const auto edit = [](std::uint64_t at, std::string_view bytes) {
        return [=](ChunkUpdateTest& t, const std::string& v1) {
            std::string there = v1;
            there.replace(at, bytes.size(), bytes);
            t.game.write("d2data.mpq", there);
        };
    };
    const auto kept_list = [](std::function<std::string(const std::string& v1)> text) {
        return [=](ChunkUpdateTest& t, const std::string& v1) {
            t.launcher.write("chunks/" + sha256_bytes(v1), text(v1));
        };
    };
    const Case cases[] = {
        {"15 bytes changed by the player", edit(3 * MiB + 5, "changed by me!!"), 64 * KiB},
        {"one flipped bit", [](ChunkUpdateTest& t, const std::string& v1) {
             std::string there = v1;
             there[20 * MiB + 77] = static_cast<char>(there[20 * MiB + 77] ^ 0x10);
             t.game.write("d2data.mpq", there);
         }, 64 * KiB},
        {"cut short by a megabyte", [](ChunkUpdateTest& t, const std::string& v1) {
             t.game.write("d2data.mpq", v1.substr(0, v1.size() - MiB));
         }, MiB + 64 * KiB},
        {"a kept list that is not one", kept_list([](const std::string&) { return std::string("LKCK\1\1\10\0 garbage", 18); }), 0},
        {"a kept list with a damaged byte", kept_list([](const std::string& v1) {
             std::string text = kept_chunk_list_text(sha256_bytes(v1), testing::chunk_index_of(v1));
             text[text.size() / 2] = static_cast<char>(text[text.size() / 2] ^ 1);
             return text;
         }), 0},
        {"a kept list that names another file", kept_list([](const std::string& v1) {
             const std::string other = testing::pattern_bytes(v1.size(), 77);
             return kept_chunk_list_text(sha256_bytes(other), testing::chunk_index_of(other));
         }), 0},
        // Whole and for this copy, but not its chunks: each chunk taken is checked, so it is found out.
        {"a kept list whose chunks are out of order", kept_list([](const std::string& v1) {
             std::string index = testing::chunk_index_of(v1);
             std::swap_ranges(index.begin() + 8, index.begin() + 8 + 8, index.begin() + 8 + 8);
             return kept_chunk_list_text(sha256_bytes(v1), index);
         }), 0},
        {"an edited copy beside its own kept list", edit(12 * MiB, "edited"), 64 * KiB},
    };
    std::uint32_t seed = 40;
    for (const Case& c : cases) {
        const std::string v1 = testing::pattern_bytes(24 * MiB, seed++);
        start_with(v1);
        c.damage(*this, v1);
        const std::string v2 = next_build(v1, seed++);
        publish(v2);
        const auto checked = check();
        EXPECT_TRUE(checked && checked->starts_with("Updated 1 file (24 MB; ")) << c.name << ": "
                                                                              << (checked ? *checked : checked.error());
        EXPECT_TRUE(read_file(game / "d2data.mpq") == v2) << c.name;
        EXPECT_LE(sent(), CHANGED + AROUND + c.more) << c.name;
        // The realm's list for the copy now there is kept, and only it.
        EXPECT_TRUE(std::filesystem::exists(chunk_list_path(launcher.path(), sha256_bytes(v2)))) << c.name;
        EXPECT_EQ(kept_lists(), 1u) << c.name;
        // And it serves the next update.
        const std::string v3 = next_build(v2, seed++);
        publish(v3);
        sent_before = site.server().file_bytes_sent();
        ASSERT_TRUE(check()) << c.name;
        EXPECT_LE(sent(), CHANGED + AROUND) << c.name << ", the update after";
    }
}

// A list whose chunks fall outside what a realm's tool cuts is not used, wherever it is read: the file comes whole.
TEST_F(ChunkUpdateTest, AListOutOfBoundsIsRefusedAndTheFileComesWhole) {
    const std::string v1 = testing::pattern_bytes(20 * MiB, 5);
    start_with(v1);
    const std::string v2 = next_build(v1 + std::string(4 * MiB, 'z'));
    const std::string hash = site.add_file(v2);
    const auto inline_list = [&](std::uint64_t chunk) {
        nlohmann::json chunks = nlohmann::json::array();
        for (std::uint64_t at = 0; at < v2.size(); at += chunk) {
            const std::uint64_t size = std::min<std::uint64_t>(chunk, v2.size() - at);
            chunks.push_back({{"size", size}, {"sha256", sha256_bytes(std::string_view(v2).substr(at, size))}});
        }
        return chunks;
    };
    const auto index_list = [&](std::uint32_t chunk) {
        ChunkList list{FINE_CHUNKS.id, 32, {}};
        for (std::uint64_t at = 0; at < v2.size(); at += chunk) {
            const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk, v2.size() - at));
            list.chunks.push_back({size, sha256_digest_of(std::string_view(v2).substr(at, size))});
        }
        return chunk_index_bytes(list);
    };
    struct Case {
        const char* name;
        nlohmann::json entry_extra;
    };
    const auto index_entry = [&](const std::string& index) {
        return nlohmann::json{{"chunk_index", {{"sha256", site.add_file(index)}, {"size", index.size()}}}};
    };
    const Case cases[] = {
        {"one huge chunk in the manifest", {{"chunks", inline_list(v2.size())}}},
        {"tiny chunks in the manifest", {{"chunks", inline_list(1000)}}},
        {"chunks of 2 MiB in the manifest", {{"chunks", inline_list(2 * MiB)}}},
        {"an index of tiny chunks", index_entry(index_list(1000))},
        {"an index of chunks too large for its shape", index_entry(index_list(128 * KiB))},
        {"an index that is not one", index_entry("not an index")},
        {"an index whose hash is not its bytes", {{"chunk_index", {{"sha256", hash}, {"size", 40}}}}},
    };
    for (const Case& c : cases) {
        nlohmann::json entry{{"path", "d2data.mpq"}, {"sha256", hash}, {"size", v2.size()}, {"group", "realm"}};
        entry.update(c.entry_extra);
        const std::string text = nlohmann::json{{"format", 2}, {"address", "127.0.0.1"}, {"start", {{"exe", "Game.exe"}}},
                                                {"files", nlohmann::json::array({entry})}}.dump();
        site.set_manifest(text);
        manifest = *parse_manifest(text);
        game.write("d2data.mpq", v1);
        const std::uint64_t before = site.server().file_bytes_sent();
        const std::size_t requests_before = site.server().file_requests().size();
        const auto checked = check();
        // An index is asked for once a check, even one that is not used.
        if (manifest.files[0].chunk_index && manifest.files[0].chunk_index->sha256 != hash) {
            const auto requests = site.server().file_requests();
            EXPECT_EQ(std::count_if(requests.begin() + static_cast<std::ptrdiff_t>(requests_before), requests.end(),
                                    [&](const realm::FileRequest& r) { return r.sha256 == manifest.files[0].chunk_index->sha256; }),
                      1)
                << c.name;
        }
        EXPECT_TRUE(checked && checked->starts_with("Updated 1 file (24 MB) from the realm.")) << c.name << ": "
                                                                                              << (checked ? *checked : checked.error());
        EXPECT_TRUE(read_file(game / "d2data.mpq") == v2) << c.name;
        EXPECT_EQ(range_of_last_request(), "") << c.name;
        EXPECT_LE(site.server().file_bytes_sent() - before, v2.size() + 5 * MiB) << c.name;
    }
}

// What the player is told an update costs is what comes over the network: the plan, the threshold's figure, the
// caption while it comes and the closing line, against the bytes the site sent.
TEST_F(ChunkUpdateTest, ThePlanTheCaptionAndTheClosingLineSayWhatCameDown) {
    const std::string v1 = testing::pattern_bytes(24 * MiB, 6);
    start_with(v1);
    const std::string v2 = next_build(v1);
    const Manifest older = manifest;
    publish(v2);
    // The admin's report reads each build's index where the site keeps it.
    const auto report = delta_report(older, manifest, [&](const ManifestFile& file) {
        return parse_chunk_index(read_file(site.folder().path() / "files" / file.chunk_index->sha256), file.size);
    });
    const auto plan = check(true);
    ASSERT_TRUE(plan) << plan.error();
    // Over the player's threshold by what comes down, not by the file's size; under it, though the file is 24 MB.
    status->update([](StatusData& data) { data.state.ask_above = 1.0; });
    ASSERT_TRUE(check());
    const std::uint64_t waiting = status->snapshot().waiting_update;
    status->update([](StatusData& data) { data.state.ask_above = 3.0; });
    seen.clear();
    sent_before = site.server().file_bytes_sent();
    const auto checked = check();
    ASSERT_TRUE(checked) << checked.error();
    const std::uint64_t came = sent();
    EXPECT_GT(came, CHANGED);
    EXPECT_LT(came, CHANGED + AROUND);
    EXPECT_EQ(plan->substr(plan->rfind('\n') + 1),
              fmt::format("1 file would come down ({}). Nothing was changed.", format_size(came)))
        << *plan;
    EXPECT_NE(plan->find(fmt::format("Replace: d2data.mpq (24 MB; {} would come down)", format_size(came))),
              std::string::npos)
        << *plan;
    EXPECT_EQ(format_size(waiting), format_size(came));
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].comes_down, came) << "the report counts the bytes a player's launcher brings";
    EXPECT_EQ(*checked, fmt::format("Updated 1 file (24 MB; {} came down) from the realm.", format_size(came)));
    std::optional<Progress> last;
    for (const Progress& p : seen)
        if (p.bytes_total > 0) last = p;
    ASSERT_TRUE(last);
    EXPECT_EQ(format_size(last->bytes_total), format_size(came));
    EXPECT_EQ(format_size(last->bytes_done), format_size(came));
}

// A whole file that goes on from its .part counts only what comes now: the plan, the gauge and its total.
TEST_F(ChunkUpdateTest, AResumedFileCountsOnlyWhatComesNow) {
    const std::string big = testing::pattern_bytes(8 * MiB, 12);
    manifest = *parse_manifest(site.publish({.files = {{"Big.mpq", big}}}));
    site.server().set_faults({.drop_after = 5 * MiB});
    ASSERT_FALSE(check());
    ASSERT_EQ(std::filesystem::file_size(game / "Big.mpq.part"), 5 * MiB);
    site.server().set_faults({});
    const auto plan = check(true);
    ASSERT_TRUE(plan);
    EXPECT_NE(plan->find("1 file would come down (3 MB)."), std::string::npos) << *plan;
    seen.clear();
    sent_before = site.server().file_bytes_sent();
    ASSERT_TRUE(check());
    EXPECT_EQ(sent(), 3 * MiB);
    std::optional<Progress> last;
    for (const Progress& p : seen)
        if (p.bytes_total > 0) last = p;
    ASSERT_TRUE(last);
    EXPECT_EQ(last->bytes_total, 3 * MiB);
    EXPECT_EQ(last->bytes_done, 3 * MiB);
}

// A check and a quiet poll ask for the list with the ETag of the one last taken, and take the site's 304 as that
// list: an unchanged realm costs a few hundred bytes, not its whole list.
TEST_F(ChunkUpdateTest, AnUnchangedListIsAnsweredInAFewBytes) {
    publish(testing::pattern_bytes(24 * MiB, 9));
    ASSERT_TRUE(context->fetch_manifest());
    EXPECT_FALSE(status->snapshot().state.last_manifest_etag.empty());
    ASSERT_TRUE(context->fetch_manifest());
    EXPECT_EQ(site.server().unchanged_manifests(), 1u);
    ASSERT_TRUE(poll_site(*status, site.address(), {}, {}, {}));
    EXPECT_EQ(site.server().unchanged_manifests(), 2u);
    EXPECT_EQ(status->snapshot().polled->fingerprint, file_set_fingerprint(manifest.files));
    // Once it changes, the new list comes and its tag is kept.
    const std::string before = status->snapshot().state.last_manifest_etag;
    publish(testing::pattern_bytes(24 * MiB, 10));
    const auto changed = context->fetch_manifest();
    ASSERT_TRUE(changed);
    EXPECT_EQ((*changed)->files[0].sha256, manifest.files[0].sha256);
    EXPECT_NE(status->snapshot().state.last_manifest_etag, before);
    EXPECT_EQ(site.server().unchanged_manifests(), 2u);
}

#ifndef _WIN32
// Updates killed right after each placed its file leave one kept list for the file, never one per update.
TEST_F(ChunkUpdateTest, KilledUpdatesLeaveOneKeptListForTheFile) {
    std::string now = testing::pattern_bytes(24 * MiB, 8);
    start_with(now);
    for (std::uint32_t seed = 60; seed < 63; ++seed) {
        now = next_build(now, seed);
        publish(now);
        ASSERT_TRUE(testing::killed_at(0, testing::disk(), [&](platform::FileSystem& dying) {
            context->system.files = &dying;
            (void)check();
        }, "d2data.mpq.part"));
        context->system.files = &testing::disk();
        EXPECT_TRUE(read_file(game / "d2data.mpq") == now);
        EXPECT_LE(kept_lists(), 1u) << seed;
    }
    EXPECT_EQ(check(), "Up to date. 1 file checked against the realm.");
    EXPECT_EQ(kept_lists(), 1u);
    // An orphan (another launcher's build left it, say) goes with the next check.
    launcher.write("chunks/" + sha256_bytes("an orphan"), "whatever");
    EXPECT_TRUE(check());
    EXPECT_EQ(kept_lists(), 1u);
    EXPECT_TRUE(std::filesystem::exists(chunk_list_path(launcher.path(), sha256_bytes(now))));
}
#endif

}  // namespace
}  // namespace larkspire
