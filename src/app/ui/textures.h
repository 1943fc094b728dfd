// Pictures on the card: the stone, the realm's art set and the home page's pictures.
#pragma once

#include "platform/file_system.h"

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/theme.h"

namespace larkspire::ui {

// The stone texture, made once; 0 when the driver would not take it.
ImTextureID make_stone_texture();

void draw_stone(ImDrawList* draw, ImTextureID stone, const Rect& r);

struct ArtTexture {
    ImTextureID texture{};
    float width = 0, height = 0;
};

// The realm's art pictures as textures, loaded again when the art cache says they changed.
struct ArtSet {
    std::map<std::string, ArtTexture, std::less<>> pictures;
    bool loaded = false;
    std::uint64_t generation = 0;
    std::optional<std::string> exocet, formal;  // the downloaded fonts' bytes, when usable
    ~ArtSet();
    const ArtTexture* find(std::string_view id) const;
};

// Loads the art cache's pictures unless the set was loaded for this generation already.
void load_art_set(ArtSet& art, const std::filesystem::path& launcher_folder, std::uint64_t generation,
                  platform::FileSystem& fs);

// The home page's pictures (the hero and the news cards' images) as textures by their hash. A hash whose file
// could not be read is not tried again until the art cache says it stored new pictures.
struct HomePictures {
    std::map<std::string, ArtTexture, std::less<>> textures;
    std::set<std::string, std::less<>> failed;
    std::optional<std::uint64_t> generation;
    ~HomePictures();
    const ArtTexture* find(std::string_view sha256) const;
};

// Loads the listed pictures that have no texture yet (PNG or JPEG, at most 8192 on a side).
void load_home_pictures(HomePictures& pictures, const std::filesystem::path& launcher_folder, std::uint64_t generation,
                        const std::vector<std::string>& hashes, platform::FileSystem& fs);

}  // namespace larkspire::ui
