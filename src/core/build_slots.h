// What a launcher build carries in its data besides its code: the realm's site address (core/site.h) and, beside
// it, up to two public keys the realm's file list must be signed with. Read from this build, or from the bytes of
// another one (a self-update's new build).
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/minisign.h"
#include "core/site.h"

namespace larkspire {

inline constexpr std::size_t KEY_MARKER_SIZE = 20;
inline constexpr std::size_t KEY_SLOT_KEYS = 2;  // the current key and the next one
inline constexpr std::size_t KEY_FIELD_SIZE = KEY_SLOT_KEYS * PUBLIC_KEY_BYTES;
inline constexpr std::size_t KEY_SLOT_SIZE = KEY_MARKER_SIZE + KEY_FIELD_SIZE;

using KeySlot = std::array<unsigned char, KEY_SLOT_SIZE>;

// The markers the publishing tool looks for. Made at run time, so that no other copy of them stands in a build.
std::string site_slot_marker();
std::string key_slot_marker();

// The key slot as it stands in this executable's file right now.
KeySlot read_key_slot();
// The keys of a key field (the bytes after the marker): each present entry, in order; an entry of zeros is none.
std::vector<PublicKey> parse_key_field(const unsigned char* field, std::size_t size);
// This build's keys; none for a build that takes the realm's lists unsigned.
std::vector<PublicKey> stamped_keys();

// Every place the marker stands in the bytes.
std::vector<std::size_t> find_markers(std::string_view bytes, std::string_view marker);

struct BuildSlots {
    std::optional<std::string> site;  // nothing: the build names no site of its own
    std::vector<PublicKey> keys;
};
// Another build's slots, or why it has none the launcher could read (no site slot, or more than one of either).
std::expected<BuildSlots, std::string> read_build_slots(std::string_view bytes);

}  // namespace larkspire
