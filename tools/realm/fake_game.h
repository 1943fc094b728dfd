// A fake clean Diablo II 1.10f folder for tests, benchmarks and the demo: Game.exe, Fog.dll and D2gfx.dll with
// real PE headers and 1.10f's build stamps, and the ten archives, not empty.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace larkspire::realm {

inline constexpr std::uint32_t FOG_110F_STAMP = 0x3F8A5C4F;
inline constexpr std::uint32_t D2GFX_110F_STAMP = 0x3F7CB7A2;

struct FakeGameOptions {
    std::uint64_t archive_bytes = 4096;  // each of the ten archives
    std::uint32_t fog_stamp = FOG_110F_STAMP;
};

// The first bytes of a PE file with this build stamp, padded to `size` (at least 0x200).
std::vector<unsigned char> pe_image(std::uint32_t stamp, std::size_t size = 1024);

// The ten archive names of a 1.10f install with the expansion.
const std::vector<std::string>& archive_names();

std::expected<void, std::string> make_fake_game(const std::filesystem::path& folder, const FakeGameOptions& options = {});

}  // namespace larkspire::realm
