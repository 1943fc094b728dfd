#include "platform/registry.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "platform/disk_file_system.h"
#include "core/regfile.h"
#include "core/text.h"
#include "platform/known_folders.h"
#include "platform/posix/wine.h"
#include "platform/process.h"

namespace larkspire::platform {

namespace {

constexpr int ERROR_WRITE_FAULT_CODE = 29;

SystemError missing() { return {ERROR_FILE_MISSING, "The system cannot find the file specified."}; }

std::string hive_path(Hive hive, std::string_view key) {
    return std::string(hive == Hive::CurrentUser ? "HKEY_CURRENT_USER\\" : "HKEY_LOCAL_MACHINE\\") + std::string(key);
}

// The values in a Registry Editor file, read afresh for each call (another launcher may have written it) and
// written back whole through a temporary file.
class FileRegistry : public Registry {
public:
    std::expected<void, SystemError> create_key(Hive hive, std::string_view key) override {
        std::lock_guard lock(mutex_);
        auto keys = load();
        if (!keys) return std::unexpected(keys.error());
        if (find(*keys, hive_path(hive, key))) return {};
        keys->push_back({hive_path(hive, key), {}});
        return save(*keys);
    }

    std::expected<std::optional<RegistryData>, SystemError> read_value(Hive hive, std::string_view key,
                                                                       std::string_view name) override {
        std::lock_guard lock(mutex_);
        auto keys = load();
        if (!keys) return std::unexpected(keys.error());
        const RegKey* found = find(*keys, hive_path(hive, key));
        if (!found) return std::nullopt;
        for (const auto& value : found->values)
            if (iequals_ascii(value.name, name)) return RegistryData{value.type, value.data};
        return std::nullopt;
    }

    std::expected<void, SystemError> write_value(Hive hive, std::string_view key, std::string_view name,
                                                 const RegistryData& data) override {
        std::lock_guard lock(mutex_);
        auto keys = load();
        if (!keys) return std::unexpected(keys.error());
        RegKey* found = find(*keys, hive_path(hive, key));
        if (!found) return std::unexpected(missing());
        bool replaced = false;
        for (auto& value : found->values)
            if (iequals_ascii(value.name, name)) value = {value.name, data.type, data.bytes}, replaced = true;
        if (!replaced) found->values.push_back({std::string(name), data.type, data.bytes});
        return save(*keys);
    }

    std::optional<NamedValues> values(Hive hive, std::string_view key) override {
        std::lock_guard lock(mutex_);
        auto keys = load();
        if (!keys) return std::nullopt;
        const RegKey* found = find(*keys, hive_path(hive, key));
        if (!found) return std::nullopt;
        NamedValues out;
        for (const auto& value : found->values) out.emplace_back(value.name, RegistryData{value.type, value.data});
        return out;
    }

private:
    template <typename Keys>
    static auto find(Keys& keys, const std::string& path) -> decltype(&keys.front()) {
        for (auto& key : keys)
            if (iequals_ascii(key.path, path)) return &key;
        return nullptr;
    }

    static std::expected<std::vector<RegKey>, SystemError> load() {
        const auto file = registry_file_path();
        if (!file) return std::unexpected(missing());
        const auto bytes = read_bytes(disk_file_system(), *file);
        if (bytes) return parse_reg_file(*bytes);
        // A file that is there but cannot be read must not be written over as if it were empty.
        std::error_code ec;
        if (std::filesystem::exists(*file, ec) || ec)
            return std::unexpected(SystemError{ERROR_DENIED, "The registry file could not be read."});
        return std::vector<RegKey>{};
    }

    static std::expected<void, SystemError> save(const std::vector<RegKey>& keys) {
        const auto file = registry_file_path();
        if (!file) return std::unexpected(missing());
        std::error_code ec;
        std::filesystem::create_directories(file->parent_path(), ec);
        if (auto written = write_replacing(*file, reg_file_bytes(keys), disk_file_system()); !written)
            return std::unexpected(
                written.error().code > 0 ? written.error() : SystemError{ERROR_WRITE_FAULT_CODE, written.error().text});
        return {};
    }

    std::mutex mutex_;
};

// The registry of the Wine prefix the game runs in (WINEPREFIX, or else ~/.wine), through Wine's own Registry
// Editor: a key is read by exporting it, a value written by importing a file that holds it, so nothing edits the
// prefix's files behind the wineserver's back.
class WineRegistry : public Registry {
public:
    // A key already there is left as it is: a Play that changes nothing writes nothing. Each key is exported once
    // here and kept, with the writes made through it, for the reads that follow (every wine run takes a while).
    std::expected<void, SystemError> create_key(Hive hive, std::string_view key) override {
        std::lock_guard lock(mutex_);
        const std::string path = ascii_lower(hive_path(hive, key));
        opened_.erase(path);
        auto found = export_key(hive, key);
        if (!found) return std::unexpected(found.error());
        if (!*found) {
            if (auto made = import({hive_path(hive, key), {}}); !made) return made;
            *found = RegKey{hive_path(hive, key), {}};
        }
        opened_[path] = std::move(**found);
        return {};
    }

    std::expected<std::optional<RegistryData>, SystemError> read_value(Hive hive, std::string_view key,
                                                                       std::string_view name) override {
        std::lock_guard lock(mutex_);
        std::optional<RegKey> fresh;
        const RegKey* held = nullptr;
        if (const auto kept = opened_.find(ascii_lower(hive_path(hive, key))); kept != opened_.end()) {
            held = &kept->second;
        } else {
            auto found = export_key(hive, key);
            if (!found) return std::unexpected(found.error());
            fresh = std::move(*found);
            if (fresh) held = &*fresh;
        }
        if (!held) return std::nullopt;
        for (const auto& value : held->values)
            if (iequals_ascii(value.name, name)) return RegistryData{value.type, value.data};
        return std::nullopt;
    }

    std::expected<void, SystemError> write_value(Hive hive, std::string_view key, std::string_view name,
                                                 const RegistryData& data) override {
        std::lock_guard lock(mutex_);
        const RegValue value{std::string(name), data.type, data.bytes};
        if (auto written = import({hive_path(hive, key), {value}}); !written) return written;
        if (const auto kept = opened_.find(ascii_lower(hive_path(hive, key))); kept != opened_.end()) {
            auto& values = kept->second.values;
            const auto same = std::find_if(values.begin(), values.end(),
                                           [&](const RegValue& v) { return iequals_ascii(v.name, name); });
            if (same != values.end()) *same = value;
            else values.push_back(value);
        }
        return {};
    }

    std::optional<NamedValues> values(Hive hive, std::string_view key) override {
        const auto found = export_key(hive, key);
        if (!found || !*found) return std::nullopt;
        NamedValues out;
        for (const auto& value : (*found)->values) out.emplace_back(value.name, RegistryData{value.type, value.data});
        return out;
    }

private:
    // Long enough for Wine to make a new prefix on its first use.
    static constexpr std::chrono::seconds LIMIT{180};

    std::mutex mutex_;
    std::map<std::string, RegKey> opened_;  // by lower-case path: the keys Play opened, as last read or written

    // A file of our own for one exchange with the Registry Editor, removed when it is done.
    struct Scratch {
        std::filesystem::path file;
        Scratch() {
            static std::atomic<unsigned> count{0};
            std::error_code ec;
            file = std::filesystem::temp_directory_path(ec) /
                   fmt::format("larkspire-registry-{}-{}.reg", ::getpid(), count.fetch_add(1));
        }
        ~Scratch() {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
    };

    static SystemError wine_failed() {
        return {ERROR_FILE_MISSING, "Wine could not run its Registry Editor."};
    }

    // The key as the prefix holds it (without its subkeys); nothing when it is not there.
    static std::expected<std::optional<RegKey>, SystemError> export_key(Hive hive, std::string_view key) {
        const Scratch scratch;
        const std::string path = hive_path(hive, key);
        const auto status = posix::run_wine({"regedit", "/E", posix::wine_path(scratch.file), path}, LIMIT);
        if (!status) return std::unexpected(wine_failed());
        const auto bytes = read_bytes(disk_file_system(), scratch.file);
        if (*status != 0 || !bytes) return std::nullopt;  // the Registry Editor exports no key that is not there
        for (auto& found : parse_reg_file(*bytes))
            if (iequals_ascii(found.path, path)) return std::optional<RegKey>(std::move(found));
        return std::nullopt;
    }

    static std::expected<void, SystemError> import(const RegKey& key) {
        const Scratch scratch;
        if (auto written = write_replacing(scratch.file, reg_file_bytes({key}), disk_file_system()); !written)
            return std::unexpected(written.error());
        const auto status = posix::run_wine({"regedit", "/S", posix::wine_path(scratch.file)}, LIMIT);
        if (!status) return std::unexpected(wine_failed());
        if (*status != 0)
            return std::unexpected(SystemError{ERROR_WRITE_FAULT_CODE, "Wine's Registry Editor did not take it."});
        return {};
    }
};

}  // namespace

std::optional<std::filesystem::path> registry_file_path() {
    const auto roaming = roaming_profile_folder();
    if (!roaming) return std::nullopt;
    return *roaming / "Larkspire 2" / "registry.reg";
}

Registry& system_registry() {
    static FileRegistry registry;
    return registry;
}

Registry& registry_for_game(const std::filesystem::path& program) {
    // A game that runs through Wine reads the registry of its prefix; otherwise the values are kept in the file,
    // a record a player can import into a prefix by hand.
    static WineRegistry wine;
    if (starts_through_wine(program)) return wine;
    return system_registry();
}

}  // namespace larkspire::platform
