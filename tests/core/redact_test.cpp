#include "core/redact.h"

#include <gtest/gtest.h>

namespace larkspire {
namespace {

TEST(Redact, BlanksMarkedLinesProfilesNamesAndPrivateAddressesOnly) {
    const RedactionNames names{{"AL-PC"}, {"Al", "B"}};
    const std::pair<std::string, std::string> cases[] = {
        {"Computer name: DESKTOP-1\r\nLocal IP: 192.168.1.20\r\n", "Computer name: [hidden]\r\nLocal IP: [hidden]\r\n"},
        {"x Computer name: AL-PC y Local IP: 10.0.0.1\nnext", "x Computer name: [computer] y Local IP: [hidden]\nnext"},
        {"AL-PC Local IP: 1", "[computer] Local IP: [hidden]"},
        {"Local IP:", "Local IP: [hidden]"},
        {"C:\\Users\\Public\\Desktop", "C:\\Users\\Public\\Desktop"},
        {"C:\\USERS\\someone\\AppData", "C:\\USERS\\[user]\\AppData"},
        {"/home/x/Users/All Users/y", "/home/x/Users/All Users/y"},
        {"C:\\Documents and Settings\\Zed\"", "C:\\Documents and Settings\\[user]\""},
        {"path ends C:\\Users\\", "path ends C:\\Users\\"},
        {"C:\\Users\\B\\x and B alone", "C:\\Users\\[user]\\x and B alone"},
        {"C:\\Users\\" + std::string(130, 'z'), "C:\\Users\\[user]zz"},
        {"AL-PC and Al; Alan; al-pc2; xAl", "[computer] and [user]; Alan; [user]-pc2; xAl"},
        {"10.0.0.1 203.0.113.5 10.0.0.1.5 1.2.3 v10.0.0.1 110.0.0.1 x.10.0.0.1 256.1.1.1",
         "[local address] 203.0.113.5 10.0.0.1.5 1.2.3 v[local address] 110.0.0.1 x.10.0.0.1 256.1.1.1"},
        {"172.15.0.1 172.32.0.1 172.16.0.1 172.31.255.255 169.254.0.9 127.0.0.1 192.168.001.1 10.0.0.1.",
         "172.15.0.1 172.32.0.1 [local address] [local address] [local address] [local address] [local address] "
         "[local address]."},
        {"1.2.3.4444 10.1.1.1x", "1.2.3.4444 [local address]x"},
        {"", ""},
        {std::string("bytes \xFF\x00\xC3 stay\n", 15), std::string("bytes \xFF\x00\xC3 stay\n", 15)},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(redact(text, names), expected) << text;
}

TEST(Redact, TriesLongerNamesFirst) {
    EXPECT_EQ(redact("ann-pc ann", {{"Ann"}, {"ann-pc"}}), "[user] [computer]");
    EXPECT_EQ(redact("ab-cd ab", {{"ab", "ab-cd"}, {}}), "[computer] [computer]");
}

TEST(RedactionNames, DropEmptyValuesAndPutTheAnsiFormFirst) {
    const auto ansi = [](std::string_view value) -> std::optional<std::string> {
        if (value == "J\xC3\xB6rg") return std::string("J\xF6rg");
        return std::nullopt;
    };
    EXPECT_EQ(redaction_names_from({"", "PC"}, {"J\xC3\xB6rg", "\xE7\x94\xB0"}, ansi),
              (RedactionNames{{"PC"}, {"J\xF6rg", "J\xC3\xB6rg", "\xE7\x94\xB0"}}));
}

}  // namespace
}  // namespace larkspire
