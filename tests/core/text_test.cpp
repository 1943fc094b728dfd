#include "core/text.h"

#include <gtest/gtest.h>

namespace larkspire {
namespace {

TEST(Utf8, TellsUnicodeTextFromOtherBytes) {
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},           {"caf\xc3\xa9", true},       {"\xe2\x9c\x94", true},
        {"\xf0\x9f\x98\x80", true}, {"\xff", false},             {"\xc3", false},
        {"\xc0\xaf", false},        {"\xed\xa0\x80", false},     {"\xf4\x90\x80\x80", false},
        {"\xe0\x80\xaf", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_utf8(text), valid) << text;
}

}  // namespace
}  // namespace larkspire
