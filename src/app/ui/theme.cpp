#include "app/ui/theme.h"

#include <GL/gl.h>
#include <stb_image.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/art.h"
#include "core/files.h"
#include "core/names.h"
#include "core/text.h"
#include "platform/environment.h"
#include "platform/file_system.h"

// The fonts are compiled in from the packages scripts/setup installs.
extern const unsigned char font_cinzel[];
extern const std::size_t font_cinzel_size;
extern const unsigned char font_cormorant[];
extern const std::size_t font_cormorant_size;
extern const unsigned char font_cormorant_bold[];
extern const std::size_t font_cormorant_bold_size;
extern const unsigned char font_fallback[];
extern const std::size_t font_fallback_size;

namespace larkspire::ui {

namespace {

ImVec4 colour(ImU32 c, float alpha = -1) {
    ImVec4 v = ImGui::ColorConvertU32ToFloat4(c);
    if (alpha >= 0) v.w = alpha;
    return v;
}

const ImWchar* extra_ranges() {
    static const ImWchar extra[] = {0x2010, 0x2027, 0x2190, 0x21FF, 0x2699, 0x2699, 0x2700, 0x27BF, 0};
    return extra;
}

// A family at one size: its first font, then (merged, for the glyphs it lacks) the rest of its list and the
// symbol fallback.
ImFont* add_family(std::initializer_list<std::pair<const unsigned char*, std::size_t>> list, float pixels) {
    ImGuiIO& io = ImGui::GetIO();
    ImFont* font = nullptr;
    for (const auto& [bytes, size] : list) {
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;  // the bytes live in the program or in the art set
        config.MergeMode = font != nullptr;
        ImFont* added = io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes), static_cast<int>(size), pixels,
                                                       &config, io.Fonts->GetGlyphRangesDefault());
        if (!font) font = added;
    }
    ImFontConfig merge;
    merge.FontDataOwnedByAtlas = false;
    merge.MergeMode = true;
    io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(font_fallback), static_cast<int>(font_fallback_size),
                                   pixels, &merge, extra_ranges());
    return font;
}

}  // namespace

Fonts install_fonts(const std::string* exocet, const std::string* formal) {
    ImGui::GetIO().Fonts->Clear();
    using Bytes = std::pair<const unsigned char*, std::size_t>;
    const Bytes cinzel{font_cinzel, font_cinzel_size}, cormorant{font_cormorant, font_cormorant_size};
    const Bytes bold{font_cormorant_bold, font_cormorant_bold_size};
    const auto bytes = [](const std::string* font) {
        return Bytes{reinterpret_cast<const unsigned char*>(font->data()), font->size()};
    };
    const auto proportional = [&](float pixels) {
        return formal ? add_family({bytes(formal), cormorant}, pixels) : add_family({cormorant}, pixels);
    };
    const auto display = [&](float pixels) {
        return exocet ? add_family({bytes(exocet), cinzel}, pixels) : add_family({cinzel}, pixels);
    };
    Fonts fonts;
    fonts.body = proportional(17);  // the toolkit's default: the first added
    fonts.heading = display(26);
    fonts.button = display(14);
    fonts.small = proportional(15);
    fonts.strong = add_family({bold}, 17);
    return fonts;
}

void apply_style() {
    ImGuiStyle& style = ImGui::GetStyle();
    ImGui::StyleColorsDark(&style);  // the same look whatever the system's theme
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = colour(PARCHMENT);
    c[ImGuiCol_TextDisabled] = colour(rgb(107, 96, 76));
    c[ImGuiCol_WindowBg] = colour(INK);
    c[ImGuiCol_ChildBg] = colour(INK, 240 / 255.0f);
    c[ImGuiCol_PopupBg] = colour(rgb(7, 6, 5));
    c[ImGuiCol_Border] = colour(BRONZE);
    c[ImGuiCol_FrameBg] = colour(rgb(7, 6, 5));
    c[ImGuiCol_FrameBgHovered] = colour(rgb(33, 27, 20));
    c[ImGuiCol_FrameBgActive] = colour(rgb(42, 34, 24));
    c[ImGuiCol_Button] = colour(rgb(22, 19, 15));
    c[ImGuiCol_ButtonHovered] = colour(rgb(33, 27, 20));
    c[ImGuiCol_ButtonActive] = colour(rgb(42, 34, 24));
    c[ImGuiCol_CheckMark] = colour(ACCENT);
    c[ImGuiCol_SliderGrab] = colour(BRONZE);
    c[ImGuiCol_SliderGrabActive] = colour(ACCENT);
    c[ImGuiCol_TextSelectedBg] = colour(ACCENT, 90 / 255.0f);
    c[ImGuiCol_ScrollbarBg] = colour(rgb(22, 19, 15));
    c[ImGuiCol_ScrollbarGrab] = colour(rgb(33, 27, 20));
    // Scroll bars in the widget fills: opaque at rest and while active, 0.6 while hovered or dragged.
    c[ImGuiCol_ScrollbarGrabHovered] = colour(rgb(33, 27, 20), 0.6f);
    c[ImGuiCol_ScrollbarGrabActive] = colour(rgb(42, 34, 24), 0.6f);
    c[ImGuiCol_Separator] = colour(rgb(42, 36, 27));
    c[ImGuiCol_TitleBg] = colour(rgb(22, 19, 15));
    c[ImGuiCol_TitleBgActive] = colour(rgb(33, 27, 20));
    c[ImGuiCol_TitleBgCollapsed] = colour(rgb(22, 19, 15));
    c[ImGuiCol_ModalWindowDimBg] = colour(INK, 0.55f);
    c[ImGuiCol_NavHighlight] = colour(ACCENT);
    c[ImGuiCol_Header] = colour(ACCENT, 90 / 255.0f);
    c[ImGuiCol_HeaderHovered] = colour(rgb(33, 27, 20));
    c[ImGuiCol_HeaderActive] = colour(rgb(42, 34, 24));
    style.WindowRounding = style.ChildRounding = style.FrameRounding = style.PopupRounding = 0;
    style.ScrollbarRounding = style.GrabRounding = style.TabRounding = 0;
    style.WindowBorderSize = 1;
    style.FrameBorderSize = 1;
    style.ItemSpacing = ImVec2(10, 8);
    style.FramePadding = ImVec2(14, 6);
    style.ScrollbarSize = 10;
    style.GrabMinSize = 12;
}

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

// A border of the given width drawn inside R.
void inner_border(ImDrawList* draw, const Rect& r, float width, ImU32 colour) {
    const float half = width / 2;
    draw->AddRect(at(r.left + half, r.top + half), at(r.right - half, r.bottom - half), colour, 0, 0, width);
}

}  // namespace

ImVec2 pointer() {
    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_AnyWindow) ||
        ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
        return ImVec2(-FLT_MAX, -FLT_MAX);
    return ImGui::GetIO().MousePos;
}

bool pointer_in(const Rect& r) {
    const ImVec2 p = pointer();
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool clicked_in(const Rect& r) {
    if (!pointer_in(r) || !ImGui::IsMouseReleased(ImGuiMouseButton_Left)) return false;
    const ImVec2 p = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

namespace {
std::string controls_now, controls_written;

// The file the control list goes to; read once, and without it nothing is gathered at all.
const std::optional<std::string>& controls_target() {
    static const auto target = platform::environment_variable("LARKSPIRE_UI_MAP");
    return target;
}
}  // namespace

void note_value(std::string_view id, std::string_view text) {
    if (!controls_target()) return;
    controls_now += fill("{} = {}\n", id, text);
}

void note_control(std::string_view id, const Rect& r, bool enabled) {
    if (!controls_target()) return;
    controls_now += fill(enabled ? "{} {} {} {} {}\n" : "{} {} {} {} {} off\n", id, std::to_string(static_cast<int>(r.left)), std::to_string(static_cast<int>(r.top)),
                         std::to_string(static_cast<int>(r.right)), std::to_string(static_cast<int>(r.bottom)));
}

void write_controls() {
    const auto& target = controls_target();
    if (target && controls_now != controls_written) {
        (void)platform::write_replacing(path_from_utf8(*target), controls_now);
        controls_written = controls_now;
    }
    controls_now.clear();
}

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

void load_art_set(ArtSet& art, const std::filesystem::path& launcher_folder, std::uint64_t generation) {
    if (art.loaded && art.generation == generation) return;
    art.loaded = true;
    art.generation = generation;
    for (const auto& entry : ART_ENTRIES) {
        if (entry.font) continue;
        const auto bytes = read_file_bytes(art_path(launcher_folder, entry.file));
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
        auto bytes = read_file_bytes(art_path(launcher_folder, file));
        if (!bytes || !content_looks_right(*bytes, true)) return std::nullopt;
        return std::move(*bytes);
    };
    auto exocet = font("exocet.otf"), formal = font("formal.ttf");
    if (!exocet && !formal) return;
    if (exocet != art.exocet || formal != art.formal) {
        art.exocet = std::move(exocet);
        art.formal = std::move(formal);
        art.fonts_changed = true;
    }
}

HomePictures::~HomePictures() {
    for (auto& [hash, picture] : textures) release(picture.texture);
}

const ArtTexture* HomePictures::find(std::string_view sha256) const {
    const auto found = textures.find(sha256);
    return found == textures.end() ? nullptr : &found->second;
}

void load_home_pictures(HomePictures& pictures, const std::filesystem::path& launcher_folder, std::uint64_t generation,
                        const std::vector<std::string>& hashes) {
    if (pictures.generation != generation) {
        pictures.generation = generation;
        pictures.failed.clear();  // the cache may hold them now
    }
    for (const auto& hash : hashes) {
        if (pictures.textures.contains(hash) || pictures.failed.contains(hash)) continue;
        const auto bytes = read_file_bytes(picture_path(launcher_folder, hash));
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

void draw_nine_slice(ImDrawList* draw, const ArtSet& art, std::string_view id, const NineSlice& slice, const Rect& r,
                     float s) {
    const ArtTexture* picture = art.find(id);
    if (!picture) {
        const auto border = [&](float width, ImU32 colour) { inner_border(draw, r, std::max(1.0f, width * s), colour); };
        if (id == "panel") {
            draw->AddRectFilled(at(r.left, r.top), at(r.right, r.bottom), INK);
            border(11, rgb(58, 49, 34));
        } else if (id == "button") {
            draw->AddRectFilled(at(r.left, r.top), at(r.right, r.bottom), rgb(109, 102, 92));
            border(4, rgb(90, 81, 70));
        } else if (id == "titlebar") {
            draw->AddRectFilled(at(r.left, r.top), at(r.right, r.bottom), rgb(42, 38, 32));
        } else if (id == "still-frame") {
            border(13, rgb(43, 36, 26));
        } else {
            draw->AddRectFilled(at(r.left, r.top), at(r.right, r.bottom), rgb(11, 10, 8));
            border(1, BRONZE);
        }
        return;
    }
    for (const Quad& quad : nine_slice_quads(slice, picture->width, picture->height, r, s))
        draw->AddImage(picture->texture, at(quad.place.left, quad.place.top), at(quad.place.right, quad.place.bottom),
                       at(quad.texture.left, quad.texture.top), at(quad.texture.right, quad.texture.bottom));
}

void draw_rails(ImDrawList* draw, const ArtSet& art, const Rect& r, float s, bool upright) {
    const float band = 66 * s;
    const Rect area{r.left, r.top, r.right, r.top + band};
    const ArtTexture* left = art.find("rail-l");
    const ArtTexture* centre = art.find("rail-c");
    const ArtTexture* right = art.find("rail-r");
    const ArtTexture* middle = art.find("rail-m");
    if (!left || !centre || !right || !middle) {
        draw->AddRectFilled(at(area.left, area.top), at(area.right, area.bottom), rgb(11, 10, 8));
        const float y = upright ? area.top + 2 * s : area.bottom - 2 * s;
        draw->AddLine(at(area.left, y), at(area.right, y), BRONZE, 1);
        return;
    }
    draw->AddRectFilled(at(area.left, area.top), at(area.right, area.bottom), INK);
    draw->PushClipRect(at(area.left, area.top), at(area.right, area.bottom), true);
    // Every piece hangs from the band's top; mirrored, it stands on the band's bottom instead.
    const auto piece = [&](const ArtTexture& picture, float x, float width_used) {
        const float w = picture.width * s, h = picture.height * s;
        const float used = width_used < 0 ? w : width_used;
        const float u = w > 0 ? used / w : 1;
        const float top = upright ? area.top : area.bottom - h;
        draw->AddImage(picture.texture, at(x, top), at(x + used, top + h), at(0, upright ? 0 : 1), at(u, upright ? 1 : 0));
    };
    const float tile = middle->width * s;
    if (tile > 0)
        for (float x = area.left; x < area.right; x += tile) piece(*middle, x, std::min(tile, area.right - x));
    piece(*centre, (area.left + area.right - centre->width * s) / 2, -1);
    piece(*right, area.right - right->width * s, -1);
    piece(*left, area.left, -1);
    draw->PopClipRect();
}

void draw_button(ImDrawList* draw, const ArtSet& art, const Fonts& fonts, const Rect& r, const std::string& label,
                 float size, ButtonState state) {
    draw_nine_slice(draw, art, "button", BUTTON_SLICE, r, 1);
    ImU32 colour = rgb(10, 8, 6);
    if (state == ButtonState::Disabled) {
        draw->AddRectFilled(at(r.left, r.top), at(r.right, r.bottom), rgb(0, 0, 0, 110));
        colour = rgb(42, 38, 32);
    } else if (state == ButtonState::Hovered) {
        draw->AddRectFilled(at(r.left + 2, r.top + 2), at(r.right - 2, r.bottom - 2), rgb(255, 235, 206, 26));
    }
    const ImVec2 extent = fonts.button->CalcTextSizeA(size, FLT_MAX, 0, label.c_str());
    const ImVec2 place = at(std::round((r.left + r.right) / 2 - extent.x / 2 + 0.07f * size),
                            std::round((r.top + r.bottom) / 2 - extent.y / 2));
    const auto text = [&](float dx, float dy, ImU32 c) {
        draw->AddText(fonts.button, size, at(place.x + dx, place.y + dy), c, label.c_str());
    };
    if (state == ButtonState::Selected) {
        for (const auto& [dx, dy] : {std::pair{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}})
            text(dx, dy, rgb(67, 36, 8, 70));
        text(0, 1, INK);
        text(0, 0, ACCENT);
    } else {
        text(0, 1, rgb(255, 255, 255, 90));
        text(0, 0, colour);
    }
}

void draw_plate(ImDrawList* draw, const ArtSet& art, const Fonts& fonts, const Rect& r, const std::string& label, float s) {
    draw_nine_slice(draw, art, "titlebar", TITLEBAR_SLICE, r, s);
    const float size = std::max(11.0f, 14 * s);
    const ImVec2 extent = fonts.button->CalcTextSizeA(size, FLT_MAX, 0, label.c_str());
    const ImVec2 place = at((r.left + r.right - extent.x) / 2, (r.top + r.bottom - extent.y) / 2);
    draw->AddText(fonts.button, size, at(place.x, place.y + 1), INK, label.c_str());
    draw->AddText(fonts.button, size, place, rgb(221, 212, 189), label.c_str());
}

void draw_tick(ImDrawList* draw, const Rect& q, bool ticked, bool hovered) {
    draw->AddRectFilled(at(q.left, q.top), at(q.right, q.bottom), INK);
    inner_border(draw, q, 1, hovered ? PALE_GOLD : BRONZE);
    if (ticked) draw->AddCircleFilled(at((q.left + q.right) / 2, (q.top + q.bottom) / 2), 0.22f * q.width(), ACCENT);
}

bool draw_link(ImDrawList* draw, ImFont* font, float size, ImVec2 position, const std::string& text) {
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
    const ImVec2 mouse = pointer();
    const bool hovered = mouse.x >= position.x && mouse.x < position.x + extent.x && mouse.y >= position.y &&
                         mouse.y < position.y + extent.y + 2;
    draw->AddText(font, size, position, hovered ? rgb(255, 246, 207) : PALE_GOLD, text.c_str());
    const float y = position.y + extent.y + 1;
    draw->AddLine(at(position.x, y), at(position.x + extent.x, y), rgb(233, 223, 166, hovered ? 200 : 115), 1);
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return clicked_in({position.x, position.y, position.x + extent.x, position.y + extent.y + 2});
}

bool draw_choice_card(ImDrawList* draw, const Fonts& fonts, const Rect& r, const std::string& title,
                      const std::string& description, bool chosen, bool enabled) {
    const bool hovered = pointer_in(r);
    const ImU32 fill = chosen ? rgb(243, 166, 64, 20) : (enabled && hovered) ? rgb(199, 179, 119, 18) : rgb(7, 6, 5);
    draw->AddRectFilled(at(r.left, r.top), at(r.right, r.bottom), fill);
    if (chosen) inner_border(draw, r, 1.5f, ACCENT);
    else inner_border(draw, r, 1, hovered ? BRONZE : rgb(75, 63, 42));
    const ImU32 title_colour = chosen ? ACCENT : enabled ? BRIGHT : rgb(107, 96, 76);
    // A long title (a folder's path) wraps short of the check mark, and nothing leaves the card.
    const float title_width = r.width() - 32 - 24;
    draw->PushClipRect(at(r.left, r.top), at(r.right, r.bottom), true);
    draw->AddText(fonts.strong, 17, at(r.left + 16, r.top + 16), title_colour, title.c_str(), nullptr, title_width);
    const float title_height = fonts.strong->CalcTextSizeA(17, FLT_MAX, title_width, title.c_str()).y;
    draw->AddText(fonts.small, 14, at(r.left + 16, r.top + 16 + title_height + 6), MUTED, description.c_str(), nullptr,
                  r.width() - 32);
    if (chosen) {
        const ImVec2 check[3] = {at(r.right - 27.12f, r.top + 24.32f), at(r.right - 23.6f, r.top + 27.84f),
                                 at(r.right - 16.56f, r.top + 20.48f)};
        draw->AddPolyline(check, 3, AMBER, 0, 1.8f);
    }
    draw->PopClipRect();
    if (enabled && hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return enabled && clicked_in(r);
}

void draw_logo_glow(ImDrawList* draw, ImVec2 centre, float radius_x, float radius_y) {
    constexpr int segments = 48;
    const ImU32 full = rgb(196, 72, 18, 92), clear = rgb(196, 72, 18, 0);
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    // The inner ellipse at full strength, then a ring fading from 0.55 of the radii to the rim.
    draw->PrimReserve(segments * 9, segments * 2 + 1);
    const auto base = static_cast<ImDrawIdx>(draw->_VtxCurrentIdx);
    draw->PrimWriteVtx(centre, uv, full);
    for (int i = 0; i < segments; ++i) {
        const float angle = 2 * 3.14159265f * static_cast<float>(i) / segments;
        const float cx = std::cos(angle), cy = std::sin(angle);
        draw->PrimWriteVtx(at(centre.x + 0.55f * radius_x * cx, centre.y + 0.55f * radius_y * cy), uv, full);
        draw->PrimWriteVtx(at(centre.x + radius_x * cx, centre.y + radius_y * cy), uv, clear);
    }
    for (int i = 0; i < segments; ++i) {
        const auto inner = static_cast<ImDrawIdx>(base + 1 + 2 * i), outer = static_cast<ImDrawIdx>(inner + 1);
        const auto next_inner = static_cast<ImDrawIdx>(base + 1 + 2 * ((i + 1) % segments));
        const auto next_outer = static_cast<ImDrawIdx>(next_inner + 1);
        draw->PrimWriteIdx(base), draw->PrimWriteIdx(inner), draw->PrimWriteIdx(next_inner);
        draw->PrimWriteIdx(inner), draw->PrimWriteIdx(outer), draw->PrimWriteIdx(next_outer);
        draw->PrimWriteIdx(inner), draw->PrimWriteIdx(next_outer), draw->PrimWriteIdx(next_inner);
    }
}

int draw_navigation(ImDrawList* draw, const Fonts& fonts, float centre_x, float top, float s,
                    const std::vector<std::string>& items, int current) {
    const float size = std::max(12.5f, 14 * s), room = 11 * s;
    float total = 0;
    std::vector<float> widths;
    for (const auto& item : items) {
        widths.push_back(fonts.button->CalcTextSizeA(size, FLT_MAX, 0, item.c_str()).x);
        total += widths.back() + 2 * room;
    }
    const ImVec2 mouse = pointer();
    int clicked = -1;
    float x = centre_x - total / 2;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) draw->AddLine(at(x, top), at(x, top + size), BRONZE, 1);
        const float left = x + room, right = left + widths[i];
        const bool hovered = mouse.x >= left && mouse.x < right && mouse.y >= top && mouse.y < top + size + 2 * s;
        const bool shown = static_cast<int>(i) == current;
        const ImU32 colour = shown ? rgb(168, 168, 168) : hovered ? rgb(255, 246, 207) : PALE_GOLD;
        draw->AddText(fonts.button, size, at(left, top), colour, items[i].c_str());
        if (!shown) {
            const float y = top + size + 2 * s;
            draw->AddLine(at(left, y), at(right, y), rgb(233, 223, 166, hovered ? 204 : 115), 1);
            if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            const Rect item{left, top, right, top + size + 2 * s};
            note_control(fill("nav-{}", items[i]), item);
            if (clicked_in(item)) clicked = static_cast<int>(i);
        }
        x = right + room;
    }
    return clicked;
}

SubPage draw_sub_page(ImDrawList* draw, const ArtSet& art, const Fonts& fonts, const Rect& w, float s,
                      const std::string& title, const std::string& heading, const std::string& subtitle,
                      const SubPageNote& note, const std::string& link) {
    SubPage page;  // the caller has filled W with ink and drawn the title bar
    // Without a title there is no page to go home from (the launcher that does not know its realm).
    if (!title.empty())
        page.home_clicked = draw_navigation(draw, fonts, (w.left + w.right) / 2, w.top + 72 * s, s, {"HOME", title}, 1) == 0;

    const float width = std::min(1080.0f, w.width() - 2 * std::max(16.0f, 48 * s));
    const Rect panel{(w.left + w.right - width) / 2, std::max(w.top + 98 * s, w.top + 84), (w.left + w.right + width) / 2,
                     w.bottom - 46};
    draw_nine_slice(draw, art, "panel", PANEL_SLICE, panel, s);
    const Rect plate{panel.left + 19, panel.top + 17, panel.right - 19, panel.top + 49};
    draw_plate(draw, art, fonts, plate, heading, s);
    float body_top = plate.bottom + 12;
    if (!subtitle.empty()) {
        const ImVec2 extent = fonts.small->CalcTextSizeA(15, FLT_MAX, 0, subtitle.c_str());
        draw->AddText(fonts.small, 15, at((panel.left + panel.right - extent.x) / 2, plate.bottom + 10), MUTED,
                      subtitle.c_str());
        body_top = plate.bottom + 10 + extent.y + 6;
    }
    page.body = {panel.left + 26, body_top, panel.right - 26, panel.bottom - 70};
    draw->AddLine(at(panel.left + 26, panel.bottom - 64), at(panel.right - 26, panel.bottom - 64), rgb(42, 36, 27), 1);
    page.footer = {panel.left + 26, panel.bottom - 64, panel.right - 26, panel.bottom - 12};

    // The strip under the panel: the note at its left, the link (when there is one) at its right.
    note_value("strip", note.text);
    const float strip = panel.bottom + 12;
    float note_right = panel.right;
    if (!link.empty()) {
        const float link_width = fonts.small->CalcTextSizeA(15, FLT_MAX, 0, link.c_str()).x;
        note_right = panel.right - link_width - 16;
        page.link_clicked = draw_link(draw, fonts.small, 15, at(panel.right - link_width, strip), link);
        note_control("strip-link", {panel.right - link_width, strip, panel.right, strip + 18});
    }
    draw->PushClipRect(at(panel.left + 4, strip), at(note_right, strip + 24), true);
    draw->AddText(fonts.small, 14, at(panel.left + 4, strip), note.colour, note.text.c_str());
    draw->PopClipRect();
    return page;
}

TitleBarActions draw_title_bar(ImDrawList* draw, const ArtSet& art, const Rect& w, float s) {
    TitleBarActions actions;
    const float band = 66 * s;
    draw_rails(draw, art, w, s, true);

    const float bw = std::max(30.0f, 40 * s), bh = std::max(24.0f, 30 * s), k = std::max(4.0f, 5 * s);
    const Rect close{w.right - bw, w.top, w.right, w.top + bh};
    const Rect minimise{w.right - 2 * bw, w.top, w.right - bw, w.top + bh};
    draw->AddRectFilled(at(minimise.left, minimise.top), at(close.right, close.bottom), rgb(0, 0, 0, 183));

    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const auto inside = [&](const Rect& r) {
        return mouse.x >= r.left && mouse.x < r.right && mouse.y >= r.top && mouse.y < r.bottom;
    };
    const bool over_close = inside(close), over_minimise = inside(minimise);
    note_control("close", close);
    note_control("minimise", minimise);
    if (over_close) draw->AddRectFilled(at(close.left, close.top), at(close.right, close.bottom), rgb(150, 30, 18, 242));
    if (over_minimise)
        draw->AddRectFilled(at(minimise.left, minimise.top), at(minimise.right, minimise.bottom), rgb(233, 223, 166, 31));
    const float cx = (close.left + close.right) / 2, cy = (close.top + close.bottom) / 2;
    draw->AddLine(at(cx - k, cy - k), at(cx + k, cy + k), PARCHMENT, 1.2f);
    draw->AddLine(at(cx - k, cy + k), at(cx + k, cy - k), PARCHMENT, 1.2f);
    const float mx = (minimise.left + minimise.right) / 2, my = (minimise.top + minimise.bottom) / 2;
    draw->AddLine(at(mx - k, my), at(mx + k, my), PARCHMENT, 1.2f);

    const bool in_band = mouse.y >= w.top && mouse.y < w.top + band && mouse.x >= w.left && mouse.x < w.right;
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
        actions.close = over_close;
        actions.minimise = over_minimise;
    }
    if (in_band && !over_close && !over_minimise && !ImGui::GetIO().WantCaptureMouse) {
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) actions.toggle_maximise = true;
        else if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) actions.drag_started = true;
    }
    return actions;
}

}  // namespace larkspire::ui
