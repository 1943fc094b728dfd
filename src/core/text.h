// Small text helpers shared by every part: sentence templates, trimming, ASCII case, UTF-8 checks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace larkspire {

// Fills each "{}" of a fixed sentence with the next argument, in order. Missing arguments leave "{}" as is;
// surplus arguments are ignored, so a wrong count shows up in the text instead of crashing.
std::string fill_args(std::string_view pattern, std::initializer_list<std::string_view> args);

template <typename... Args>
std::string fill(std::string_view pattern, const Args&... args) {
    return fill_args(pattern, {std::string_view(args)...});
}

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

}  // namespace larkspire
