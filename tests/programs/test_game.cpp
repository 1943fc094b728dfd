// A stand-in for the game: records how it was started, then waits or exits as told.
//   LARKSPIRE_TEST_GAME_RECORD  the file to write (default: test-game.txt in the working folder)
//   LARKSPIRE_TEST_GAME_UNTIL   a file whose appearance ends the wait (at most a minute)
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
    const char* record = std::getenv("LARKSPIRE_TEST_GAME_RECORD");
    std::ofstream out(record ? record : "test-game.txt", std::ios::binary | std::ios::trunc);
    for (int i = 1; i < argc; ++i) out << "argument: " << argv[i] << "\n";
    std::error_code ec;
    out << "folder: " << std::filesystem::current_path(ec).string() << "\n";
    const char* layer = std::getenv("__COMPAT_LAYER");
    out << "__COMPAT_LAYER: " << (layer ? layer : "(unset)") << "\n";
    out.close();

    if (const char* until = std::getenv("LARKSPIRE_TEST_GAME_UNTIL")) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!std::filesystem::exists(until, ec) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}
