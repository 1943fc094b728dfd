// UTF-16 as Windows keeps text (the registry, error reports), to and from the UTF-8 the launcher uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace larkspire {

// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// Invalid UTF-8 bytes and lone surrogates become U+FFFD.
std::u16string utf16_of(std::string_view utf8);
std::string utf8_of_utf16(std::u16string_view utf16);

// Little-endian bytes, as files and registry values hold them; an odd last byte is dropped.
std::u16string utf16_from_le_bytes(std::string_view bytes);
std::string le_bytes_of(std::u16string_view utf16);

}  // namespace larkspire
