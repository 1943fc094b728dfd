#include "core/layers.h"

#include <gtest/gtest.h>

namespace larkspire {
namespace {

IniDocument doc(std::string_view text) { return ini::parse(text); }

TEST(LenientInt, ReadsWhatItCanAndWrapsIn32Bits) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"12abc", 12}, {"abc", 0},       {"0x1F", 31},  {"-7", -7},   {"", 0},       {"  +3 ", 3},
        {"0b101", 5},  {"0O17", 15},     {"0x", 0},     {"0", 0},     {"4294967297", 1}, {"2147483648", -2147483648},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parse_lenient_int(text), value) << text;
}

TEST(Unquote, DropsOneMatchingPairOfQuotes) {
    const std::pair<const char*, const char*> cases[] = {
        {" \"a b\" ", "a b"}, {"'x'", "x"}, {"\"\"", ""}, {"\"a'", "\"a'"}, {"\"", "\""}, {"plain", "plain"}};
    for (const auto& [text, plain] : cases) EXPECT_EQ(unquote(text), plain) << text;
}

TEST(Layered, IsToldByTheFirstSectionOrTheCfgMarker) {
    EXPECT_TRUE(is_layered_ini("\xEF\xBB\xBF; top\r\n[ SCHEMA ]\r\nVersion=1\r\n[Screen]\r\n"));
    EXPECT_FALSE(is_layered_ini("[Screen]\r\n[Schema]\r\n"));
    EXPECT_FALSE(is_layered_ini("no sections"));
    EXPECT_TRUE(is_layered_cfg("// hackmap\r\n  // [Schema]  \r\nKey: 1\r\n"));
    EXPECT_FALSE(is_layered_cfg("// [schema]\r\n"));
    EXPECT_EQ(player_file_path("plugin\\d2hackmap.cfg"), "settings/d2hackmap.cfg");
    EXPECT_EQ(player_file_path("d2gl.ini"), "settings/d2gl.ini");
}

TEST(SettingClassOf, FollowsTheSchemasRulesInOrder) {
    const auto schema = read_schema(doc("[Schema]\nVersion=2\nPlayer = Graphic, Screen.windowed\n"
                                        "Realm = Graphic.hd_texture_pack, Screen\nDev = graphic.debug, Screen.windowed\n"));
    EXPECT_EQ(schema.version, 2);
    EXPECT_EQ(setting_class(schema, "Graphic", "fxaa"), SettingClass::PlayerOwned);
    EXPECT_EQ(setting_class(schema, "GRAPHIC", "HD_Texture_Pack"), SettingClass::RealmOwned);
    EXPECT_EQ(setting_class(schema, "Lighting", "bloom"), SettingClass::RealmOwned) << "not mentioned";
    EXPECT_EQ(setting_class(schema, "Graphic", "debug"), SettingClass::DevOwned);
    EXPECT_EQ(setting_class(schema, "Screen", "windowed"), SettingClass::DevOwned) << "dev wins";
    EXPECT_EQ(setting_class(schema, "Screen", "size"), SettingClass::RealmOwned);
}

TEST(ReadSchema, ReadsChangesAndSkipsWhatItCannotUse) {
    const auto schema = read_schema(doc("[Schema]\nVersion=7\n[Changes]\n"
                                        "7 = rename Graphic.fxaa Graphic.smaa; reset Lighting.*\n"
                                        "0 = reset a.b\n7 = remove x.y\n3 = \"remove Old.key extra; explode a.b; reset\"\n"
                                        "4 = rename only.one\n"));
    ASSERT_EQ(schema.changes.size(), 2u);
    const auto& seven = schema.changes.at(7);
    ASSERT_EQ(seven.size(), 2u);
    EXPECT_EQ(seven[0].kind, SchemaChange::Kind::Rename);
    EXPECT_EQ(seven[0].pattern, "graphic.fxaa");
    EXPECT_EQ(seven[0].to, "graphic.smaa");
    EXPECT_EQ(seven[1].kind, SchemaChange::Kind::Reset);
    EXPECT_EQ(seven[1].pattern, "lighting.*");
    ASSERT_EQ(schema.changes.at(3).size(), 1u);
    EXPECT_EQ(schema.changes.at(3)[0].pattern, "old.key");
}

const char* realm_v5 =
    "[Schema]\r\nVersion=5\r\nPlayer=Graphic, Lighting\r\n[Changes]\r\n3 = rename Lighting.glow Lighting.bloom\r\n"
    "5 = reset graphic.*\r\n[Graphic]\r\nfxaa=false\r\nvsync=true\r\n[Lighting]\r\nbloom=1\r\n";

TEST(Migrate, ResetsMarkSettingsStaleAndBasedMovesUp) {
    IniDocument player = doc("[Schema]\r\nBased=4\r\n[Graphic]\r\nvsync=false\r\nfxaa=true\r\n[Lighting]\r\nbloom=3\r\n");
    EXPECT_TRUE(migrate(player, read_schema(doc(realm_v5))).empty());
    EXPECT_EQ(ini::get(player, "Schema", "Based"), "5");
    EXPECT_EQ(ini::get(player, "Schema", "Stale"), "graphic.fxaa,graphic.vsync");

    const IniDocument again = doc(ini::serialize(player));
    const auto effective = effective_settings(doc(realm_v5), &again);
    ASSERT_EQ(effective.settings.size(), 1u);
    EXPECT_EQ(effective.settings[0].id(), "lighting.bloom");
    EXPECT_EQ(effective.notes.size(), 2u);
}

TEST(Migrate, RenamesOnceKeepingAnExistingTargetAndDropsEmptyStale) {
    const auto schema = read_schema(doc(realm_v5));
    IniDocument player = doc("[Schema]\r\nBased=2\r\nStale=lighting.glow\r\n[Lighting]\r\nglow=9\r\nbloom=4\r\n");
    const auto notes = migrate(player, schema);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], (MergeNote{MergeNote::Kind::Moved, "lighting.glow", "lighting.bloom"}));
    EXPECT_EQ(ini::get(player, "Lighting", "glow"), std::nullopt);
    EXPECT_EQ(ini::get(player, "Lighting", "bloom"), "4") << "the target's own value stays";
    EXPECT_EQ(ini::get(player, "Schema", "Stale"), "lighting.bloom") << "the stale mark moves with the rename";

    // Based 3: the change at version 3 is not applied again.
    IniDocument later = doc("[Schema]\r\nBased=3\r\nStale=gone.key\r\n[Lighting]\r\nglow=9\r\n");
    migrate(later, schema);
    EXPECT_EQ(ini::get(later, "Lighting", "glow"), "9");
    EXPECT_EQ(ini::get(later, "Schema", "Stale"), std::nullopt) << "a stale id whose setting is gone is dropped";
}

TEST(PlayerChanges, KeepOnlyWhatDiffersFromTheRealm) {
    const IniDocument realm = doc(realm_v5);
    // No player's file and nothing different: nothing is made.
    EXPECT_EQ(player_changes_text(realm, std::nullopt, "d2gl", doc("[Graphic]\r\nfxaa=false\r\n")), std::nullopt);

    const auto made = player_changes_text(realm, std::nullopt, "d2gl", doc("[Graphic]\r\nfxaa=\"true\"\r\n"));
    ASSERT_TRUE(made);
    EXPECT_EQ(*made,
              "; Your own settings for d2gl: only what you changed. Everything else comes from\r\n; d2gl.ini, the "
              "realm's defaults, which every update replaces. This file is never replaced.\r\n\r\n[Schema]\r\n"
              "Based=5\r\n\r\n[Graphic]\r\nfxaa=\"true\"\r\n");

    // Back to the realm's value: the key goes.
    const auto back = player_changes_text(realm, *made, "d2gl", doc("[Graphic]\r\nfxaa=false\r\n"));
    ASSERT_TRUE(back);
    EXPECT_EQ(ini::get(doc(*back), "Graphic", "fxaa"), std::nullopt);
    EXPECT_EQ(player_changes_text(realm, *back, "d2gl", doc("[Graphic]\r\nfxaa=false\r\n")), std::nullopt);
}

TEST(NewSettings, AddsTheRealmsNewKeysWithTheirComments) {
    const IniDocument player = doc("[Screen]\r\nwindowed=false\r\nmine=1\r\n");
    const auto merged = with_new_settings(
        player, doc("[Screen]\r\nwindowed=true\r\n; Frames per second\r\nfps=60\r\n[New]\r\nx=1\r\n[Screen]\r\ny=2\r\n"));
    ASSERT_TRUE(merged);
    EXPECT_EQ(ini::serialize(*merged),
              "[Screen]\r\nwindowed=false\r\nmine=1\r\n\r\n; Frames per second\r\nfps=60\r\n\r\n[New]\r\nx=1\r\n");
    EXPECT_EQ(with_new_settings(player, doc("[Screen]\r\nwindowed=true\r\n")), std::nullopt);
}

TEST(CarryPlayerChanges, CarriesThePlayersOwnDifferencesOnly) {
    const IniDocument old_copy = doc("[Schema]\r\nVersion=4\r\n[Graphic]\r\nfxaa=true\r\nvsync=true\r\ndebug=1\r\n"
                                     "[Lighting]\r\nglow=2\r\n[Feature]\r\nhd=0\r\n");
    const IniDocument realm_new = doc("[Schema]\r\nVersion=5\r\nPlayer=Graphic, Lighting\r\nDev=Graphic.debug\r\n"
                                      "[Changes]\r\n5 = rename Lighting.glow Lighting.bloom\r\n"
                                      "[Graphic]\r\nfxaa=false\r\nvsync=true\r\ndebug=0\r\n[Feature]\r\nhd=1\r\n");
    const auto fresh = carried_player_text("d2gl.INI", old_copy, realm_new, std::nullopt);
    ASSERT_TRUE(fresh);
    const IniDocument made = doc(*fresh);
    EXPECT_TRUE(fresh->starts_with("; Your own settings for d2gl:"));
    EXPECT_EQ(ini::get(made, "Schema", "Based"), "4") << "not migrated: based on the old copy's version";
    EXPECT_EQ(ini::get(made, "Graphic", "fxaa"), "true");
    EXPECT_EQ(ini::get(made, "Lighting", "glow"), "2") << "named by a change, so carried";
    EXPECT_EQ(ini::get(made, "Graphic", "vsync"), std::nullopt) << "same as the realm's";
    EXPECT_EQ(ini::get(made, "Graphic", "debug"), std::nullopt) << "the developers' setting";
    EXPECT_EQ(ini::get(made, "Feature", "hd"), std::nullopt) << "the realm's setting";

    // An existing file gains only what it lacks, migrated.
    const std::string existing = "[Schema]\r\nBased=4\r\n[Graphic]\r\nfxaa=maybe\r\n";
    const auto merged = carried_player_text("d2gl.ini", old_copy, realm_new, existing);
    ASSERT_TRUE(merged);
    EXPECT_EQ(ini::get(doc(*merged), "Graphic", "fxaa"), "maybe");
    EXPECT_EQ(ini::get(doc(*merged), "Lighting", "bloom"), "2") << "carried under the name the rename gives it";
    EXPECT_EQ(ini::get(doc(*merged), "Lighting", "glow"), std::nullopt) << "no dead row under the old name";
    EXPECT_EQ(ini::get(doc(*merged), "Schema", "Based"), "5");
    EXPECT_EQ(carried_player_text("d2gl.ini", realm_new, realm_new, existing), std::nullopt);
}

TEST(HackmapLines, CarryThePlayersLinesUnderTheExactHeader) {
    EXPECT_EQ(HACKMAP_HEADER.size(), 178u);
    EXPECT_EQ(hackmap_identity("Key Name:   1   // note"), "key name: 1");
    EXPECT_EQ(hackmap_identity("Text: \"a // b\" // c"), "text: \"a // b\"");
    EXPECT_EQ(hackmap_identity("// only a comment"), "");

    const std::string old_copy = "// [Schema]\r\nKey Name:   1   // mine\r\nShow Item Level: 1\r\nMy Own: 7  \r\nno colon\r\n";
    const std::string realm_new = "// [Schema]\r\nkey name: 1\r\nShow Item Level: 0\r\n";
    const auto kept = kept_hackmap_text(old_copy, realm_new, std::nullopt);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, std::string(HACKMAP_HEADER) + "Show Item Level: 1\r\nMy Own: 7\r\n");
    EXPECT_EQ(kept_hackmap_text(old_copy, realm_new, *kept), std::nullopt) << "nothing new to carry";
    EXPECT_EQ(*kept_hackmap_text(old_copy, realm_new, std::string("Mine: 1")), "Mine: 1\r\nShow Item Level: 1\r\nMy Own: 7\r\n");
}

TEST(SettingsLook, CountsInWords) {
    EXPECT_EQ(settings_look_text(0), "");
    EXPECT_EQ(settings_look_text(1), "One of your settings needs a look since an update: in the game, Ctrl+O, then Settings.");
    EXPECT_EQ(settings_look_text(3), "3 of your settings need a look since an update: in the game, Ctrl+O, then Settings.");
}

}  // namespace
}  // namespace larkspire
