// libFuzzer target for .reg files: whatever keys and values a file yields are written and read back the same.
#define FUZZ_TARGET "regfile_fuzz"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/regfile.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace larkspire;
    const auto keys = parse_reg_file(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string bytes = reg_file_bytes(keys);
    FUZZ_CHECK(parse_reg_file(bytes) == keys);
    FUZZ_CHECK(reg_file_bytes(parse_reg_file(bytes)) == bytes);
    return 0;
}
