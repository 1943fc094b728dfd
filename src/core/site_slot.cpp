// The site slot: real initialised bytes in the executable's data, so the publishing tool can find the marker
// in the file and write another address after it without touching any other byte.
#include "core/build_slots.h"
#include "core/site.h"
#include "site_slot_bytes.h"  // generated: the marker and the build's default address, as bytes

extern "C" {
// Not const and with external linkage, so it lands in writable initialised data and is never folded.
[[gnu::used]] unsigned char larkspire_site_slot[larkspire::SITE_SLOT_SIZE] = {LARKSPIRE_SITE_SLOT_BYTES};
// The realm's public keys, stamped after the build; all zeros: none, the realm's lists are taken unsigned.
[[gnu::used]] unsigned char larkspire_key_slot[larkspire::KEY_SLOT_SIZE] = {
    '@', '@', 'D', '2', 'R', 'E', 'A', 'L', 'M', '-', 'S', 'I', 'T', 'E', '-', 'K', 'E', 'Y', '@', '@'};
}

namespace larkspire {

SiteSlot read_site_slot() {
    SiteSlot copy{};
    const volatile unsigned char* slot = larkspire_site_slot;
    for (std::size_t i = 0; i < SITE_SLOT_SIZE; ++i) copy[i] = slot[i];
    return copy;
}

KeySlot read_key_slot() {
    KeySlot copy{};
    const volatile unsigned char* slot = larkspire_key_slot;
    for (std::size_t i = 0; i < KEY_SLOT_SIZE; ++i) copy[i] = slot[i];
    return copy;
}

}  // namespace larkspire
