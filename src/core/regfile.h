// Registry values kept in a file in the Registry Editor 5.00 format, where there is no Windows registry: the
// same text a player can import into a Wine prefix as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace larkspire {

inline constexpr std::uint32_t REG_SZ_TYPE = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ_TYPE = 2;
inline constexpr std::uint32_t REG_BINARY_TYPE = 3;
inline constexpr std::uint32_t REG_DWORD_TYPE = 4;
inline constexpr std::uint32_t REG_DWORD_BIG_ENDIAN_TYPE = 5;
inline constexpr std::uint32_t REG_MULTI_SZ_TYPE = 7;
inline constexpr std::uint32_t REG_QWORD_TYPE = 11;

struct RegValue {
    std::string name;   // UTF-8; "" is the key's default value
    std::uint32_t type = REG_SZ_TYPE;
    std::string data;   // the bytes as Windows stores them (strings in UTF-16LE with their NUL)
    bool operator==(const RegValue&) const = default;
};

struct RegKey {
    std::string path;  // "HKEY_CURRENT_USER\Software\..."
    std::vector<RegValue> values;
    bool operator==(const RegKey&) const = default;
};

// Keys and values as the text holds them; lines it does not understand are skipped. UTF-16LE with its byte
// order mark, or UTF-8.
std::vector<RegKey> parse_reg_file(std::string_view bytes);

// UTF-16LE with its byte order mark, as Registry Editor writes it.
std::string reg_file_bytes(const std::vector<RegKey>& keys);

// A string value's bytes: UTF-16LE with a closing NUL.
std::string reg_string_data(std::string_view text);
// The text of REG_SZ data, without its NULs at the end.
std::string reg_string_text(std::string_view data);

}  // namespace larkspire
