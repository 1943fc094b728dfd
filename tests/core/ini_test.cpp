#include "core/ini.h"

#include <gtest/gtest.h>

#include <random>

namespace larkspire {
namespace {

std::string after_set(std::string_view text, const char* section, const char* key, const char* value,
                      const std::vector<std::string>& comments = {}) {
    IniDocument document = ini::parse(text);
    EXPECT_TRUE(ini::set(document, section, key, value, comments));
    return ini::serialize(document);
}

TEST(IniRoundTrip, EveryTextComesBackByteForByte) {
    const char* fixtures[] = {
        "",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF[S]\r\na=1\r\n",
        "[S]\na = 1\n",
        "[S]\r\na=1\nb=2\r\n; c\n",
        "no newline at the end",
        "a\rb\r\n",
        "  ; comment\n\t[ Graphic ] trailing\n=5\n[abc\nkey\t=\tvalue  \n\n\n",
    };
    for (const char* text : fixtures) EXPECT_EQ(ini::serialize(ini::parse(text)), text) << text;

    // Generated texts: random mixes of the line kinds and endings, a mark or not, Latin-1 bytes.
    std::mt19937 random(20261214);
    const char* pieces[] = {"[Screen]", "  [ Graphic ]x", "key=value", " Key = a = b ; c ", "=5", "; note", "",
                            "   ", "[abc", "[abc=1", "\t", "caf\xc3\xa9=1", "caf\xe9=1", "a\rb", "#x=1"};
    const char* endings[] = {"\r\n", "\n", ""};
    for (int round = 0; round < 2000; ++round) {
        std::string text = random() % 4 == 0 ? "\xEF\xBB\xBF" : "";
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            text += pieces[random() % std::size(pieces)];
            text += endings[random() % (i + 1 == count ? 3 : 2)];
        }
        ASSERT_EQ(ini::serialize(ini::parse(text)), text);
        const auto decoded = ini::decode(text);
        ASSERT_EQ(ini::encode(decoded.text, decoded.encoding), text);
    }
}

TEST(IniParse, ClassifiesLinesByTheirFirstMatchingRule) {
    const std::pair<const char*, IniLineKind> cases[] = {
        {"  \t", IniLineKind::Blank},     {" ; c", IniLineKind::Comment},   {"# x", IniLineKind::Other},
        {"#x=1", IniLineKind::Pair},      {"[]", IniLineKind::Section},     {"[  ]", IniLineKind::Section},
        {"=5", IniLineKind::Other},       {"  = 5", IniLineKind::Other},    {"[abc", IniLineKind::Other},
        {"[abc=1", IniLineKind::Pair},    {"// a=b", IniLineKind::Pair},    {"[a]=1", IniLineKind::Section},
    };
    for (const auto& [text, kind] : cases) EXPECT_EQ(ini::classify(text, "").kind, kind) << text;

    const IniLine pair = ini::classify("  Key  =  some value ; note  ", "\n");
    EXPECT_EQ(pair.key(), "Key");
    EXPECT_EQ(pair.value(), "some value ; note");
    EXPECT_EQ(pair.separator(), "  =  ");
    EXPECT_EQ(ini::classify("a = b = c ; d", "").value(), "b = c ; d");
    EXPECT_EQ(ini::classify(" [ Graphic ] x", "").name, "Graphic");
    EXPECT_EQ(ini::parse("a=1\r\nb=2\n").newline, "\r\n");
    EXPECT_EQ(ini::parse("a=1\nb=2\r\n").newline, "\n");
    EXPECT_EQ(ini::parse("a=1").newline, "\r\n");
}

TEST(IniSet, AddsWhereAPersonWouldAndChangesOnlyTheValue) {
    EXPECT_EQ(after_set("", "Screen", "fullscreen", "false"), "[Screen]\r\nfullscreen=false\r\n");
    EXPECT_EQ(after_set("a=1\n", "S", "k", "v"), "a=1\n\n[S]\nk=v\n");
    EXPECT_EQ(after_set("[S]\nkey=value", "S", "other", "x"), "[S]\nkey=value\nother=x");
    EXPECT_EQ(after_set("[S]\n  Key  =  some value ; note  \n", "s", "KEY", "x"), "[S]\n  Key  =  x  \n");
    EXPECT_EQ(after_set("[S]\na=1\n", "S", "a", "a\r\nb"), "[S]\na=a  b\n");
    EXPECT_EQ(after_set("[S]\na=1\nlast=2\n\n\n[T]\n", "S", "new", "3"), "[S]\na=1\nlast=2\nnew=3\n\n\n[T]\n");
    EXPECT_EQ(after_set("[S]\na = 1\nb =\n", "S", "c", "2"), "[S]\na = 1\nb =\nc = 2\n");
    EXPECT_EQ(after_set("x : y\nz = 1\n[S]\nb =\n", "S", "c", "2"), "x : y\nz = 1\n[S]\nb =\nc = 2\n");
    EXPECT_EQ(after_set("[S]\na=1\n", "S", "b", "2", {"; why", ";; more"}), "[S]\na=1\n\n; why\n;; more\nb=2\n");
    EXPECT_EQ(after_set("[S]\n\n[T]\n", "S", "b", "2", {"; why"}), "[S]\n; why\nb=2\n\n[T]\n");
    EXPECT_EQ(after_set("[S]\na=1\n[S]\na=2\n", "S", "a", "9"), "[S]\na=9\n[S]\na=2\n");
}

TEST(IniSet, RefusesNamesThatWouldBreakTheFile) {
    const IniDocument original = ini::parse("[S]\na=1\n");
    const std::pair<const char*, const char*> refused[] = {
        {"S", "a=b"}, {"S", ";a"}, {"S", "[a"}, {"S", ""}, {"S", "  "}, {"S", "a\nb"}, {"a]b", "k"}, {"   ", "k"},
        {"a\r", "k"},
    };
    for (const auto& [section, key] : refused) {
        IniDocument document = original;
        EXPECT_FALSE(ini::set(document, section, key, "v")) << section << " / " << key;
        EXPECT_EQ(ini::serialize(document), "[S]\na=1\n");
    }
}

TEST(IniGet, FindsTheFirstSectionIgnoringCase) {
    const IniDocument document = ini::parse("top=1\n[graphic]\nrender_scale = 1\n[Graphic]\nrender_scale = 2\nx=\"q\"\n");
    EXPECT_EQ(ini::get(document, "GRAPHIC", "Render_Scale"), "1");
    EXPECT_EQ(ini::get(document, "Graphic", "x"), std::nullopt) << "the second section is never read";
    EXPECT_EQ(ini::get(document, "graphic", "top"), std::nullopt);
    EXPECT_EQ(ini::get(document, " graphic", "render_scale"), std::nullopt) << "the asked name is not trimmed";
    EXPECT_EQ(ini::sections(document).size(), 2u);
}

TEST(IniRemove, RemovesEveryCopyInTheFirstSectionOnly) {
    IniDocument document = ini::parse("[S]\n; about k\nk=1\nk=2\nK=3\n[S]\nk=4");
    ini::remove(document, "s", "k");
    EXPECT_EQ(ini::serialize(document), "[S]\n; about k\n[S]\nk=4");
    ini::remove(document, "missing", "k");

    IniDocument unended = ini::parse("[S]\na=1\nk=2");
    ini::remove(unended, "S", "k");
    EXPECT_EQ(ini::serialize(unended), "[S]\na=1");
}

TEST(IniSections, SharesACommentBlockAcrossAGroupOfKeys) {
    const auto views = ini::sections(ini::parse("a=0\n[Screen]\n  ;; Window size \n; two\nw=1\nh=2\n\nx=3\n[Empty]\n"));
    ASSERT_EQ(views.size(), 2u);
    ASSERT_EQ(views[0].entries.size(), 3u);
    EXPECT_EQ(views[0].entries[0].comments, (std::vector<std::string>{"; Window size", "two"}));
    EXPECT_EQ(views[0].entries[0].comment_lines, (std::vector<std::string>{"  ;; Window size ", "; two"}));
    EXPECT_TRUE(views[0].entries[1].comments.empty());
    EXPECT_EQ(views[0].entries[1].shared_comments, views[0].entries[0].comments);
    EXPECT_TRUE(views[0].entries[2].shared_comments.empty()) << "a blank line ends the group";
    EXPECT_TRUE(views[1].entries.empty());
}

TEST(IniEncoding, Latin1StaysLatin1) {
    const auto decoded = ini::decode("name=caf\xe9\r\n");
    EXPECT_EQ(decoded.encoding, TextEncoding::Latin1);
    EXPECT_EQ(decoded.text, "name=caf\xc3\xa9\r\n");
    IniDocument document = ini::parse(decoded.text);
    ASSERT_TRUE(ini::set(document, "S", "k", "\xe2\x9c\x94 \xc3\xbc"));
    EXPECT_EQ(ini::encode(ini::serialize(document), decoded.encoding), "name=caf\xe9\r\n\r\n[S]\r\nk=? \xfc\r\n");
    EXPECT_EQ(ini::decode("caf\xc3\xa9").encoding, TextEncoding::Utf8);
}

}  // namespace
}  // namespace larkspire
