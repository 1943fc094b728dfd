#include "platform/elevated.h"

namespace larkspire::platform {

namespace {

// There is no Windows Security here, so nothing is ever excluded and nothing is run.
class NoElevation : public ElevatedStarter {
public:
    bool has_windows_security() const override { return false; }
    ElevatedEnding run(const std::filesystem::path&, std::string_view, std::uintptr_t, std::chrono::milliseconds) override {
        return {ElevatedEnding::Kind::StartFailed, 50};  // ERROR_NOT_SUPPORTED
    }
};

}  // namespace

ElevatedStarter& system_elevated_starter() {
    static NoElevation runner;
    return runner;
}

}  // namespace larkspire::platform
