// libFuzzer target for the home page's content from a manifest's "home": whatever the realm sends, the page gets
// at most three cards, links that are web links, and pictures named by hash within their size limit.
#define FUZZ_TARGET "home_fuzz"
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/home.h"
#include "core/json_reading.h"
#include "core/manifest.h"
#include "core/text.h"
#include "fuzz_check.h"

namespace {
void check_picture(const std::optional<larkspire::PictureRef>& picture) {
    if (!picture) return;
    FUZZ_CHECK(larkspire::is_sha256_text(picture->sha256));
    FUZZ_CHECK(picture->size <= larkspire::PICTURE_SIZE_LIMIT);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace larkspire;
    const auto document = parse_json_strict(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document) return 0;
    const HomeContent home = read_home(*document);
    FUZZ_CHECK(home.cards.size() <= 3);
    check_picture(home.art);
    for (const NewsCard& card : home.cards) {
        FUZZ_CHECK(card.url.empty() || is_web_link(card.url));
        check_picture(card.image);
    }
    if (home.patch) FUZZ_CHECK(home.patch->url.empty() || is_web_link(home.patch->url));
    return 0;
}
