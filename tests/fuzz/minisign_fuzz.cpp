// libFuzzer target for the readers of keys and signatures (a site's signature, an admin's key files) and of a
// build's slots (a self-update's new build): whatever they accept is written back to a text that reads the same.
#define FUZZ_TARGET "minisign_fuzz"
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/build_slots.h"
#include "core/minisign.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace larkspire;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (const auto signature = parse_signature(input)) {
        const auto again = parse_signature(signature_text(*signature, "again"));
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(again->id == signature->id);
        FUZZ_CHECK(again->signature == signature->signature);
        FUZZ_CHECK(again->trusted_comment == signature->trusted_comment);
        FUZZ_CHECK(again->global_signature == signature->global_signature);
        FUZZ_CHECK(again->prehashed == signature->prehashed);
    } else {
        FUZZ_CHECK(!signature.error().empty());
    }
    if (const auto key = parse_public_key(input)) {
        const auto again = parse_public_key(public_key_text(*key));
        FUZZ_CHECK(again.has_value() && *again == *key);
    }
    if (const auto secret = parse_secret_key(input)) {
        const auto again = parse_secret_key(secret_key_text(*secret));
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(again->encrypted == secret->encrypted && again->keynum_sk == secret->keynum_sk);
        FUZZ_CHECK(again->salt == secret->salt && again->opslimit == secret->opslimit);
    }
    if (const auto decoded = base64_decode(input)) FUZZ_CHECK(base64_encode(decoded->data(), decoded->size()) == input);

    FUZZ_CHECK(parse_key_field(data, size).size() <= KEY_SLOT_KEYS);
    if (const auto slots = read_build_slots(input)) {
        FUZZ_CHECK(slots->keys.size() <= KEY_SLOT_KEYS);
        if (slots->site) FUZZ_CHECK(slots->site->starts_with("http://") || slots->site->starts_with("https://"));
    }
    return 0;
}
