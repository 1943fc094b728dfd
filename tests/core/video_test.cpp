#include "core/video.h"

#include <gtest/gtest.h>

namespace larkspire {
namespace {

using Kind = SettingControl::Kind;

TEST(DescribeSetting, ChoosesTheControlFromValueAndComment) {
    struct Case {
        const char* value;
        const char* description;
        Kind kind;
        double low = 0, high = 0;
    };
    const Case cases[] = {
        {"true", "", Kind::Toggle},
        {" TRUE ", "anything", Kind::Toggle},
        {"1", "Scale from 1 to 4", Kind::WholeRange, 1, 4},
        {"1.5", "Scale from 1 to 4", Kind::DecimalRange, 1, 4},
        {"1", "0.5 to 2", Kind::FreeText},
        {"3", "1 = small, 2 = medium, 3 = large", Kind::WholeRange, 1, 3},
        {"1", "for d2gl 1-2", Kind::WholeRange, 1, 2},
        {"0", "range -5 to 5", Kind::WholeRange, -5, 5},
        {"0", "(-1 or 3)", Kind::WholeRange, -1, 3},
        {"abc", "1 to 4", Kind::FreeText},
        {".5", "1 to 4", Kind::FreeText},
        {"+5", "1 to 4", Kind::FreeText},
        {"5", "just 5", Kind::FreeText},
        {"2", "x_2 to 9", Kind::FreeText},  // "_2" is no number, so "9" has no pair
    };
    for (const auto& c : cases) {
        const SettingControl control = describe_setting(c.value, c.description);
        EXPECT_EQ(control.kind, c.kind) << c.value << " / " << c.description;
        if (c.kind == Kind::WholeRange) {
            EXPECT_EQ(control.whole_min, static_cast<std::int64_t>(c.low)) << c.description;
            EXPECT_EQ(control.whole_max, static_cast<std::int64_t>(c.high)) << c.description;
        }
        if (c.kind == Kind::DecimalRange) {
            EXPECT_DOUBLE_EQ(control.decimal_min, c.low);
            EXPECT_DOUBLE_EQ(control.decimal_max, c.high);
        }
    }
}

TEST(DescribeSetting, ReadsOptionListsFromTheComment) {
    const auto mode = describe_setting("2", "Mode: 0 off, 1 low, 2 high. Default 2");
    ASSERT_EQ(mode.kind, Kind::Choice);
    EXPECT_EQ(mode.options, (std::vector<ChoiceOption>{{"0", "off"}, {"1", "low"}, {"2", "high"}}));

    // A piece that is not an option before two were found starts the list again.
    const auto restarted = describe_setting("1", "Filter, note: 0 none, 1 linear, nothing here");
    ASSERT_EQ(restarted.kind, Kind::Choice);
    EXPECT_EQ(restarted.options, (std::vector<ChoiceOption>{{"0", "none"}, {"1", "linear"}}));

    EXPECT_EQ(describe_setting("1", "0 off, 0 again").kind, Kind::FreeText) << "option values must differ";
    EXPECT_EQ(describe_setting("1.0", "Mode: 0 off, 1 on").kind, Kind::FreeText) << "options are for whole values";
}

TEST(SettingRows, LockAndMarkWhatThePlayerShouldNotChange) {
    const IniDocument layered = ini::parse(
        "[Schema]\r\nVersion=1\r\nPlayer=Graphic\r\n[Changes]\r\n1 = reset graphic.x\r\n[Graphic]\r\n; Scale 1 to 4\r\n"
        "render_scale=9\r\nshader=extra.DLL\r\n[Feature]\r\nload_dlls_early=\r\nhd=true\r\n");
    const auto rows = setting_rows(layered, read_schema(layered));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].key, "render_scale");
    EXPECT_EQ(rows[0].description, "Scale 1 to 4");
    EXPECT_FALSE(rows[0].locked);
    EXPECT_TRUE(rows[0].outside_usual_range);
    EXPECT_TRUE(rows[1].locked) << "a .dll value";
    EXPECT_TRUE(rows[2].locked) << "the realm's setting, and a dll list";
    EXPECT_TRUE(rows[3].locked) << "not the player's";

    const auto plain = setting_rows(ini::parse("[Schema]\r\nVersion=1\r\n[Feature]\r\nhd=true\r\n"), std::nullopt);
    ASSERT_EQ(plain.size(), 2u) << "a plain file shows every section";
    EXPECT_FALSE(plain[1].locked);
}

TEST(LighterPreset, ChangesOnlyKeysTheFileHas) {
    const IniDocument working = ini::parse(
        "[Graphic]\r\nrender_scale=2\r\nhd_texture_pack=hd\r\nfxaa=true\r\n[Lighting]\r\nglow=true\r\nsize=3\r\n"
        "[Lighting]\r\nsecond=true\r\n");
    const IniDocument lighter = lighter_preset(working);
    EXPECT_EQ(ini::get(lighter, "Graphic", "render_scale"), "1");
    EXPECT_EQ(ini::get(lighter, "Graphic", "hd_texture_pack"), "");
    EXPECT_EQ(ini::get(lighter, "Graphic", "fxaa"), "false");
    EXPECT_EQ(ini::get(lighter, "Graphic", "bloom"), std::nullopt) << "a missing bloom is not added";
    EXPECT_EQ(ini::get(lighter, "Lighting", "glow"), "false");
    EXPECT_EQ(ini::get(lighter, "Lighting", "size"), "3");
    EXPECT_NE(ini::serialize(lighter).find("second=true"), std::string::npos) << "only the first Lighting section";
}

}  // namespace
}  // namespace larkspire
