// libFuzzer target for the build stamp read from a program's first bytes: a stamp comes only from an "MZ" header
// whose PE header lies inside the bytes given, and it is the stamp that header holds.
#define FUZZ_TARGET "pe_stamp_fuzz"
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/base.h"
#include "fuzz_check.h"

namespace {
std::uint32_t le32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto stamp = larkspire::base::read_build_stamp(std::span<const unsigned char>(data, size));
    if (!stamp) return 0;
    FUZZ_CHECK(size >= 0x40 && data[0] == 'M' && data[1] == 'Z');
    const std::uint64_t pe = le32(data + 0x3C);
    FUZZ_CHECK(pe + 12 <= size);
    FUZZ_CHECK(data[pe] == 'P' && data[pe + 1] == 'E' && data[pe + 2] == 0 && data[pe + 3] == 0);
    FUZZ_CHECK(*stamp == le32(data + pe + 8));
    (void)larkspire::base::build_date(*stamp);
    return 0;
}
