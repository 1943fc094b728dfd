#include "realm/authenticode.h"

#include <cstdint>
#include <cstring>
#include <system_error>
#include <fmt/format.h>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "core/names.h"
#include "core/text.h"

namespace larkspire::realm {

namespace {

std::uint32_t read_u32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::uint16_t read_u16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

}  // namespace

bool has_authenticode_signature(std::string_view bytes) {
    if (bytes.size() < 0x40 || bytes.substr(0, 2) != "MZ") return false;
    const std::size_t pe = read_u32(bytes, 0x3C);
    if (pe > bytes.size() || bytes.size() - pe < 24 + 2 || bytes.substr(pe, 4) != std::string_view("PE\0\0", 4))
        return false;
    const std::size_t optional = pe + 24;
    const std::uint16_t magic = read_u16(bytes, optional);
    // The data directories follow the fixed part of the optional header, which is longer in PE32+.
    const std::size_t count_at = optional + (magic == 0x20b ? 108 : magic == 0x10b ? 92 : 0);
    if (count_at == optional || bytes.size() < count_at + 4) return false;
    constexpr std::size_t security = 4;  // the certificate table's entry
    if (read_u32(bytes, count_at) <= security) return false;
    const std::size_t entry = count_at + 4 + security * 8;
    if (bytes.size() < entry + 8) return false;
    return read_u32(bytes, entry + 4) != 0;
}

std::expected<void, std::string> sign_authenticode(const std::filesystem::path& exe, const std::filesystem::path& pfx,
                                                   std::string_view password, std::string_view description) {
    const std::string shown = utf8_of(exe);
#ifdef _WIN32
    (void)pfx, (void)password, (void)description;
    return std::unexpected(fmt::format("{} was not signed: this tool signs with osslsigncode, on Linux.", shown));
#else
    auto signed_copy = exe;
    signed_copy += ".sign-tmp";
    std::error_code ignored;
    std::filesystem::remove(signed_copy, ignored);
    const std::vector<std::string> arguments = {"osslsigncode", "sign", "-pkcs12", pfx.string(), "-readpass", "/dev/stdin",
                                                "-h", "sha256", "-n", std::string(description), "-in", exe.string(),
                                                "-out", signed_copy.string()};
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return std::unexpected(fmt::format("{} was not signed ({}).", shown, std::strerror(errno)));
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]), ::close(input[1]);
        return std::unexpected(fmt::format("{} was not signed ({}).", shown, std::strerror(errno)));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "osslsigncode", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(input[1]), ::close(output[0]);
        if (spawned == ENOENT)
            return std::unexpected(fmt::format("{} was not signed: osslsigncode is not installed (Debian: apt-get "
                                               "install osslsigncode).", shown));
        return std::unexpected(fmt::format("{} was not signed ({}).", shown, std::strerror(spawned)));
    }
    // The password, then the end of it: osslsigncode reads it as the file /dev/stdin.
    for (std::string_view rest = password; !rest.empty();) {
        const ssize_t wrote = ::write(input[1], rest.data(), rest.size());
        if (wrote <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(wrote));
    }
    ::close(input[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
    ::close(output[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !std::filesystem::exists(signed_copy, ignored)) {
        std::filesystem::remove(signed_copy, ignored);
        // osslsigncode's first line says what went wrong (a wrong password, a file it cannot read).
        std::string why = std::string(trim(said.substr(0, said.find('\n'))));
        if (why.empty()) why = "osslsigncode failed";
        return std::unexpected(fmt::format("{} was not signed ({}).", shown, why));
    }
    std::error_code ec;
    std::filesystem::permissions(signed_copy, std::filesystem::status(exe, ec).permissions(), ec);
    if (!ec) std::filesystem::rename(signed_copy, exe, ec);
    if (ec) {
        std::filesystem::remove(signed_copy, ignored);
        return std::unexpected(fmt::format("{} was not signed ({}).", shown, ec.message()));
    }
    return {};
#endif
}

}  // namespace larkspire::realm
