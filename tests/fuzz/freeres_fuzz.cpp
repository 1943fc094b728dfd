// libFuzzer target for SGD2FreeResolution.json: choosing any resolution the file lists succeeds, the file then
// reads with that resolution current, and nothing but the mode changed in the document.
#define FUZZ_TARGET "freeres_fuzz"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/freeres.h"
#include "fuzz_check.h"

namespace {

using nlohmann::ordered_json;

// The document with the mode taken out where the reader finds the settings: the top, or the first member that
// holds the list.
ordered_json without_mode(std::string_view text) {
    while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    ordered_json document = ordered_json::parse(text.begin(), text.end());
    if (document.contains("Ingame Resolutions")) {
        document.erase("Ingame Resolution Mode");
        return document;
    }
    for (auto& [key, member] : document.items())
        if (member.is_object() && member.contains("Ingame Resolutions")) {
            member.erase("Ingame Resolution Mode");
            break;
        }
    return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace larkspire;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto read = read_freeres(input);
    if (!read) return 0;
    for (std::size_t i = 0; i < read->resolutions.size() && i < 3; ++i) {
        const std::string& chosen = read->resolutions[i];
        const auto written = set_freeres(input, chosen);
        FUZZ_CHECK(written.has_value());
        const auto again = read_freeres(*written);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(again->resolutions == read->resolutions);
        FUZZ_CHECK(again->current.has_value());
        FUZZ_CHECK(normalise_resolution(*again->current) == normalise_resolution(chosen));
        FUZZ_CHECK(without_mode(*written) == without_mode(input));
    }
    return 0;
}
