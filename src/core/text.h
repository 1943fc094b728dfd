// Small text helpers shared by every part: trimming, ASCII case, UTF-8 checks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace larkspire {

bool is_ascii_space(char c);
bool is_ascii_alnum(char c);
char ascii_lower(char c);
std::string ascii_lower(std::string_view text);
bool iequals_ascii(std::string_view a, std::string_view b);
bool ends_with_ascii_ci(std::string_view text, std::string_view suffix);

std::string_view trim(std::string_view text);

// The words of a text, split at ASCII white space.
std::vector<std::string_view> split_words(std::string_view text);

bool is_valid_utf8(std::string_view text);

// 64 lowercase hexadecimal digits.
bool is_sha256_text(std::string_view text);

}  // namespace larkspire
