#include "app/jobs/game_setup.h"

#include "app/files/game_folder.h"
#include "core/base.h"
#include "platform/file_system.h"
#include "core/names.h"
#include "core/play.h"
#include "core/regfile.h"

namespace larkspire {

using platform::Hive;
using platform::RegistryData;

std::uint32_t dword_of(const RegistryData& data, bool big_endian) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(data.bytes[static_cast<std::size_t>(big_endian ? i : 3 - i)]);
        value = value << 8 | byte;
    }
    return value;
}

bool has_renderer_wrapper(const std::filesystem::path& game_folder, platform::FileSystem& fs) {
    return find_in_folder(game_folder, "glide3x.dll", fs) || find_in_folder(game_folder, "ddraw.dll", fs);
}

std::vector<std::string> compatibility_settings(platform::Registry& registry, const std::filesystem::path& game_folder,
                                                const std::vector<std::string>& programs) {
    std::vector<std::string> found;
    for (const auto& program : programs) {
        // Windows keeps these names with backslashes; ours may mix in "/" (a program in a subfolder, or a folder
        // given with forward slashes). The same file, whatever its separators and ASCII case.
        const std::string path = path_key(utf8_of(game_folder / path_from_utf8(program)));
        for (const Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
            const auto values = registry.values(hive, LAYERS_KEY);
            if (!values) continue;
            for (const auto& [name, data] : *values) {
                if (path_key(name) != path) continue;
                std::string text;
                if (data.type == REG_SZ_TYPE || data.type == REG_EXPAND_SZ_TYPE) text = reg_string_text(data.bytes);
                else if (data.type == REG_DWORD_TYPE && data.bytes.size() == 4) text = std::to_string(dword_of(data, false));
                else continue;
                for (auto& description : compatibility_descriptions(text)) found.push_back(std::move(description));
            }
        }
    }
    return found;
}

}  // namespace larkspire
