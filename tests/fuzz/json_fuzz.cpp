// libFuzzer target for JSON reading: the quick reader takes exactly what the library takes, to the same values
// (refusing besides only keys given twice and nesting past the limit), and the manifest and state readers never
// crash on anything.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/json_reading.h"
#include "core/manifest.h"
#include "core/state.h"
#include "support/json_same.h"

namespace {

using nlohmann::json;

void check_at(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "json_fuzz: the property checked at line %d does not hold\n", line);
    std::abort();
}
#define check(condition) check_at((condition), __LINE__)


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto ours = larkspire::parse_json_strict(input);
    json theirs;
    bool theirs_ok = true;
    try {
        theirs = json::parse(input);
    } catch (const json::exception&) {
        theirs_ok = false;
    }
    if (ours) {
        check(theirs_ok);
        check(larkspire::testing::same_json(*ours, theirs));
    } else if (!ours.error().starts_with("duplicate field") && !ours.error().starts_with("nested more than")) {
        check(!theirs_ok);
    }
    (void)larkspire::parse_manifest(input);
    (void)larkspire::parse_state(input);
    return 0;
}
