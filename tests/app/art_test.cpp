#include "app/jobs/art_job.h"

#include <gtest/gtest.h>

#include "core/art.h"
#include "net/sha256.h"
#include "support/job_context.h"
#include "support/realm_site.h"

namespace larkspire {
namespace {

using testing::read_file;
using testing::TempFolder;

const std::string png = std::string("\x89PNG\r\n\x1a\n") + "pixels";
const std::string font = "OTTO" + std::string(20, 'f');
constexpr std::uint64_t now = 1'800'000'000;

class ArtTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& entry : ART_ENTRIES) {
            const std::string relative = std::string(entry.site_path).substr(1);  // art/... or fonts/...
            site.folder().write(relative, entry.font ? font : png);
        }
        ASSERT_TRUE(site.start());
        context.emplace(testing::job_context(site, launcher.path(), status));
    }
    std::size_t art_requests() {
        std::size_t n = 0;
        for (const auto& path : site.server().paths_requested())
            if (path.starts_with("/art/") || path.starts_with("/fonts/")) ++n;
        return n;
    }
    std::uint64_t art_generation() { return status->snapshot().art_generation; }

    testing::RealmSite site;
    TempFolder launcher;
    std::shared_ptr<SharedStatus> status = std::make_shared<SharedStatus>();
    std::optional<JobContext> context;
    Manifest manifest;
};

TEST_F(ArtTest, FetchesEverythingOnceThenNothingWhileFresh) {
    site.folder().write("art/brand/logo.png", "");  // replaced below by a 404
    std::filesystem::remove(site.folder() / "art/brand/logo.png");
    refresh_art_at(*context, manifest, now);
    EXPECT_EQ(art_requests(), 11u);
    EXPECT_EQ(art_generation(), 10u);
    EXPECT_EQ(read_file(art_path(launcher.path(), "panel.png")), png);
    EXPECT_EQ(read_file(art_path(launcher.path(), "formal.ttf")), font);
    const std::string index = read_file(art_path(launcher.path(), "index.txt"));
    EXPECT_TRUE(index.starts_with("button ")) << index;
    EXPECT_NE(index.find("logo 1800000000 3600\r\n"), std::string::npos) << "a 404 is remembered without a hash";
    EXPECT_EQ(std::count(index.begin(), index.end(), '\n'), 11);

    refresh_art_at(*context, manifest, now + 60);
    EXPECT_EQ(art_requests(), 11u) << "fresh entries make no request";

    // Deleted by hand: fetched again inside its lifetime. A clock set back: everything is stale.
    std::filesystem::remove(art_path(launcher.path(), "button.png"));
    refresh_art_at(*context, manifest, now + 120);
    EXPECT_EQ(art_requests(), 12u);
    refresh_art_at(*context, manifest, now - 10);
    EXPECT_EQ(art_requests(), 23u);
    EXPECT_EQ(art_generation(), 11u) << "the same bytes again are not rewritten";
}

// A list that names an entry's hash: the entry comes by that hash, whatever its fixed path serves, and only what
// has that hash is kept.
TEST_F(ArtTest, AnEntryTheListNamesByHashComesByThatHashOnly) {
    const std::string listed = std::string("\x89PNG\r\n\x1a\n") + "the realm's panel";
    site.folder().write("art/classic/panel.png", std::string("\x89PNG\r\n\x1a\n") + "someone else's panel");
    manifest.art["panel"] = PictureRef{site.add_file(listed), listed.size()};
    const std::string other = std::string("\x89PNG\r\n\x1a\n") + "a logo";
    manifest.art["logo"] = PictureRef{sha256_bytes(other), other.size()};
    site.folder().write("files/" + sha256_bytes(other), std::string("\x89PNG\r\n\x1a\n") + "not that logo!");
    refresh_art_at(*context, manifest, now);
    EXPECT_EQ(read_file(art_path(launcher.path(), "panel.png")), listed);
    EXPECT_FALSE(std::filesystem::exists(art_path(launcher.path(), "logo.png"))) << "the wrong bytes are not kept";
    EXPECT_EQ(art_requests(), 9u) << "neither asked for at its fixed path";

    const std::size_t files_asked = site.server().file_requests().size();
    refresh_art_at(*context, manifest, now + 10'000'000);
    EXPECT_EQ(site.server().file_requests().size(), files_asked + 1) << "the panel is kept while it is listed";
}

TEST_F(ArtTest, RefusesHtmlAndForgetsWhatTheSiteNoLongerHas) {
    refresh_art_at(*context, manifest, now);
    const std::string index_before = read_file(art_path(launcher.path(), "index.txt"));
    site.folder().write("art/classic/panel.png", "<!doctype html><p>Not found</p>");
    std::filesystem::remove(site.folder() / "art/brand/logo.png");

    refresh_art_at(*context, manifest, now + 10'000);  // everything stale again
    EXPECT_EQ(read_file(art_path(launcher.path(), "panel.png")), png) << "HTML is not a PNG";
    EXPECT_FALSE(std::filesystem::exists(art_path(launcher.path(), "logo.png")));
    EXPECT_EQ(art_generation(), 11u + 1) << "the deleted logo counts";
    const ArtIndex index = parse_art_index(read_file(art_path(launcher.path(), "index.txt")));
    EXPECT_EQ(index.at("panel").fetched, now) << "the refused answer left its record as it was";
    EXPECT_EQ(index.at("logo"), (ArtRecord{now + 10'000, 3600, std::nullopt}));
}

TEST_F(ArtTest, StoresPicturesByHashOnceAndOnlyWhenTheyMatch) {
    const std::string picture = png + "hero";
    const std::string hash = site.add_file(picture);
    const std::string wrong = site.add_file(png + "other");
    std::filesystem::rename(site.folder() / "files" / wrong, site.folder() / "files" / std::string(64, 'e'));
    manifest.home.art = PictureRef{hash, picture.size()};
    manifest.home.cards = {{"a", "https://a", "", PictureRef{hash, picture.size()}},
                           {"b", "https://b", "", PictureRef{std::string(64, 'e'), picture.size() + 1}}};
    refresh_art_at(*context, manifest, now);
    EXPECT_EQ(read_file(picture_path(launcher.path(), hash)), picture);
    EXPECT_FALSE(std::filesystem::exists(picture_path(launcher.path(), std::string(64, 'e'))));
    EXPECT_EQ(status->snapshot().picture_generation, 1u);
    std::size_t downloads = 0;
    for (const auto& request : site.server().file_requests()) downloads += request.sha256 == hash;
    EXPECT_EQ(downloads, 1u) << "two references to one picture, one download";

    refresh_art_at(*context, manifest, now + 1);
    EXPECT_EQ(site.server().file_requests().size(), 3u) << "the mismatched one is asked again, the stored one not";
}

}  // namespace
}  // namespace larkspire
