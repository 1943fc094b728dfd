#include "core/realms.h"

#include <gtest/gtest.h>

namespace larkspire {
namespace {

using nlohmann::json;

TEST(ManifestRealms, TakesValidDistinctRealmsUpToFour) {
    const json realms = json::array({
        {{"kind", "live"}, {"site", "https://winter.example/"}, {"name", "  Winterhold  "}},
        {{"kind", "ptr"}, {"site", "https://ptr.winter.example"}},
        {{"kind", "beta"}, {"site", "https://beta.example"}},
        {{"kind", "live"}, {"site", "https://winter.example"}},
        {{"kind", "dev"}, {"site", "not a site"}},
        {{"kind", "dev"}, {"site", "https://a.example"}, {"name", std::string(45, 'n') + "   x" + std::string(5, 'y')}},
        {{"kind", "live"}, {"site", "https://b.example"}, {"name", ""}},
        {{"kind", "live"}, {"site", "https://c.example"}},
    });
    const auto list = read_manifest_realms(realms);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], (KnownRealm{RealmKind::Live, "Winterhold", "https://winter.example"}));
    EXPECT_EQ(list[1], (KnownRealm{RealmKind::Test, "Public test realm", "https://ptr.winter.example"}));
    EXPECT_EQ(list[2].name, std::string(39, 'n') + "\xE2\x80\xA6");
    EXPECT_EQ(list[3].name, "Live realm");

    const json spaces = json::array({{{"kind", "live"}, {"site", "https://d.example"},
                                      {"name", std::string(30, 'a') + "         " + "bbbbbbbbbbb"}}});
    EXPECT_EQ(read_manifest_realms(spaces)[0].name, std::string(30, 'a') + "\xE2\x80\xA6") << "no space before the ellipsis";
}

TEST(RealmsJson, RoundTripsAndReadsADuplicateMemberAsEmpty) {
    const RealmList list{{{RealmKind::Live, "Winterhold", "https://winter.example"},
                          {RealmKind::Test, "PTR", "https://ptr.example"}},
                         "https://ptr.example"};
    const std::string text = realms_json_text(list);
    EXPECT_EQ(text,
              "{\n  \"realms\": [\n    {\n      \"kind\": \"live\",\n      \"name\": \"Winterhold\",\n      \"site\": "
              "\"https://winter.example\"\n    },\n    {\n      \"kind\": \"dev\",\n      \"name\": \"PTR\",\n      "
              "\"site\": \"https://ptr.example\"\n    }\n  ],\n  \"active\": \"https://ptr.example\"\n}");
    EXPECT_EQ(parse_realms_json(text), list);
    EXPECT_EQ(parse_realms_json(R"({"realms": [], "realms": [], "active": ""})"), RealmList{});
    EXPECT_EQ(parse_realms_json(R"({"realms": [{"kind": "gold", "name": "x", "site": "https://x"}]})"), RealmList{});
    EXPECT_EQ(parse_realms_json("not json"), RealmList{});
}

TEST(MergeRealms, FollowsTheManifestKeepsInstalledRealmsAndTheHomeSite) {
    const std::string home = "https://winter.example";
    // No file yet: the home site alone, live and active.
    const auto first = merge_realms(home + "/", {}, std::nullopt, {});
    EXPECT_EQ(first, (RealmList{{{RealmKind::Live, "Live realm", home}}, home}));

    const RealmList in_use{{{RealmKind::Live, "Live realm", home},
                            {RealmKind::Test, "Old PTR", "https://old-ptr.example"},
                            {RealmKind::Test, "Kept PTR", "https://kept.example"}},
                           "https://old-ptr.example"};
    const std::vector<KnownRealm> offered = {{RealmKind::Test, "New PTR", "https://new-ptr.example"},
                                             {RealmKind::Live, "Winterhold", home}};
    const auto merged = merge_realms(home, in_use, offered, {"https://kept.example"});
    EXPECT_EQ(merged.realms, (std::vector<KnownRealm>{{RealmKind::Live, "Winterhold", home},
                                                      {RealmKind::Test, "New PTR", "https://new-ptr.example"},
                                                      {RealmKind::Test, "Kept PTR", "https://kept.example"}}));
    EXPECT_EQ(merged.active, home) << "the active realm was dropped, so the home site is active";

    // A manifest without the home site: it comes back at the front with its old kind's default name.
    const auto without_home = merge_realms(home, {{{RealmKind::Test, "x", home}}, home},
                                           std::vector<KnownRealm>{{RealmKind::Live, "Other", "https://o.example"}}, {});
    EXPECT_EQ(without_home.realms.back(), (KnownRealm{RealmKind::Test, "Public test realm", home}));
}

// Realms whose sites differ only in their path would share one launcher folder (its records, its game folder):
// the home site keeps its folder, and the others that would share one are left out.
TEST(MergeRealms, LeavesOutARealmThatWouldShareALauncherFolder) {
    const std::string home = "https://winter.example";
    const std::vector<KnownRealm> offered = {{RealmKind::Live, "Winterhold", home},
                                             {RealmKind::Test, "PTR", home + "/ptr"},
                                             {RealmKind::Test, "Other PTR", "https://winter.example:8443"},
                                             {RealmKind::Test, "Second PTR", "https://winter.example:8443/b"}};
    const auto merged = merge_realms(home, {{}, home + "/ptr"}, offered, {});
    EXPECT_EQ(merged.realms, (std::vector<KnownRealm>{{RealmKind::Live, "Winterhold", home},
                                                      {RealmKind::Test, "Other PTR", "https://winter.example:8443"}}));
    EXPECT_EQ(merged.active, home);

    // Seen from the test realm's own launcher (its home at /ptr), the live site is the one left out.
    const auto from_ptr = merge_realms(home + "/ptr", {}, offered, {});
    ASSERT_FALSE(from_ptr.realms.empty());
    EXPECT_EQ(from_ptr.realms[0].site, home + "/ptr");
    for (const auto& realm : from_ptr.realms) EXPECT_NE(realm.site, home);
}

}  // namespace
}  // namespace larkspire
