#include "platform/posix/wine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

extern char** environ;

namespace larkspire::platform::posix {

std::optional<std::filesystem::path> find_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        const std::string candidate = std::string(folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

namespace {

// The start of a file, up to `size` bytes.
std::string head_of(const std::filesystem::path& file, std::size_t size) {
    std::string text(size, '\0');
    std::FILE* opened = std::fopen(file.c_str(), "rb");
    if (!opened) return {};
    text.resize(std::fread(text.data(), 1, size, opened));
    std::fclose(opened);
    return text;
}

// An ELF program's word size: 32 or 64; 0 for anything else.
int elf_bits(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return 0;
    const std::string head = head_of(file, 5);
    if (head.size() < 5 || !head.starts_with("\x7f" "ELF")) return 0;
    return head[4] == 1 ? 32 : head[4] == 2 ? 64 : 0;
}

// A 64-bit Wine loader's install has a 32-bit part: a 32-bit loader beside it, or the 32-bit Windows side that
// WoW64 runs 32-bit programs with (i386-windows/ntdll.dll in one of the places Wine's packages put it).
bool has_32_bit_part(const std::filesystem::path& loader) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = loader.parent_path(), above = folder.parent_path();
    if (elf_bits(folder / "wine") == 32) return true;
    for (const fs::path& base : {folder, above, above / "lib", above / "lib64", above / "lib32"}) {
        std::vector<fs::path> places{base / "i386-windows", base / "wine/i386-windows"};
        for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().ends_with("-linux-gnu")) places.push_back(it->path() / "wine/i386-windows");
        for (const fs::path& place : places)
            if (fs::is_regular_file(place / "ntdll.dll", ec)) return true;
    }
    return false;
}

// What a wine program runs 32-bit programs with: a loader, or a script (a wrapper, Debian's own) naming loaders
// or further scripts; the first 32-bit loader, or 64-bit one with a 32-bit part, says yes.
std::optional<bool> runs_32_bit(const std::filesystem::path& program, int depth) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path wine = fs::canonical(program, ec);
    if (ec) return std::nullopt;
    switch (elf_bits(wine)) {
        case 32: return true;
        case 64: return has_32_bit_part(wine);
        default: break;
    }
    const std::string script = head_of(wine, 64 << 10);
    if (depth >= 4 || !script.starts_with("#!")) return std::nullopt;
    std::optional<bool> verdict;
    for (std::size_t at = script.find('\n'); at != std::string::npos && (at = script.find('/', at)) != std::string::npos;) {
        const std::size_t end = std::min(script.find_first_of(" \t\r\n\"'`;|&()=$<>", at), script.size());
        const fs::path named(script.substr(at, end - at));
        at = end;
        if (!named.filename().string().starts_with("wine")) continue;
        const std::optional<bool> found = runs_32_bit(named, depth + 1);
        if (found == true) return true;
        if (found) verdict = false;
    }
    return verdict;
}

}  // namespace

std::optional<bool> wine_runs_32_bit() {
    const auto found = find_on_path("wine");
    if (!found) return std::nullopt;
    return runs_32_bit(*found, 0);
}

std::optional<std::string> wine_prefix_problem() {
    namespace fs = std::filesystem;
    const char* set = std::getenv("WINEPREFIX");
    if (!set || !*set) return std::nullopt;
    const fs::path prefix(set);
    if (!prefix.is_absolute()) return std::string(set) + " is not an absolute path";
    struct stat seen {};
    if (::stat(set, &seen) == 0) {
        if (!S_ISDIR(seen.st_mode)) return std::string(set) + " is a file, not a folder";
        if (seen.st_uid != ::getuid()) return std::string(set) + " belongs to another user";
        return std::nullopt;
    }
    // Wine makes the prefix's own folder, and only that one.
    fs::path whole = prefix.lexically_normal();
    if (!whole.has_filename()) whole = whole.parent_path();
    const fs::path parent = whole.parent_path();
    const std::string named = parent.string();
    if (::stat(named.c_str(), &seen) != 0) return std::string(set) + " cannot be made, as " + named + " does not exist";
    if (!S_ISDIR(seen.st_mode)) return std::string(set) + " cannot be made, as " + named + " is a file, not a folder";
    if (::access(named.c_str(), W_OK | X_OK) != 0) return std::string(set) + " cannot be made in " + named + ", which is not yours to write";
    return std::nullopt;
}

bool is_windows_program(const std::filesystem::path& program) {
    const std::string extension = program.extension().string();
    if (extension.size() != 4 || extension[0] != '.' || (extension[1] | 0x20) != 'e' || (extension[2] | 0x20) != 'x' ||
        (extension[3] | 0x20) != 'e')
        return false;
    char head[2] = {};
    std::FILE* file = std::fopen(program.c_str(), "rb");
    if (!file) return false;
    const bool read = std::fread(head, 1, 2, file) == 2;
    std::fclose(file);
    return read && head[0] == 'M' && head[1] == 'Z';
}

bool is_32_bit_windows_program(const std::filesystem::path& program) {
    unsigned char head[4096] = {};
    std::FILE* file = std::fopen(program.c_str(), "rb");
    if (!file) return false;
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (got < 0x40 || head[0] != 'M' || head[1] != 'Z') return false;
    const std::size_t pe = head[0x3c] | head[0x3d] << 8 | head[0x3e] << 16 | static_cast<std::size_t>(head[0x3f]) << 24;
    if (pe > got - 6 || head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] != 0 || head[pe + 3] != 0) return false;
    return (head[pe + 4] | head[pe + 5] << 8) == 0x14c;
}

std::string wine_path(const std::filesystem::path& path) {
    std::string text = "Z:" + path.string();
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

std::optional<int> wait_for_exit(int pid, std::optional<std::chrono::steady_clock::time_point> deadline) {
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, deadline ? WNOHANG : 0);
        if (done == pid) return status;
        if (done < 0 && errno != EINTR) return 0;
        if (deadline && std::chrono::steady_clock::now() >= *deadline) return std::nullopt;
        if (deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<int> spawn_quietly(const char* program, std::vector<std::string> words, char* const* environment) {
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Wine's background processes keep a caller's output open; theirs go nowhere.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, program, &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return std::nullopt;
    return pid;
}

std::optional<int> run_wine(const std::vector<std::string>& arguments, std::chrono::seconds limit) {
    std::vector<std::string> words{"wine"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const auto started = spawn_quietly("wine", std::move(words), environ);
    if (!started) return std::nullopt;
    const pid_t pid = *started;

    const auto status = wait_for_exit(pid, std::chrono::steady_clock::now() + limit);
    if (!status) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    return WIFEXITED(*status) ? std::optional(WEXITSTATUS(*status)) : std::nullopt;
}

}  // namespace larkspire::platform::posix
