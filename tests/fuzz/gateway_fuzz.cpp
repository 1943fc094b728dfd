// libFuzzer target for the game's gateway list (a REG_MULTI_SZ value): its lines come back from their bytes
// unchanged, and whatever list was there, the list written leads the game to the realm by default.
#define FUZZ_TARGET "gateway_fuzz"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/play.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace larkspire;
    const std::vector<std::string> lines = multi_sz_lines(std::string_view(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(multi_sz_lines(multi_sz_bytes(lines)) == lines);
    const auto with_realm = gateway_lines_with(lines, "play.example", "Winter");
    FUZZ_CHECK(gateway_reach(with_realm, "play.example").kind == GatewayReach::Kind::AtDefault);
    FUZZ_CHECK(gateway_lines_with(with_realm, "play.example", "Winter") == with_realm);
    (void)gateway_reach(lines, "play.example");
    return 0;
}
