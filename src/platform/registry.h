// The Windows registry, as Play and the compatibility look use it. Where there is no registry, the values live
// in one Registry Editor file under the launcher's base folder (see registry_file_path).
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace larkspire::platform {

enum class Hive : std::uint8_t { CurrentUser, LocalMachine };

struct RegistryData {
    std::uint32_t type = 0;  // REG_SZ 1, REG_DWORD 4, REG_MULTI_SZ 7 ...
    std::string bytes;       // as Windows stores them
    bool operator==(const RegistryData&) const = default;
};

using NamedValues = std::vector<std::pair<std::string, RegistryData>>;

class Registry {
public:
    virtual ~Registry() = default;

    // Opens the key for writing, creating it when missing; the system's error when it cannot.
    virtual std::expected<void, SystemError> create_key(Hive hive, std::string_view key) = 0;
    // The value; nothing when it (or its key) is missing; the system's error when it cannot be read.
    virtual std::expected<std::optional<RegistryData>, SystemError> read_value(Hive hive, std::string_view key,
                                                                               std::string_view name) = 0;
    virtual std::expected<void, SystemError> write_value(Hive hive, std::string_view key, std::string_view name,
                                                         const RegistryData& data) = 0;
    // Every value of a key opened for reading (HKEY_LOCAL_MACHINE in its 64-bit view); nothing when the key
    // is missing or cannot be opened.
    virtual std::optional<NamedValues> values(Hive hive, std::string_view key) = 0;
};

// The registries the launcher reaches: its own, and the one a game started as `program` reads (under Wine, its
// prefix's).
class Registries {
public:
    virtual ~Registries() = default;
    virtual Registry& own() = 0;
    virtual Registry& for_game(const std::filesystem::path& program) = 0;
};

Registry& system_registry();
// The registry the game started as `program` reads: the system's on Windows; elsewhere, the Wine prefix's when
// the game runs through Wine, else the file below.
Registry& registry_for_game(const std::filesystem::path& program);

// Where the values are kept on a system without a registry: "{base}/registry.reg".
std::optional<std::filesystem::path> registry_file_path();

}  // namespace larkspire::platform
