#include "core/build_slots.h"

#include <algorithm>

namespace larkspire {

namespace {

std::string reversed(std::string_view text) { return std::string(text.rbegin(), text.rend()); }

}  // namespace

std::string site_slot_marker() { return reversed("@@LRU-ETIS-MLAER2D@@"); }
std::string key_slot_marker() { return reversed("@@YEK-ETIS-MLAER2D@@"); }

std::vector<PublicKey> parse_key_field(const unsigned char* field, std::size_t size) {
    std::vector<PublicKey> keys;
    for (std::size_t at = 0; at + PUBLIC_KEY_BYTES <= size && keys.size() < KEY_SLOT_KEYS; at += PUBLIC_KEY_BYTES)
        if (auto key = public_key_from_bytes(field + at, PUBLIC_KEY_BYTES)) keys.push_back(*key);
    return keys;
}

std::vector<PublicKey> stamped_keys() {
    const KeySlot slot = read_key_slot();
    return parse_key_field(slot.data() + KEY_MARKER_SIZE, KEY_FIELD_SIZE);
}

std::vector<std::size_t> find_markers(std::string_view bytes, std::string_view marker) {
    std::vector<std::size_t> found;
    if (marker.empty()) return found;
    for (std::size_t at = bytes.find(marker); at != std::string_view::npos; at = bytes.find(marker, at + 1))
        found.push_back(at);
    return found;
}

std::expected<BuildSlots, std::string> read_build_slots(std::string_view bytes) {
    const auto sites = find_markers(bytes, site_slot_marker());
    if (sites.size() != 1 || bytes.size() - sites.front() < SITE_SLOT_SIZE)
        return std::unexpected(std::string(sites.empty() ? "it has no site slot" : "it has more than one site slot"));
    BuildSlots slots;
    slots.site = parse_site_field(reinterpret_cast<const unsigned char*>(bytes.data() + sites.front()), SITE_SLOT_SIZE);
    const auto keys = find_markers(bytes, key_slot_marker());
    if (keys.size() > 1) return std::unexpected(std::string("it has more than one key slot"));
    if (keys.size() == 1 && bytes.size() - keys.front() >= KEY_SLOT_SIZE)
        slots.keys = parse_key_field(reinterpret_cast<const unsigned char*>(bytes.data() + keys.front() + KEY_MARKER_SIZE),
                                     KEY_FIELD_SIZE);
    return slots;
}

}  // namespace larkspire
