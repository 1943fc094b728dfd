#include "realm/fake_game.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace larkspire::realm {

namespace {

void put_32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

std::expected<void, std::string> write(const std::filesystem::path& file, const std::vector<unsigned char>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return std::unexpected(file.string() + " could not be written.");
    return {};
}

// A large archive is written a block at a time; its bytes vary so that no two archives are alike.
std::expected<void, std::string> write_archive(const std::filesystem::path& file, std::uint64_t size, unsigned seed) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::vector<char> block(std::size_t{1} << 20);
    std::uint32_t x = 2463534242u ^ seed;
    for (auto& b : block) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<char>(x);
    }
    const std::string head = "MPQ\x1A";
    std::copy(head.begin(), head.end(), block.begin());
    for (std::uint64_t left = size; left > 0 && out;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= n;
        block[4] = static_cast<char>(block[4] + 1);
    }
    if (!out) return std::unexpected(file.string() + " could not be written.");
    return {};
}

}  // namespace

std::vector<unsigned char> pe_image(std::uint32_t stamp, std::size_t size) {
    std::vector<unsigned char> bytes(std::max<std::size_t>(size, 0x200), 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    constexpr std::size_t header = 0x80;
    put_32(bytes, 60, header);
    bytes[header] = 'P';
    bytes[header + 1] = 'E';
    bytes[header + 4] = 0x4C;  // machine: i386
    bytes[header + 5] = 0x01;
    put_32(bytes, header + 8, stamp);
    return bytes;
}

const std::vector<std::string>& archive_names() {
    static const std::vector<std::string> names{"d2data.mpq",   "d2exp.mpq",   "d2char.mpq",   "d2sfx.mpq",
                                                "d2speech.mpq", "d2music.mpq", "d2video.mpq", "d2xmusic.mpq",
                                                "d2xtalk.mpq",  "d2xvideo.mpq"};
    return names;
}

std::expected<void, std::string> make_fake_game(const std::filesystem::path& folder, const FakeGameOptions& options) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(folder.string() + " could not be made (" + ec.message() + ").");
    if (auto done = write(folder / "Game.exe", pe_image(0x3F8A5C50, 4096)); !done) return done;
    if (auto done = write(folder / "Fog.dll", pe_image(options.fog_stamp)); !done) return done;
    if (auto done = write(folder / "D2gfx.dll", pe_image(D2GFX_110F_STAMP)); !done) return done;
    unsigned seed = 1;
    for (const auto& name : archive_names())
        if (auto done = write_archive(folder / name, options.archive_bytes, seed++); !done) return done;
    return {};
}

}  // namespace larkspire::realm
