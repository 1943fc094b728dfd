#include "app/ui/textures.h"

#include <GL/gl.h>
#include <stb_image.h>

#include <cstdint>

#include "app/ui/theme.h"
#include "core/art.h"
#include "platform/file_system.h"
#include "core/names.h"

namespace larkspire::ui {

namespace {

ImTextureID upload(const unsigned char* rgba, int width, int height, bool repeat) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return ImTextureID{};
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = repeat ? GL_REPEAT : 0x812F;  // GL_CLAMP_TO_EDGE
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(texture));
}

void release(ImTextureID texture) {
    const auto name = static_cast<GLuint>(reinterpret_cast<std::intptr_t>(texture));
    if (name != 0) glDeleteTextures(1, &name);
}

}  // namespace

ImTextureID make_stone_texture() {
    const auto pixels = make_stone_pixels();
    return upload(pixels.data(), 256, 256, true);
}

void draw_stone(ImDrawList* draw, ImTextureID stone, const Rect& r) {
    draw->AddRectFilled(at(r.left, r.top), at(r.right, r.bottom), INK);
    if (stone) draw->AddImage(stone, at(r.left, r.top), at(r.right, r.bottom), at(0, 0), at(r.width() / 256, r.height() / 256));
    // The vignette: each side shaded from ink at 170/255 on the edge to nothing at an inner rectangle.
    const float ix = 0.22f * r.width(), iy = 0.22f * r.height();
    const ImVec2 outer[4] = {at(r.left, r.top), at(r.right, r.top), at(r.right, r.bottom), at(r.left, r.bottom)};
    const ImVec2 inner[4] = {at(r.left + ix, r.top + iy), at(r.right - ix, r.top + iy), at(r.right - ix, r.bottom - iy),
                             at(r.left + ix, r.bottom - iy)};
    const ImU32 dark = rgb(0, 0, 0, 170), clear = rgb(0, 0, 0, 0);
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    for (int side = 0; side < 4; ++side) {
        const int next = (side + 1) % 4;
        draw->PrimReserve(6, 4);
        draw->PrimWriteVtx(outer[side], uv, dark);
        draw->PrimWriteVtx(outer[next], uv, dark);
        draw->PrimWriteVtx(inner[next], uv, clear);
        draw->PrimWriteVtx(inner[side], uv, clear);
        const auto base = static_cast<ImDrawIdx>(draw->_VtxCurrentIdx - 4);
        draw->PrimWriteIdx(base);
        draw->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1));
        draw->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
        draw->PrimWriteIdx(base);
        draw->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
        draw->PrimWriteIdx(static_cast<ImDrawIdx>(base + 3));
    }
}

ArtSet::~ArtSet() {
    for (auto& [id, picture] : pictures) release(picture.texture);
}

const ArtTexture* ArtSet::find(std::string_view id) const {
    const auto found = pictures.find(id);
    return found == pictures.end() ? nullptr : &found->second;
}

void load_art_set(ArtSet& art, const std::filesystem::path& launcher_folder, std::uint64_t generation,
                  platform::FileSystem& fs) {
    if (art.loaded && art.generation == generation) return;
    art.loaded = true;
    art.generation = generation;
    for (const auto& entry : ART_ENTRIES) {
        if (entry.font) continue;
        const auto bytes = platform::read_bytes(fs, art_path(launcher_folder, entry.file));
        if (!bytes) continue;
        int width = 0, height = 0, channels = 0;
        unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes->data()),
                                                      static_cast<int>(bytes->size()), &width, &height, &channels, 4);
        if (!pixels) continue;
        if (width > 0 && height > 0 && width <= 4096 && height <= 4096) {
            const ImTextureID texture = upload(pixels, width, height, false);
            auto& slot = art.pictures[std::string(entry.id)];
            release(slot.texture);
            slot = {texture, static_cast<float>(width), static_cast<float>(height)};
        }
        stbi_image_free(pixels);
    }
    // The realm's two fonts: used only when they look like fonts; kept as they are when neither is there.
    const auto font = [&](std::string_view file) -> std::optional<std::string> {
        auto bytes = platform::read_bytes(fs, art_path(launcher_folder, file));
        if (!bytes || !content_looks_right(*bytes, true)) return std::nullopt;
        return std::move(*bytes);
    };
    auto exocet = font("exocet.otf"), formal = font("formal.ttf");
    if (!exocet && !formal) return;
    art.exocet = std::move(exocet);  // the window bakes them into its fonts when they differ
    art.formal = std::move(formal);
}

HomePictures::~HomePictures() {
    for (auto& [hash, picture] : textures) release(picture.texture);
}

const ArtTexture* HomePictures::find(std::string_view sha256) const {
    const auto found = textures.find(sha256);
    return found == textures.end() ? nullptr : &found->second;
}

void load_home_pictures(HomePictures& pictures, const std::filesystem::path& launcher_folder, std::uint64_t generation,
                        const std::vector<std::string>& hashes, platform::FileSystem& fs) {
    if (pictures.generation != generation) {
        pictures.generation = generation;
        pictures.failed.clear();  // the cache may hold them now
    }
    for (const auto& hash : hashes) {
        if (pictures.textures.contains(hash) || pictures.failed.contains(hash)) continue;
        const auto bytes = platform::read_bytes(fs, picture_path(launcher_folder, hash));
        if (!bytes) {
            pictures.failed.insert(hash);
            continue;
        }
        int width = 0, height = 0, channels = 0;
        unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes->data()),
                                                      static_cast<int>(bytes->size()), &width, &height, &channels, 4);
        // A picture that does not decode stays without a texture (and is tried again next frame only if it
        // changed, which a hash-named file never does), so remember it with the unreadable ones.
        if (pixels && width > 0 && height > 0 && width <= 8192 && height <= 8192) {
            pictures.textures[hash] = {upload(pixels, width, height, false), static_cast<float>(width), static_cast<float>(height)};
        } else {
            pictures.failed.insert(hash);
        }
        if (pixels) stbi_image_free(pixels);
    }
}

}  // namespace larkspire::ui
