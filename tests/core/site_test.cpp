#include "core/site.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/temp_folder.h"

namespace larkspire {
namespace {

using testing::TempFolder;

SiteSlot slot_holding(std::string_view address) {
    SiteSlot slot{};
    std::memcpy(slot.data(), "@@D2REALM-SITE-URL@@", SITE_MARKER_SIZE);
    std::memcpy(slot.data() + SITE_MARKER_SIZE, address.data(), std::min(address.size(), SITE_FIELD_SIZE));
    return slot;
}

std::optional<std::string> parse_env(std::string_view text) {
    return resolve_site_from(SiteSlot{}, std::string(text));
}

TEST(ParseSiteField, AcceptsOnlyPrintableHttpAddresses) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://realm.example", "https://realm.example"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"https://realm.example/", "https://realm.example"},
        {"https://realm.example///", "https://realm.example"},
        {"https://realm.example/path", "https://realm.example/path"},
        {"HTTPS://realm.example", std::nullopt},
        {"Http://realm.example", std::nullopt},
        {"ftp://realm.example", std::nullopt},
        {"https://realm example", std::nullopt},
        {" https://realm.example", std::nullopt},
        {"https://realm.example ", std::nullopt},
        {"https://r\xc3\xa9" "alm.example", std::nullopt},
        {"https://realm\x7f.example", std::nullopt},
        {"https://realm\t.example", std::nullopt},
        {"http:/", std::nullopt},
        {"", std::nullopt},
        // A scheme alone names no host; taking it would make the address "http:".
        {"http://", std::nullopt},
        {"https://", std::nullopt},
        {"http:///", std::nullopt},
        {"http://x", "http://x"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_env(text), expected) << "address: " << text;
}

TEST(ParseSiteField, ReadsTheSlotUpToItsFirstZeroByteOrItsEnd) {
    EXPECT_EQ(parse_site_field(slot_holding("https://a.example\0junk").data(), SITE_SLOT_SIZE), "https://a.example");

    // 240 bytes with no zero after them: the whole field, and nothing past it.
    std::string full = "https://" + std::string(SITE_FIELD_SIZE - 8, 'a');
    ASSERT_EQ(full.size(), SITE_FIELD_SIZE);
    std::string memory(reinterpret_cast<const char*>(slot_holding(full).data()), SITE_SLOT_SIZE);
    memory += "beyond";
    EXPECT_EQ(parse_site_field(reinterpret_cast<const unsigned char*>(memory.data()), SITE_SLOT_SIZE), full);

    const unsigned char short_buffer[20] = {};
    EXPECT_EQ(parse_site_field(short_buffer, sizeof short_buffer), std::nullopt);
    EXPECT_EQ(parse_site_field(nullptr, 0), std::nullopt);
}

TEST(ResolveSite, StampedSlotWinsAndEnvironmentIsTheFallback) {
    const std::optional<std::string> env = "http://127.0.0.1:9000/";
    EXPECT_EQ(resolve_site_from(slot_holding(""), env), "http://127.0.0.1:9000");
    EXPECT_EQ(resolve_site_from(slot_holding("https://stamped.example"), env), "https://stamped.example");
    EXPECT_EQ(resolve_site_from(slot_holding("https://stamped.example"), std::nullopt), "https://stamped.example");
    // An invalid stamp falls back to the environment; an invalid environment gives nothing.
    EXPECT_EQ(resolve_site_from(slot_holding("HTTPS://stamped.example"), env), "http://127.0.0.1:9000");
    EXPECT_EQ(resolve_site_from(slot_holding(""), std::string("not a site")), std::nullopt);
    EXPECT_EQ(resolve_site_from(slot_holding(""), std::string("https://r\xff.example")), std::nullopt);
    EXPECT_EQ(resolve_site_from(slot_holding(""), std::nullopt), std::nullopt);
    // The environment is not held to the slot's 240 bytes.
    const std::string long_site = "https://" + std::string(300, 'a');
    EXPECT_EQ(resolve_site_from(slot_holding(""), long_site), long_site);
}

TEST(SiteFolderKey, KeepsHostAndPortAsOneSafeName) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://realm.example.com:8080/path?query#fragment", "realm.example.com_8080"},
        {"https://Realm.Example", "Realm.Example"},
        {"http://[::1]:8080", "___1__8080"},
        {"http://user@host", "user_host"},
        {"no-scheme.example:81/x", "no-scheme.example_81"},
        // Names that would lead out of the launcher's own folder.
        {"http://..", "__"},
        {"http://.", "_"},
        {"http://?x", "_"},
    };
    for (const auto& [site, key] : cases) EXPECT_EQ(site_folder_key(site), key) << "site: " << site;
}

TEST(PreviousSiteKey, IsTheHostAloneOrLocal) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://realm.example.com:8080/path?query#fragment", "realm.example.com"},
        {"https://Realm.Example/x", "Realm.Example"},
        {"realm.example.com:8080", "local"},
        {"http://:8080", "local"},
    };
    for (const auto& [site, key] : cases) EXPECT_EQ(previous_site_key(site), key) << "site: " << site;
}

}  // namespace
}  // namespace larkspire
