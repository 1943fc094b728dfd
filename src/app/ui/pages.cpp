// The screens: the home page with its news, and the install, video and send-logs pages in the sub-page frame.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "app/records.h"
#include "app/startup.h"
#include "app/ui/app.h"
#include "core/install.h"
#include "core/logs.h"
#include "core/names.h"
#include "core/play.h"
#include "core/text.h"
#include "core/video.h"
#include "platform/environment.h"
#include "platform/elevated.h"
#include "platform/folder_picker.h"
#include "platform/shell.h"

namespace larkspire::ui {

namespace {

inline constexpr ImU32 FOOTER_TEXT = rgb(107, 96, 76);
inline constexpr ImU32 SECTION_GOLD = rgb(227, 196, 124);
inline constexpr ImU32 DEEP = rgb(7, 6, 5);

ImU32 colour_of(Colour colour) {
    switch (colour) {
    case Colour::Muted: return MUTED;
    case Colour::Amber: return AMBER;
    case Colour::Green: return GREEN;
    case Colour::Red: return RED;
    case Colour::Gold: return GOLD;
    case Colour::Parchment: return PARCHMENT;
    }
    return PARCHMENT;
}

ImU32 tone_colour(std::uint8_t tone) { return tone == 1 ? GREEN : tone == 2 ? RED : PARCHMENT; }

ImVec4 vec(ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); }

// A part of the page that scrolls when what it holds is taller than it: the wheel over it and a bar at its right
// edge move it. Its content is laid out from top(); the height it took is given to finish().
class Scroller {
public:
    Scroller(ImDrawList* draw, LauncherApp::Scroll& state, const Rect& view, float s, bool clip = true)
        : draw_(draw), state_(state), view_(view), s_(s), clip_(clip) {
        state_.offset = std::clamp(state_.offset, 0.0f, max_offset());
        push_visible(view_);
        if (clip_) draw_->PushClipRect(at(view_.left, view_.top), at(view_.right, view_.bottom), true);
    }
    ~Scroller() { finish(state_.content); }
    Scroller(const Scroller&) = delete;
    Scroller& operator=(const Scroller&) = delete;

    float top() const { return view_.top - state_.offset; }
    // Room the bar needs at the right edge when the content may scroll.
    float bar_room() const { return 12 * s_; }
    bool scrolls() const { return max_offset() > 0; }

    // The content's height; draws the bar and takes the wheel and the bar's drag. Returns once.
    void finish(float content, std::string_view id = {}) {
        if (done_) return;
        done_ = true;
        if (clip_) draw_->PopClipRect();
        pop_visible();
        if (content != state_.content) {
            state_.content = content;
            glfwPostEmptyEvent();  // laid out anew next frame with the new height
        }
        const float most = max_offset();
        if (!id.empty()) note_value(fill("{}-scroll", id), most > 0 ? std::to_string(static_cast<int>(most)) : "0");
        if (most <= 0) {
            state_.offset = 0;
            return;
        }
        ImGuiIO& io = ImGui::GetIO();
        if (pointer_in(view_) && io.MouseWheel != 0) state_.offset -= io.MouseWheel * 48 * s_;
        const float track = view_.height(), handle = std::max(std::max(12.0f, 24 * s_), track * track / state_.content);
        const float hover_width = std::max(6.0f, 10 * s_);
        const Rect bar{view_.right - hover_width, view_.top, view_.right, view_.bottom};
        const bool over = pointer_in(bar) || state_.dragging;
        const float y = view_.top + (track - handle) * (state_.offset / most);
        const Rect grip{over ? bar.left : view_.right - std::max(4.0f, 4 * s_), y, bar.right, y + handle};
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && pointer_in(bar)) {
            const float mouse = io.MousePos.y;
            state_.dragging = true;
            // A press on the track moves the handle there; a press on the handle keeps its place under the pointer.
            state_.grab = mouse >= grip.top && mouse < grip.bottom ? mouse - grip.top : handle / 2;
        }
        if (state_.dragging) {
            if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) state_.dragging = false;
            else if (track > handle) state_.offset = (io.MousePos.y - state_.grab - view_.top) / (track - handle) * most;
        }
        state_.offset = std::clamp(state_.offset, 0.0f, most);
        draw_->AddRectFilled(at(bar.left + (over ? 0 : bar.width() - (grip.right - grip.left)), bar.top), at(bar.right, bar.bottom),
                             rgb(22, 19, 15, over ? 255 : 200));
        draw_->AddRectFilled(at(grip.left, grip.top), at(grip.right, grip.bottom), over ? BRONZE : rgb(75, 63, 42));
        if (!id.empty()) note_control(fill("{}-scrollbar", id), bar);
    }

private:
    float max_offset() const { return std::max(0.0f, state_.content - view_.height()); }

    ImDrawList* draw_;
    LauncherApp::Scroll& state_;
    Rect view_;
    float s_;
    bool clip_;
    bool done_ = false;
};

// An art button with its name in the control list; true when clicked while enabled.
bool art_button(ImDrawList* draw, const ArtSet& art, const Fonts& fonts, std::string_view id, const Rect& r,
                const std::string& label, float size, bool enabled, bool selected = false) {
    note_control(id, r, enabled);
    const bool hovered = enabled && pointer_in(r);
    const ButtonState state = !enabled ? ButtonState::Disabled : selected ? ButtonState::Selected
                              : hovered ? ButtonState::Hovered : ButtonState::Normal;
    draw_button(draw, art, fonts, r, label, size, state);
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return enabled && clicked_in(r);
}

// A button's height for a label of the given design size: the design's height, or the label's with room.
float button_height(const Fonts& fonts, float size, float design_height, float s) {
    return std::max(design_height * s, std::ceil(fonts.type(Face::Display, size).px * 1.25f + 8));
}

// A tick box with its label: the box, then the label; its size.
ImVec2 tick_box_size(const Fonts& fonts, const std::string& label, float s) {
    const ImVec2 text = fonts.measure(Face::Text, 17, label);
    return at(22 * s + text.x, std::max(20 * s, text.y + 2));
}

// A tick box with its label; true when the player changed it.
bool tick_box(ImDrawList* draw, const Fonts& fonts, std::string_view id, ImVec2 place, float s, const std::string& label,
              bool& value, bool enabled = true) {
    const ImVec2 size = tick_box_size(fonts, label, s);
    const Rect area{place.x, place.y, place.x + size.x, place.y + size.y};
    note_control(id, area, enabled);
    const bool hovered = enabled && pointer_in(area);
    const float box = std::round(std::max(11.0f, 16 * s)), middle = place.y + size.y / 2;
    draw_tick(draw, {place.x, std::round(middle - box / 2), place.x + box, std::round(middle - box / 2) + box}, value, hovered);
    const ImVec2 text = fonts.measure(Face::Text, 17, label);
    fonts.draw(draw, Face::Text, 17, at(place.x + 22 * s, std::round(middle - text.y / 2)), enabled ? PARCHMENT : FOOTER_TEXT, label);
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (enabled && clicked_in(area)) {
        value = !value;
        return true;
    }
    return false;
}

// A section heading on the sub-pages; gives its height.
float section_heading(ImDrawList* draw, const Fonts& fonts, ImVec2 place, const std::string& text) {
    return fonts.draw(draw, Face::Display, 19, place, SECTION_GOLD, text);
}

// One of the toolkit's windows laid over R, without its own frame, for the pages' text fields and lists; it shows
// a scroll bar when what it holds is taller than it. End it with end_area.
bool begin_area(const char* name, const Rect& r, bool scroll = true) {
    ImGui::SetNextWindowPos(at(r.left, r.top));
    ImGui::SetNextWindowSize(at(r.width(), r.height()));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, vec(rgb(0, 0, 0, 0)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, at(0, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   (scroll ? 0 : ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    const bool open = ImGui::Begin(name, nullptr, flags);
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    push_visible(r);
    set_in_area(true);
    return open;
}

void end_area() {
    const bool scrolls = ImGui::GetScrollMaxY() > 0;
    const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    ImGui::End();
    set_in_area(false);
    pop_visible();
    // The toolkit's own bar, listed so a scripted player can see the area scrolls.
    if (scrolls) {
        const float width = ImGui::GetStyle().ScrollbarSize;
        note_control("area-scrollbar", {pos.x + size.x - width, pos.y, pos.x + size.x, pos.y + size.y});
    }
}

void note_item(std::string_view id) {
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    note_control(id, {a.x, a.y, b.x, b.y});
}

// A tick box among the toolkit's controls, drawn as the launcher's own; true when it was changed.
bool tick_item(const Fonts& fonts, const char* id, const std::string& label, bool& value, float s) {
    const Type type = fonts.body();
    const ImVec2 text = fonts.measure(Face::Text, 17, label);
    const float height = ImGui::GetFrameHeight(), box = std::round(std::max(11.0f, 16 * s));
    const ImVec2 place = ImGui::GetCursorScreenPos();
    const bool pressed = ImGui::InvisibleButton(id, at(box + (label.empty() ? 0 : 8 * s + text.x), height));
    if (pressed) value = !value;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float middle = place.y + height / 2;
    draw_tick(draw, {place.x, std::round(middle - box / 2), place.x + box, std::round(middle - box / 2) + box}, value,
              ImGui::IsItemHovered());
    if (!label.empty()) draw->AddText(type.font, type.px, at(place.x + box + 8 * s, std::round(middle - text.y / 2)), PARCHMENT, label.c_str());
    return pressed;
}

int grow_string(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

bool input_text(const char* id, std::string& text, ImGuiInputTextFlags flags = 0) {
    return ImGui::InputText(id, text.data(), text.capacity() + 1, flags | ImGuiInputTextFlags_CallbackResize, grow_string, &text);
}

bool input_multiline(const char* id, std::string& text, ImVec2 size) {
    return ImGui::InputTextMultiline(id, text.data(), text.capacity() + 1, size, ImGuiInputTextFlags_CallbackResize,
                                     grow_string, &text);
}

// The popup's button: a press on it while the popup is open has already closed the popup (the toolkit closes
// popups on a press outside them), so the click that follows must not open it again.
void toggle_popup(LauncherApp::PopupToggle& toggle, const char* popup, const Rect& button, bool clicked) {
    const ImVec2 m = ImGui::GetIO().MousePos;
    const bool over = m.x >= button.left && m.x < button.right && m.y >= button.top && m.y < button.bottom;
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && toggle.was_open && over) toggle.closing = true;
    if (clicked && !toggle.closing) ImGui::OpenPopup(popup);
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) toggle.closing = false;
}

// A realm's state for its line in the realm list, copied without the rest of its status.
StatusData state_for_line(SharedStatus& status) {
    return status.update([](const StatusData& data) {
        StatusData line;
        line.game_running = data.game_running;
        line.busy = data.busy;
        line.progress.title = data.progress.title;
        line.up_to_date = data.up_to_date;
        line.state.installed = data.state.installed;
        line.verified_fingerprint = data.verified_fingerprint;
        line.manifest = data.manifest;
        return line;
    });
}

void open_quietly(const std::string& target) {
    (void)platform::open_target(target);  // a link or folder that cannot be opened is ignored here
}

std::optional<std::filesystem::path> pick_folder(LauncherApp& app, const std::string& title,
                                                 const std::optional<std::filesystem::path>& start) {
    static std::size_t calls = 0;
    if (const auto listed = platform::environment_variable("LARKSPIRE_PICK")) {
        const auto piece = listed_pick(*listed, calls++);
        if (!piece) return std::nullopt;
        return path_from_utf8(*piece);
    }
    return platform::ask_for_folder(title, start, native_window(app.window));
}

void draw_picture_or_stone(ImDrawList* draw, const LauncherApp& app, const RealmContext& realm,
                           const std::optional<PictureRef>& ref, const Rect& r, float fx, float fy) {
    const ArtTexture* picture = ref ? realm.pictures.find(ref->sha256) : nullptr;
    if (!picture) {
        draw_stone(draw, app.stone, r);
        return;
    }
    const Rect uv = cover_crop(picture->width, picture->height, r.width(), r.height(), fx, fy);
    draw->AddImage(picture->texture, at(r.left, r.top), at(r.right, r.bottom), at(uv.left, uv.top), at(uv.right, uv.bottom));
}

// A job's progress: its title and detail over a bar with the whole percent (a sweeping bar without a share).
float draw_job_progress(ImDrawList* draw, LauncherApp& app, const Progress& progress, ImVec2 place, float width, float s) {
    const Fonts& fonts = app.fonts;
    float y = place.y;
    y += fonts.draw(draw, Face::Strong, 17, at(place.x, y), AMBER, progress.title, width);
    if (!progress.detail.empty()) y += 2 * s + fonts.draw(draw, Face::Text, 15, at(place.x, y + 2 * s), PARCHMENT, progress.detail, width);
    y += 8 * s;
    std::string percent;
    if (progress.has_fraction)
        percent = fill("{}%", std::to_string(static_cast<int>(std::clamp(progress.fraction, 0.0f, 1.0f) * 100)));
    const float percent_width = percent.empty() ? 0 : fonts.measure(Face::Strong, 17, "100%").x + 10 * s;
    const float bar_height = std::max(6.0f, 10 * s);
    draw_progress(draw, {place.x, y, place.x + width - percent_width, y + bar_height},
                  progress.has_fraction ? std::optional<float>(progress.fraction) : std::nullopt);
    if (!progress.has_fraction) app.animating = true;
    if (!percent.empty()) {
        const ImVec2 extent = fonts.measure(Face::Strong, 17, percent);
        fonts.draw(draw, Face::Strong, 17, at(place.x + width - extent.x, std::round(y + bar_height / 2 - extent.y / 2)), BRIGHT, percent);
    }
    note_value("progress", percent.empty() ? progress.title : fill("{} {}", progress.title, percent));
    return y + bar_height - place.y;
}

// ---------------------------------------------------------------------------------------------------------------
// The home page.

std::vector<HomeAction> draw_home(LauncherApp& app, RealmContext& realm, const StatusData& snapshot,
                                  const std::optional<PollResult>& poll, const Rect& w, float s) {
    std::vector<HomeAction> actions;
    note_value("screen", "home");
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const ArtSet& art = realm.art;
    const Fonts& fonts = app.fonts;
    static const HomeContent nothing;
    const HomeContent& home = snapshot.manifest ? snapshot.manifest->home : nothing;
    const std::string site = realm.entry.site;
    const HomeStatus status = home_status(snapshot, poll, site);
    note_value("status", status.text);
    note_value("status-hint", status.hint);

    // Measured first: the realm panel and the hero grow where their texts need more room than the design gives
    // (small windows keep text at a legible size), and the page scrolls when it then does not fit.
    const float inner_width = (384 - 52) * s;
    const float tab_height = button_height(fonts, 13, 28, s);
    float realm_height = std::max(96 * s, 58 * s + tab_height + 10 * s);
    realm_height += fonts.measure(Face::Strong, 17, status.text, inner_width).y;
    if (!status.hint.empty()) realm_height += 2 * s + fonts.measure(Face::Text, 14, status.hint, inner_width).y;
    const float play_height = button_height(fonts, 20, 48, s);
    const float row_height = button_height(fonts, 12, 30, s);
    const std::string check_label = "Check for updates";
    const float check_width = button_width(fonts, check_label, 12, 170 * s, s);
    const float gear_width = std::max(40 * s, row_height);
    const ImVec2 windowed_size = tick_box_size(fonts, "Windowed", s);
    const bool tick_below = check_width + 14 * s + windowed_size.x + 8 * s > inner_width - gear_width;
    realm_height = std::max(realm_height + 8 * s, 168 * s) + play_height;
    realm_height = std::max(realm_height + 12 * s, 228 * s) + row_height;
    if (tick_below) realm_height += 8 * s + windowed_size.y;
    realm_height += 24 * s;

    const float text_width_max = 560 * s;
    float hero_height = 70 * s;
    if (home.patch) {
        hero_height += fonts.measure(Face::Display, 28, home.patch->headline, text_width_max).y + 8 * s;
        hero_height += fonts.measure(Face::Text, 17, home.patch->summary, text_width_max).y;
    }
    const float hero_button_height = button_height(fonts, 14, 34, s);
    hero_height += 12 * s + hero_button_height + 28 * s;
    const float band_height = std::max({286 * s, realm_height, hero_height});
    const float lower_height = 174 * s;
    // From the design's top: the title bar's band, the logo and navigation, the band, the cards, the footer's band.
    const float page_height = 170 * s + band_height + 14 * s + lower_height + 10 * s + 66 * s;

    // The part between the title bar and the footer scrolls when the page is taller than the window.
    const float bar_band = 66 * s;
    const Rect view{w.left, w.top + bar_band, w.right, w.bottom - bar_band};
    Scroller scroller(draw, app.home_scroll, view, s, app.home_scroll.offset > 0);
    const Rect d = scroller.scrolls() || page_height > w.height() ? Rect{w.left, scroller.top() - bar_band, w.right, 0}
                                                                   : design_area(w, s, page_height);
    const float cx = std::round((w.left + w.right) / 2);
    const auto y = [&](float design) { return d.top + design * s; };

    // The logo and its glow; the realm's name in the display face while the art set has no logo.
    draw_logo_glow(draw, at(cx, y(98)), 240 * s, 46 * s);
    if (const ArtTexture* logo = art.find("logo"); logo && logo->width > 0 && logo->height > 0) {
        const float k = std::min(410 * s / logo->width, 64 * s / logo->height);
        const float lw = logo->width * k, lh = logo->height * k;
        draw->AddImage(logo->texture, at(cx - lw / 2, y(98) - lh / 2), at(cx + lw / 2, y(98) + lh / 2));
    } else {
        const std::string name = ellipsized(fonts, Face::Display, 34, home.title.empty() ? realm_title(realm, snapshot) : home.title,
                                            w.width() - 160 * s);
        const ImVec2 extent = fonts.measure(Face::Display, 34, name);
        fonts.draw(draw, Face::Display, 34, at(std::round(cx - extent.x / 2), std::round(y(98) - extent.y / 2 - 6 * s)), BRIGHT, name);
        if (!home.subtitle.empty()) {
            const ImVec2 sub = fonts.measure(Face::Text, 15, home.subtitle);
            fonts.draw(draw, Face::Text, 15, at(std::round(cx - sub.x / 2), std::round(y(98) - 6 * s + extent.y / 2)), MUTED, home.subtitle);
        }
    }

    // The navigation row.
    const auto items = navigation_items(site, home.patch);
    std::vector<std::string> labels;
    for (const auto& item : items) labels.push_back(item.label);
    const int picked = draw_navigation(draw, fonts, cx, y(138), s, labels, 0);
    if (picked > 0) actions.push_back({HomeAction::Kind::OpenLink, items[static_cast<std::size_t>(picked)].link, 0});

    // The hero.
    const float band_left = cx - 600 * s, band_top = y(170);
    const Rect hero{band_left, band_top, band_left + 792 * s, band_top + band_height};
    note_panel("hero", hero);
    draw_picture_or_stone(draw, app, realm, home.art, hero, 0.62f, 0.40f);
    draw_nine_slice(draw, art, "still-frame", STILL_FRAME_SLICE, hero, s);
    const std::string live = realm.test() ? "TESTING NOW" : "LIVE NOW";
    std::string badge = live;
    if (home.patch) {
        std::string version = home.patch->version;
        for (char& c : version) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        badge = fill("PATCH {}, {}", version, live);
    }
    {
        const ImVec2 extent = fonts.measure(Face::Display, 13, badge);
        const float pad = 8 * s;
        const Rect b{hero.left + 28 * s, hero.top + 28 * s, hero.left + 28 * s + extent.x + 2 * pad, hero.top + 28 * s + extent.y + 1.4f * pad};
        draw->AddRectFilled(at(b.left, b.top), at(b.right, b.bottom), rgb(0, 0, 0, 170));
        draw->AddRect(at(b.left, b.top), at(b.right, b.bottom), realm.test() ? AMBER : ACCENT);
        fonts.draw(draw, Face::Display, 13, at(std::round(b.left + pad), std::round(b.top + 0.7f * pad)), realm.test() ? AMBER : ACCENT, badge);
    }
    float text_top = hero.top + 70 * s;
    if (home.patch) {
        text_top += fonts.draw(draw, Face::Display, 28, at(hero.left + 28 * s, text_top), BRIGHT, home.patch->headline, text_width_max) + 8 * s;
        fonts.draw(draw, Face::Text, 17, at(hero.left + 28 * s, text_top), PARCHMENT, home.patch->summary, text_width_max);
    }
    {
        float bx = hero.left + 28 * s;
        const float by = hero.bottom - 28 * s - hero_button_height;
        if (home.patch && !home.patch->url.empty()) {
            const Rect r{bx, by, bx + button_width(fonts, "PATCH NOTES", 14, 150 * s, s), by + hero_button_height};
            if (art_button(draw, art, fonts, "hero-patch-notes", r, "PATCH NOTES", 14, true))
                actions.push_back({HomeAction::Kind::OpenLink, home.patch->url, 0});
            bx = r.right + 12 * s;
        }
        const Rect r{bx, by, bx + button_width(fonts, "COMPENDIUM", 14, 150 * s, s), by + hero_button_height};
        if (art_button(draw, art, fonts, "hero-compendium", r, "COMPENDIUM", 14, true))
            actions.push_back({HomeAction::Kind::OpenLink, fill("{}/compendium", site), 0});
    }

    // The realm panel.
    const Rect panel{band_left + 816 * s, band_top, band_left + 1200 * s, band_top + band_height};
    note_panel("realm", panel);
    draw_nine_slice(draw, art, "panel", PANEL_SLICE, panel, s);
    draw_plate(draw, art, fonts, {panel.left + 19 * s, panel.top + 17 * s, panel.right - 19 * s, panel.top + 49 * s}, "The realm", s);
    const float inner_left = panel.left + 26 * s, inner_right = panel.right - 26 * s;
    {
        const std::size_t count = app.contexts.size();
        const std::size_t tabs = count <= 3 ? count : 3;
        const float gap = 6 * s, tab_width = (inner_right - inner_left - gap * static_cast<float>(tabs - 1)) / static_cast<float>(tabs);
        for (std::size_t i = 0; i < tabs; ++i) {
            const bool other = count > 3 && i == 2;
            const float left = inner_left + static_cast<float>(i) * (tab_width + gap);
            const Rect r{std::round(left), panel.top + 58 * s, std::round(left + tab_width), panel.top + 58 * s + tab_height};
            const RealmContext& tab = *app.contexts[i];
            // The realm list's name; while the list has only given a placeholder, the realm's own manifest's.
            const bool placeholder = tab.entry.name.empty() || tab.entry.name == default_realm_name(tab.entry.kind);
            const std::string name = other ? "Other realms"
                                     : placeholder ? realm_title(tab, i == app.active ? snapshot : state_for_line(*tab.status))
                                                   : tab.entry.name;
            // A long name is cut to its tab, never drawn over the next one.
            const std::string label = ellipsized(fonts, Face::Display, 13, name, r.width() - 12 * s);
            const bool selected = other ? app.active >= 2 : app.active == i;
            const bool clicked = art_button(draw, art, fonts, other ? std::string("tab-other") : fill("tab-{}", std::to_string(i)),
                                            r, label, 13, true, selected);
            if (!other) note_value(fill("tab-{}", std::to_string(i)), label);
            if (other) toggle_popup(app.realm_list, "realm-list", r, clicked);
            else if (clicked && !selected) actions.push_back({HomeAction::Kind::ChooseRealm, {}, i});
            if (other) ImGui::SetNextWindowPos(at(std::max(w.left, r.right - 300 * s), r.bottom + 4 * s));
        }
        ImGui::SetNextWindowSize(at(std::max(300 * s, 200.0f), 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, at(0, 0));
        if (ImGui::BeginPopup("realm-list")) {
            ImDrawList* list = ImGui::GetWindowDrawList();
            const float row_width = ImGui::GetWindowWidth();
            const float name_height = fonts.type(Face::Display, 15).px, line_height = fonts.type(Face::Text, 15).px;
            const float row = std::max(52 * s, 8 * s + name_height + 4 * s + line_height + 10 * s);
            for (std::size_t i = 0; i < count; ++i) {
                const ImVec2 top = ImGui::GetCursorScreenPos();
                ImGui::PushID(static_cast<int>(i));
                const bool clicked = ImGui::InvisibleButton("row", at(row_width, row));
                ImGui::PopID();
                note_item(fill("realm-row-{}", std::to_string(i)));
                const bool hovered = ImGui::IsItemHovered();
                if (i == app.active) list->AddRectFilled(top, at(top.x + row_width, top.y + row), rgb(199, 179, 119, 26));
                else if (hovered) list->AddRectFilled(top, at(top.x + row_width, top.y + row), rgb(199, 179, 119, 18));
                const RealmContext& other = *app.contexts[i];
                const StatusData line = i == app.active ? snapshot : state_for_line(*other.status);
                const float text_width = row_width - 28 * s;
                fonts.draw(list, Face::Display, 15, at(top.x + 14 * s, top.y + 8 * s), i == app.active ? ACCENT : BRIGHT,
                           ellipsized(fonts, Face::Display, 15, realm_title(other, line), text_width));
                fonts.draw(list, Face::Text, 15, at(top.x + 14 * s, top.y + 12 * s + name_height), MUTED,
                           ellipsized(fonts, Face::Text, 15, realm_state_line(line, update_is_out(line, poll, other.entry.site)), text_width));
                if (clicked) {
                    if (i != app.active) actions.push_back({HomeAction::Kind::ChooseRealm, {}, i});
                    ImGui::CloseCurrentPopup();
                }
            }
            ImGui::EndPopup();
        }
        ImGui::PopStyleVar();
        app.realm_list.was_open = ImGui::IsPopupOpen("realm-list");
    }
    float line_top = std::max(panel.top + 96 * s, panel.top + 58 * s + tab_height + 10 * s);
    line_top += fonts.draw(draw, Face::Strong, 17, at(inner_left, line_top), colour_of(status.colour), status.text, inner_width);
    if (!status.hint.empty())
        line_top += 2 * s + fonts.draw(draw, Face::Text, 14, at(inner_left, line_top + 2 * s), colour_of(status.colour), status.hint, inner_width);
    {
        const float top = std::max(panel.top + 168 * s, line_top + 8 * s);
        const Rect r{inner_left, top, inner_right, top + play_height};
        const std::string caption = main_button_caption(snapshot);
        if (snapshot.busy) {
            // While a job runs the button is a gauge: its caption at full strength over the job's progress.
            note_control("play", r, false);
            draw_button(draw, art, fonts, r, caption, 20, ButtonState::Normal);
            const float inset = std::max(4.0f, 8 * s), thickness = std::max(3.0f, 5 * s);
            draw_progress(draw, {r.left + inset, r.bottom - inset - thickness, r.right - inset, r.bottom - inset},
                          snapshot.progress.has_fraction ? std::optional<float>(snapshot.progress.fraction) : std::nullopt);
            if (!snapshot.progress.has_fraction) app.animating = true;
        } else if (art_button(draw, art, fonts, "play", r, caption, 20, !snapshot.game_running)) {
            actions.push_back({snapshot.state.installed ? HomeAction::Kind::Play : HomeAction::Kind::Install, {}, 0});
        }
        line_top = r.bottom;
    }
    const OptionsMenu menu = options_menu(snapshot.busy, snapshot.game_running, snapshot.state.installed);
    {
        const float row = std::max(panel.top + 228 * s, line_top + 12 * s);
        const Rect check{inner_left, row, inner_left + check_width, row + row_height};
        // The same rule as the menu's "Check files".
        if (art_button(draw, art, fonts, "check-for-updates", check, check_label, 12, menu.check_files))
            actions.push_back({HomeAction::Kind::CheckForUpdates, {}, 0});
        bool windowed = snapshot.state.windowed;
        const ImVec2 tick_place = tick_below ? at(inner_left, check.bottom + 8 * s)
                                             : at(check.right + 14 * s, std::round(row + (row_height - windowed_size.y) / 2));
        if (tick_box(draw, fonts, "windowed", tick_place, s, "Windowed", windowed)) {
            // The one change the page makes itself: the window choice, stored and saved at once.
            LauncherState state = realm.status->update([&](StatusData& data) {
                data.state.windowed = windowed;
                return data.state;
            });
            (void)write_state(realm.folder, state);
        }
        const Rect gear{inner_right - gear_width, row, inner_right, row + row_height};
        toggle_popup(app.options, "options-menu", gear, art_button(draw, art, fonts, "options", gear, "⚙", 18, true));
        ImGui::SetNextWindowPos(at(gear.right, gear.bottom + 4 * s), 0, at(1, 0));
        if (ImGui::BeginPopup("options-menu")) {
            const auto entry = [&](const char* label, std::string_view id, bool enabled, HomeAction::Kind kind) {
                if (ImGui::MenuItem(label, nullptr, false, enabled)) actions.push_back({kind, {}, 0});
                note_item(id);
            };
            entry("Check files", "menu-check-files", menu.check_files, HomeAction::Kind::CheckForUpdates);
            entry("Video options", "menu-video", menu.video, HomeAction::Kind::VideoOptions);
            entry("Send logs", "menu-send-logs", menu.send_logs, HomeAction::Kind::SendLogs);
            entry("Open the game folder", "menu-open-folder", menu.open_folder, HomeAction::Kind::OpenGameFolder);
            entry("Install again", "menu-install-again", menu.install_again, HomeAction::Kind::Install);
            ImGui::EndPopup();
        }
        app.options.was_open = ImGui::IsPopupOpen("options-menu");
    }

    // The news cards and the notes for this player.
    const float lower_top = band_top + band_height + 14 * s, lower_bottom = lower_top + lower_height;
    const std::size_t cards = home.cards.size();
    note_panel("cards", {band_left, lower_top, band_left + 792 * s, lower_bottom});
    for (std::size_t i = 0; i < cards; ++i) {
        const float card_width = (792 * s - 2 * 12 * s) / 3;
        const float left = std::round(band_left + static_cast<float>(i) * (card_width + 12 * s));
        const Rect card{left, lower_top, std::round(left + card_width), lower_bottom};
        const NewsCard& news = home.cards[i];
        draw_nine_slice(draw, art, "panel", PANEL_SLICE, card, s);
        // The picture and the plate over it stand in from the card's sides by the same amount.
        const float inset = 19 * s;
        const float title_room = std::max(50 * s, 2 * fonts.type(Face::Strong, 16).px + 12 * s);
        const Rect picture{card.left + inset, card.top + 14 * s, card.right - inset, card.bottom - title_room};
        draw_picture_or_stone(draw, app, realm, news.image, picture, 0.5f, 0.5f);
        draw_plate(draw, art, fonts, {card.left + inset, card.top + 10 * s, card.right - inset, card.top + 38 * s},
                   news.tag.empty() ? "News" : news.tag, s);
        draw->PushClipRect(at(card.left, card.top), at(card.right, card.bottom - 6 * s), true);
        fonts.draw(draw, Face::Strong, 16, at(card.left + inset, picture.bottom + 6 * s), BRIGHT, news.title, card.width() - 2 * inset);
        draw->PopClipRect();
        note_control(fill("card-{}", std::to_string(i)), card);
        if (pointer_in(card)) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (clicked_in(card)) actions.push_back({HomeAction::Kind::OpenLink, news.url, 0});
    }
    {
        const Rect notes_panel{band_left + 816 * s, lower_top, band_left + 1200 * s, lower_bottom};
        note_panel("notes", notes_panel);
        draw_nine_slice(draw, art, "panel", PANEL_SLICE, notes_panel, s);
        draw_plate(draw, art, fonts, {notes_panel.left + 19 * s, notes_panel.top + 10 * s, notes_panel.right - 19 * s,
                                      notes_panel.top + 38 * s},
                   "For you", s);
        const auto notes = player_notes({&snapshot, &app.play.notice, app.play.gateway_file_link.value_or(""), app.low_gl, site,
                                         realm.test()});
        // The notes scroll inside their panel when there are more than it holds.
        const Rect room{notes_panel.left + 22 * s, notes_panel.top + 46 * s, notes_panel.right - 14 * s, notes_panel.bottom - 12 * s};
        Scroller notes_scroller(draw, app.notes_scroll, room, s);
        const float left = room.left, width = room.width() - notes_scroller.bar_room();
        float top = notes_scroller.top();
        for (const auto& note : notes) {
            top += fonts.draw(draw, Face::Text, 14, at(left, top), colour_of(note.colour), note.text, width) + 2 * s;
            if (!note.link.empty()) {
                const ImVec2 extent = fonts.measure(Face::Text, 14, note.link_text);
                note_control(fill("note-link-{}", note.link_text), {left, top, left + extent.x, top + extent.y + 2});
                if (draw_link(draw, fonts, Face::Text, 14, at(left, top), note.link_text))
                    actions.push_back({HomeAction::Kind::OpenLink, note.link, 0});
                top += extent.y + 4 * s;
            }
            top += 6 * s;
        }
        notes_scroller.finish(top - notes_scroller.top(), "notes");
    }
    note_panel("home-view", view);
    scroller.finish(page_height - 2 * bar_band, "home");

    // The footer: the rails upside down and the launcher's version, over whatever scrolled under it.
    note_panel("footer", {w.left, w.bottom - bar_band, w.right, w.bottom});
    const Rect footer{w.left, w.bottom - bar_band, w.right, w.bottom};
    draw_rails(draw, art, footer, s, false);
    const std::string version = fill("Launcher {}", LAUNCHER_VERSION);
    const ImVec2 extent = fonts.measure(Face::Text, 14, version);
    fonts.draw(draw, Face::Text, 14, at(std::round(cx - extent.x / 2), std::round(w.bottom - 12 * s - extent.y)), FOOTER_TEXT, version);
    return actions;
}

void carry_out(LauncherApp& app, RealmContext& realm, const StatusData& snapshot, const HomeAction& action) {
    switch (action.kind) {
    case HomeAction::Kind::Play: {
        PlaySeams seams;
        seams.window = native_window(app.window);
        play(app.play, {realm.status, realm.folder, [] { glfwPostEmptyEvent(); }, realm.entry.name, realm.test(), realm.entry.site},
             seams);
        break;
    }
    case HomeAction::Kind::Install: {
        app.install = {};
        app.install_scroll = {};
        if (const auto previous = read_previous_settings(realm.entry.site)) {
            std::error_code ec;
            if (std::filesystem::is_directory(path_from_utf8(previous->game_dir), ec)) app.install.previous = previous;
        }
        app.install_started = false;
        app.screen = Screen::Install;
        break;
    }
    case HomeAction::Kind::CheckForUpdates:
        app.play = {};
        realm.queue->push(FullCheck{});
        break;
    case HomeAction::Kind::VideoOptions:
        app.video = VideoPage::load(path_from_utf8(snapshot.state.game_dir), snapshot.state.windowed);
        app.leave_question = false;
        app.screen = Screen::Video;
        break;
    case HomeAction::Kind::SendLogs:
        realm.queue->push(GatherLogs{});
        app.screen = Screen::SendLogs;
        break;
    case HomeAction::Kind::OpenGameFolder:
        if (!snapshot.state.game_dir.empty()) open_quietly(snapshot.state.game_dir);
        break;
    case HomeAction::Kind::OpenLink:
        open_quietly(action.link);
        break;
    case HomeAction::Kind::ChooseRealm:
        if (action.realm != app.active) select_realm(app, action.realm);
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The sub-pages.

SubPageNote strip_note(const LauncherApp& app, const StatusData& snapshot) {
    if (app.play.notice) return {app.play.notice->text, tone_colour(app.play.notice->tone)};
    if (!snapshot.outcome.text.empty()) return {snapshot.outcome.text, tone_colour(static_cast<std::uint8_t>(snapshot.outcome.mark))};
    return {};
}

// The footer's buttons, left to right.
struct Footer {
    float x;
    const SubPage& frame;
    const Fonts& fonts;
    float s;

    Rect slot(const std::string& label) {
        const float height = button_height(fonts, 14, 34, s);
        const float top = std::round(frame.footer.top + (frame.footer.height() - height) / 2);
        const Rect r{x, top, std::min(frame.footer.right, x + button_width(fonts, label, 14, 120 * s, s)), top + height};
        x = r.right + 12 * s;
        return r;
    }
};

// A job's progress in the footer, right of the page's buttons, while one runs.
void footer_progress(ImDrawList* draw, LauncherApp& app, const StatusData& snapshot, const Footer& footer) {
    if (!snapshot.busy) return;
    const float s = footer.s, left = footer.x + 8 * s, right = footer.frame.footer.right;
    if (right - left < 120 * s) return;
    const Fonts& fonts = app.fonts;
    const Progress& p = snapshot.progress;
    const std::string line = ellipsized(fonts, Face::Text, 15, p.detail.empty() ? p.title : fill("{}: {}", p.title, p.detail),
                                        right - left);
    const float bar_height = std::max(5.0f, 8 * s);
    const float text_height = fonts.measure(Face::Text, 15, line).y;
    const float top = std::round(footer.frame.footer.top + (footer.frame.footer.height() - text_height - 6 * s - bar_height) / 2);
    fonts.draw(draw, Face::Text, 15, at(left, top), AMBER, line);
    draw_progress(draw, {left, top + text_height + 6 * s, right, top + text_height + 6 * s + bar_height},
                  p.has_fraction ? std::optional<float>(p.fraction) : std::nullopt);
    if (!p.has_fraction) app.animating = true;
    note_value("progress", p.title);
}

bool already_excluded(const StatusData& snapshot, const std::filesystem::path& target) {
    return !snapshot.state.excluded.empty() && same_folder(snapshot.state.excluded, utf8_of(target));
}

// The install page's request, when the page has everything it needs.
std::optional<InstallRequest> install_request(const LauncherApp& app, const RealmContext& realm, const StatusData& snapshot) {
    const InstallPage& page = app.install;
    InstallRequest request;
    request.window = native_window(app.window);
    std::string display = realm_title(realm, snapshot);
    TargetChoice choice{std::nullopt, false, page.picked_target, folder_name(display),
                        platform::environment_variable("LOCALAPPDATA")};
    switch (page.way) {
    case InstallPage::Way::None: return std::nullopt;
    case InstallPage::Way::Clean:
        // The install checks the folder again itself and names what is missing.
        if (!page.clean_folder) return std::nullopt;
        request.source = *page.clean_folder;
        request.in_place = page.install_here;
        break;
    case InstallPage::Way::CopyPrevious:
        request.source = path_from_utf8(page.previous->game_dir);
        request.from_previous = true;
        break;
    case InstallPage::Way::PlayInPlace:
        request.source = path_from_utf8(page.previous->game_dir);
        request.in_place = true;
        break;
    }
    choice.source = request.source;
    choice.in_place = request.in_place;
    if (request.in_place) {
        request.target = request.source;
    } else if (const auto target = default_target(choice)) {
        request.target = *target;
    } else {
        return std::nullopt;
    }
    // Windows Security is asked only where it exists and does not already leave the folder alone.
    request.exclude = page.leave_alone && !already_excluded(snapshot, request.target);
    return request;
}

// A labelled folder with its button at the row's right: "The folder  C:\Games\Diablo II  [Choose another]".
bool folder_row(ImDrawList* draw, const LauncherApp& app, const ArtSet& art, std::string_view id, float left, float top,
                float width, const std::string& label, const std::string& folder, const std::string& button, bool enabled,
                float& height) {
    const Fonts& fonts = app.fonts;
    const float s = fonts.scale();
    const float row = button_height(fonts, 12, 30, s);
    const float button_w = button_width(fonts, button, 12, 90 * s, s);
    const ImVec2 label_size = fonts.measure(Face::Text, 15, label);
    fonts.draw(draw, Face::Text, 15, at(left, std::round(top + (row - label_size.y) / 2)), MUTED, label);
    const float folder_left = left + label_size.x + 12 * s, folder_right = left + width - button_w - 10 * s;
    if (folder_right > folder_left) {
        const ImVec2 text = fonts.measure(Face::Text, 17, folder);
        draw->PushClipRect(at(folder_left, top), at(folder_right, top + row), true);
        fonts.draw(draw, Face::Text, 17, at(folder_left, std::round(top + (row - text.y) / 2)), BRIGHT, folder);
        draw->PopClipRect();
    }
    height = row;
    return art_button(draw, art, fonts, id, {left + width - button_w, top, left + width, top + row}, button, 12, enabled);
}

void draw_install(LauncherApp& app, RealmContext& realm, const StatusData& snapshot, const Rect& w, float s) {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const Fonts& fonts = app.fonts;
    const ArtSet& art = realm.art;
    InstallPage& page = app.install;
    note_value("screen", "install");
    const SubPage frame = draw_sub_page(draw, art, fonts, w, s, fill("Install {}", realm_title(realm, snapshot)), "INSTALL",
                                        "Its own copy of the game, kept up to date", strip_note(app, snapshot),
                                        app.play.gateway_file_link ? "Get the gateway file" : "");
    if (frame.link_clicked && app.play.gateway_file_link) open_quietly(*app.play.gateway_file_link);

    // The body scrolls when the window is too small for it, and never runs under the footer.
    Scroller scroller(draw, app.install_scroll, frame.body, s);
    const Rect body{frame.body.left, scroller.top(), frame.body.right - scroller.bar_room(), 0};
    float top = body.top + 4 * s;
    const bool installing = app.install_started && snapshot.busy;
    if (installing) {
        top += draw_job_progress(draw, app, snapshot.progress, at(body.left, top), body.width(), s) + 18 * s;
    }
    top += section_heading(draw, fonts, at(body.left, top), "Start from") + 10 * s;

    struct Card {
        InstallPage::Way way;
        std::string title, description;
    };
    std::vector<Card> cards;
    if (page.previous)
        cards.push_back({InstallPage::Way::CopyPrevious, fill("Copy my {} game", realm_title(realm, snapshot)),
                         "Your key bindings and video settings come along, into a folder of its own. Nothing in that game changes."});
    cards.push_back({InstallPage::Way::Clean, "A clean Diablo II 1.10f",
                     "The launcher copies it to a new folder and lays the realm's files over the copy, so your 1.10f stays as it is."});
    if (page.previous)
        cards.push_back({InstallPage::Way::PlayInPlace, fill("Play in {} as it is, as the first launcher did.", page.previous->game_dir),
                         "The previous launcher's folder"});
    const float gap = 14 * s, card_width = std::floor((body.width() - 2 * gap) / 3);
    float card_height = 100 * s;
    for (const auto& card : cards) card_height = std::max(card_height, choice_card_height(fonts, card_width, card.title, card.description, s));
    const std::string clean_title = "The folder Diablo II 1.10f is installed in";
    const auto look_at = [&](const std::filesystem::path& folder) {
        page.clean_folder = folder;
        realm.queue->push(LookAtFolder{folder});
    };
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const float left = body.left + static_cast<float>(i) * (card_width + gap);
        const Rect r{left, top, left + card_width, top + card_height};
        note_control(fill("way-{}", std::to_string(static_cast<int>(cards[i].way))), r, !snapshot.busy);
        if (draw_choice_card(draw, fonts, r, cards[i].title, cards[i].description, page.way == cards[i].way, !snapshot.busy, s)) {
            page.way = cards[i].way;
            if (cards[i].way == InstallPage::Way::Clean)
                if (const auto picked = pick_folder(app, clean_title, page.clean_folder)) look_at(*picked);
        }
    }
    top += card_height + 18 * s;

    std::optional<InstallRequest> request;
    float bottom = top;
    if (page.way == InstallPage::Way::None) {
        bottom += fonts.draw(draw, Face::Text, 17, at(body.left, top), MUTED,
                             "Pick one of the ways above. The realm's files are laid over a copy of the game, so the game never "
                             "needs administrator rights.",
                             body.width());
    } else {
        request = install_request(app, realm, snapshot);
        const float column = std::floor((body.width() - 30 * s) / 2);
        const float left = body.left, right = body.left + column + 30 * s;
        float lt = top, rt = top;
        if (page.way == InstallPage::Way::Clean) {
            lt += section_heading(draw, fonts, at(left, lt), "Diablo II 1.10f") + 8 * s;
            const std::string folder = page.clean_folder ? utf8_of(*page.clean_folder) : std::string();
            float row = 0;
            if (folder_row(draw, app, art, "choose-another", left, lt, column, "The folder", folder, "Choose another", !snapshot.busy, row))
                if (const auto picked = pick_folder(app, clean_title, page.clean_folder)) look_at(*picked);
            lt += row + 8 * s;
            const bool looked = snapshot.folder_look && page.clean_folder &&
                                path_from_utf8(snapshot.folder_look->folder) == *page.clean_folder;
            note_value("folder-look", !looked ? "looking" : snapshot.folder_look->check.problems.empty() ? "complete" : "problems");
            // While the install runs, its progress above says what happens to the folder.
            if (installing) {
            } else if (!looked) {
                if (page.clean_folder) lt += fonts.draw(draw, Face::Text, 15, at(left, lt), MUTED, "Looking at the folder.", column) + 6 * s;
            } else if (snapshot.folder_look->check.problems.empty()) {
                lt += fonts.draw(draw, Face::Text, 15, at(left, lt), GREEN, "✔ A complete Diablo II 1.10f install.", column) + 4 * s;
                if (!snapshot.folder_look->extras.empty()) {
                    std::string extras;
                    for (const auto& extra : snapshot.folder_look->extras) extras += (extras.empty() ? "" : ", ") + extra;
                    lt += fonts.draw(draw, Face::Text, 15, at(left, lt), AMBER, extras, column) + 4 * s;
                }
            } else {
                for (const auto& line : base::problem_lines(snapshot.folder_look->check.problems))
                    lt += fonts.draw(draw, Face::Text, 15, at(left, lt), RED, fill("× {}", line), column) + 2 * s;
            }
            lt += 6 * s;
            tick_box(draw, fonts, "install-here", at(left, lt), s, "Install into this folder", page.install_here, !snapshot.busy);
            lt += tick_box_size(fonts, "Install into this folder", s).y + 4 * s;
            lt += fonts.draw(draw, Face::Text, 14, at(left, lt), MUTED,
                             "Off: the launcher copies the game to a folder of its own (best). On: the realm's files go "
                             "into this folder, and the files they replace are kept in realm-backup.",
                             column) + 14 * s;
        }
        const bool copies = !(page.way == InstallPage::Way::PlayInPlace ||
                              (page.way == InstallPage::Way::Clean && page.install_here));
        if (copies) {
            lt += section_heading(draw, fonts, at(left, lt), "Install to") + 8 * s;
            const std::string target = request ? utf8_of(request->target) : std::string();
            float row = 0;
            if (folder_row(draw, app, art, "change-target", left, lt, column, "The new folder", target, "Change", !snapshot.busy, row))
                if (const auto picked = pick_folder(app, "Where the realm's copy of the game goes", page.picked_target))
                    page.picked_target = *picked;
            lt += row + 8 * s;
        }
        if (platform::system_elevated_runner().has_windows_security()) {
            rt += section_heading(draw, fonts, at(right, rt), "Windows Security") + 8 * s;
            if (request && already_excluded(snapshot, request->target)) {
                rt += fonts.draw(draw, Face::Text, 15, at(right, rt), GREEN, "✔ Windows Security already leaves this folder alone.", column) + 12 * s;
            } else {
                tick_box(draw, fonts, "leave-alone", at(right, rt), s, "Leave the game folder alone", page.leave_alone, !snapshot.busy);
                rt += tick_box_size(fonts, "Leave the game folder alone", s).y + 4 * s;
                rt += fonts.draw(draw, Face::Text, 14, at(right, rt), MUTED,
                                 "Windows asks whether PowerShell may make changes. Say yes and Windows Security stops "
                                 "scanning the game folder, so it never holds or removes one of the realm's files during "
                                 "an install. Another antivirus needs the folder added to its own exclusions by hand.",
                                 column) + 14 * s;
            }
        }
        rt += section_heading(draw, fonts, at(right, rt), "Your account") + 8 * s;
        rt += fonts.draw(draw, Face::Text, 15, at(right, rt), PARCHMENT,
                         realm.test() ? "The game logs in with an account from the site. Your live account works on the "
                                        "PTR with its live password; an account made on the PTR's site is for the PTR only."
                                      : "The game logs in with an account from the site. Make one there while the game "
                                        "installs, if you have not yet.",
                         column) + 8 * s;
        const float account_height = button_height(fonts, 12, 30, s);
        if (art_button(draw, art, fonts, "make-account",
                       {right, rt, right + button_width(fonts, "Make an account", 12, 170 * s, s), rt + account_height},
                       "Make an account", 12, true))
            open_quietly(account_page(realm.entry.site));
        rt += account_height;
        bottom = std::max(lt, rt);
    }
    scroller.finish(bottom - scroller.top() + 8 * s, "install-body");

    Footer footer{frame.footer.left, frame, fonts, s};
    const bool can_install = request && !snapshot.busy;
    if (art_button(draw, art, fonts, "install", footer.slot("Install"), "Install", 14, can_install) && can_install) {
        realm.status->update([](StatusData& data) { data.folder_look.reset(); });
        app.install_started = true;
        realm.queue->push(Install{*request});
    }
    if (art_button(draw, art, fonts, "back", footer.slot("Back"), "Back", 14, true) || frame.home_clicked) {
        app.install = {};
        app.screen = Screen::Home;
    }
    if (!installing) footer_progress(draw, app, snapshot, footer);
}

// The video page's list ends on a row's edge, so no row is cut at its bottom, and the wheel moves it a row at a
// time, so none is cut at its top.
float list_height(const LauncherApp::Rows& rows, float room) {
    if (rows.content <= room || rows.tops.empty()) return room;
    float edge = 0;
    for (const float top : rows.tops)
        if (top > rows.scroll && top - rows.scroll <= room) edge = std::floor(top - rows.scroll) - 1;
    return edge > room / 3 ? edge : room;
}

void wheel_by_rows(LauncherApp::Rows& rows) {
    const float wheel = ImGui::GetIO().MouseWheel;
    if (wheel == 0 || !ImGui::IsWindowHovered()) return;
    const float now = ImGui::GetScrollY();
    float target = now;
    if (wheel < 0) {
        for (const float top : rows.tops)
            if (top > now + 1) {
                target = top;
                break;
            }
    } else {
        target = 0;
        for (const float top : rows.tops)
            if (top < now - 1) target = top;
    }
    ImGui::SetScrollY(std::min(target, ImGui::GetScrollMaxY()));
    glfwPostEmptyEvent();  // the toolkit moves it in the next frame
}

// A heading in the display face at 19, as on every sub-page, among the toolkit's controls.
void area_heading(const Fonts& fonts, const char* text) {
    ImGui::PushFont(fonts.type(Face::Display, 19).font);
    ImGui::TextColored(vec(SECTION_GOLD), "%s", text);
    ImGui::PopFont();
}

// A slider whose value stands beside it, where the handle never hides it.
template <typename T>
bool slider(std::string_view note_as, ImGuiDataType type, T& value, T lo, T hi, const char* format, float width) {
    const char* id = "##v";
    ImGui::SetNextItemWidth(width);
    ImGui::PushStyleColor(ImGuiCol_Text, vec(rgb(0, 0, 0, 0)));
    const bool changed = ImGui::SliderScalar(id, type, &value, &lo, &hi, format);
    ImGui::PopStyleColor();
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImGui::SameLine();
    char text[64];
    if constexpr (std::is_floating_point_v<T>) std::snprintf(text, sizeof text, format, value);
    else std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    ImGui::TextUnformatted(text);
    note_control(note_as, {a.x, a.y, b.x, b.y});
    return changed;
}

void draw_video(LauncherApp& app, RealmContext& realm, const StatusData& snapshot, const Rect& w, float s) {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const Fonts& fonts = app.fonts;
    const ArtSet& art = realm.art;
    note_value("screen", "video");
    const SubPage frame = draw_sub_page(draw, art, fonts, w, s, "Video", "VIDEO", "", strip_note(app, snapshot),
                                        app.play.gateway_file_link ? "Get the gateway file" : "");
    if (frame.link_clicked && app.play.gateway_file_link) open_quietly(*app.play.gateway_file_link);
    if (!app.video) app.video = VideoPage::load(path_from_utf8(snapshot.state.game_dir), snapshot.state.windowed);
    VideoPage& page = *app.video;
    const Rect body = frame.body;
    const float column = std::floor(body.width() * 0.58f);
    const float control_width = std::min(220 * s, column * 0.4f);

    // The renderer's settings, a row each, in a scrolling list of their own.
    LauncherApp::Rows& rows = app.video_rows;
    const Rect list{body.left, body.top, body.left + column, body.top + list_height(rows, body.height())};
    if (begin_area("video-settings", list, true)) {
        wheel_by_rows(rows);
        rows.tops.clear();
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, at(ImGui::GetStyle().ItemSpacing.x, 0));
        if (!page.renderer().working()) {
            ImGui::PushTextWrapPos(column - 20 * s);
            ImGui::TextColored(vec(MUTED), "%s", std::string(NO_D2GL_TEXT).c_str());
            ImGui::PopTextWrapPos();
        } else {
            std::string section;
            const auto settings = page.renderer().rows();
            const float value_left = std::min(260 * s, column * 0.45f);
            const float gap = 8 * s;
            for (const auto& row : settings) {
                if (row.section != section) {
                    section = row.section;
                    rows.tops.push_back(ImGui::GetCursorPosY());
                    if (ImGui::GetCursorPosY() > 0) ImGui::Dummy(at(0, gap));
                    area_heading(fonts, section.c_str());
                    ImGui::Dummy(at(0, gap / 2));
                }
                rows.tops.push_back(ImGui::GetCursorPosY());
                ImGui::PushID((row.section + "/" + row.key).c_str());
                ImGui::AlignTextToFramePadding();
                ImGui::TextUnformatted(row.key.c_str());
                ImGui::SameLine(value_left);
                const std::string id = fill("setting-{}-{}", row.section, row.key);
                std::string value = row.value;
                bool changed = false;
                using Kind = SettingControl::Kind;
                if (row.locked) {
                    ImGui::TextColored(vec(MUTED), "%s", row.value.c_str());
                } else if (row.control.kind == Kind::Toggle) {
                    bool on = ascii_lower(trim(row.value)) == "true";
                    if (tick_item(fonts, "##v", "", on, s)) value = on ? "true" : "false", changed = true;
                } else if (row.control.kind == Kind::WholeRange) {
                    long long number = 0;
                    try {
                        number = std::stoll(row.value);
                    } catch (...) {
                        number = row.control.whole_min;
                    }
                    if (slider<long long>(id, ImGuiDataType_S64, number, row.control.whole_min, row.control.whole_max, "%lld",
                                          control_width))
                        value = std::to_string(number), changed = true;
                } else if (row.control.kind == Kind::DecimalRange) {
                    double number = 0;
                    try {
                        number = std::stod(row.value);
                    } catch (...) {
                        number = row.control.decimal_min;
                    }
                    if (slider<double>(id, ImGuiDataType_Double, number, row.control.decimal_min, row.control.decimal_max,
                                       "%.2f", control_width)) {
                        char text[32];
                        std::snprintf(text, sizeof text, "%.2f", number);
                        value = text, changed = true;
                    }
                } else if (row.control.kind == Kind::Choice) {
                    std::string shown = row.value;
                    for (const auto& option : row.control.options)
                        if (option.value == trim(row.value)) shown = option.label;
                    ImGui::SetNextItemWidth(control_width);
                    if (ImGui::BeginCombo("##v", shown.c_str())) {
                        for (const auto& option : row.control.options)
                            if (ImGui::Selectable(option.label.c_str(), option.value == trim(row.value)))
                                value = option.value, changed = true;
                        ImGui::EndCombo();
                    }
                } else {
                    ImGui::SetNextItemWidth(std::max(120 * s, column - value_left - 20 * s));
                    if (input_text("##v", value, ImGuiInputTextFlags_EnterReturnsTrue) || ImGui::IsItemDeactivatedAfterEdit())
                        changed = value != row.value;
                }
                const bool is_slider = !row.locked && (row.control.kind == Kind::WholeRange || row.control.kind == Kind::DecimalRange);
                if (!is_slider) note_item(id);  // a slider is listed by itself, without the value beside it
                if (row.outside_usual_range) ImGui::TextColored(vec(AMBER), "outside its usual range");
                if (!row.description.empty()) {
                    ImGui::PushFont(fonts.type(Face::Text, 15).font);
                    ImGui::PushTextWrapPos(column - 20 * s);
                    ImGui::TextColored(vec(MUTED), "%s", row.description.c_str());
                    ImGui::PopTextWrapPos();
                    ImGui::PopFont();
                }
                ImGui::Dummy(at(0, gap));
                if (changed) page.set(row.section, row.key, value);
                ImGui::PopID();
            }
        }
        rows.tops.push_back(ImGui::GetCursorPosY());
        rows.content = ImGui::GetCursorPosY();
        rows.scroll = ImGui::GetScrollY();
        ImGui::PopStyleVar();
    }
    end_area();

    // The resolution, the display and the presets.
    const float right = body.left + column + 30 * s, right_width = body.right - right;
    if (begin_area("video-screen", {right, body.top, body.right, body.bottom})) {
        const ResolutionSettings& resolution = page.resolution();
        area_heading(fonts, "Resolution");
        const auto choices = resolution.choices();
        const bool freeres = resolution.mechanism() == ResolutionMechanism::FreeRes;
        ImGui::PushTextWrapPos(right_width - 10 * s);
        if (freeres && choices.empty()) {
            ImGui::TextColored(vec(MUTED), "SGD2FreeResolution.json is not in the game folder, so the resolution can't be set here.");
        } else {
            const auto label = [&](const std::string& entry) {
                std::string squeezed;
                for (const char c : entry)
                    if (c != ' ' && c != '\t') squeezed += static_cast<char>(c == 'X' ? 'x' : c);
                return freeres && squeezed == "1280x720" ? fill("{} (the realm's)", entry) : entry;
            };
            const std::string current = resolution.resolution_is_set() ? label(resolution.current_resolution()) : "not set";
            ImGui::SetNextItemWidth(std::min(control_width, right_width - 10 * s));
            if (ImGui::BeginCombo("##resolution", current.c_str())) {
                for (const auto& entry : choices) {
                    if (ImGui::Selectable(label(entry).c_str(), entry == resolution.current_resolution())) page.choose_resolution(entry);
                    note_item(fill("resolution-{}", entry));
                }
                ImGui::EndCombo();
            }
            note_item("resolution");
            ImGui::TextColored(vec(MUTED), "%s",
                               freeres ? "The size the game draws at. 1280x720 is what the realm's HD pack and lighting are "
                                         "made for. The game's own menu (Options, Video) can change it too."
                                       : "The size the game draws at. 1280x720 is what the realm's HD pack and lighting are "
                                         "made for. The game's own menu (Options, Video) can change it too, and the game "
                                         "keeps whichever was chosen last.");
        }
        ImGui::Spacing();
        area_heading(fonts, "Display");
        const bool windowed = resolution.windowed();
        if (ImGui::RadioButton("Fullscreen", !windowed)) page.set_windowed(false);
        note_item("display-fullscreen");
        ImGui::TextColored(vec(MUTED), "Fills the screen at any resolution.");
        if (ImGui::RadioButton("In a window", windowed)) page.set_windowed(true);
        note_item("display-window");
        ImGui::TextColored(vec(MUTED), "The game's shape, as large as fits the screen; it can be moved and resized while you play.");
        ImGui::Spacing();
        area_heading(fonts, "Presets");
        ImGui::TextColored(vec(MUTED), "The realm's settings: D2GL as the realm ships it: the HD pack and every light.");
        ImGui::TextColored(vec(MUTED), "For weaker computers: No HD textures, render scale 1, no lighting effects, no FXAA or bloom.");
        ImGui::PopTextWrapPos();
    }
    end_area();

    // Save, the presets and Back, with the page's status line beside them.
    Footer footer{frame.footer.left, frame, fonts, s};
    const bool can_save = !snapshot.busy && page.unsaved_changes();
    if (art_button(draw, art, fonts, "save", footer.slot("Save"), "Save", 14, can_save) && can_save) {
        if (page.save()) remember_window_choice(*realm.status, realm.folder, page.resolution().windowed());
    }
    if (art_button(draw, art, fonts, "preset-lighter", footer.slot("For weaker computers"), "For weaker computers", 14, true))
        page.preset_lighter();
    if (art_button(draw, art, fonts, "preset-realm", footer.slot("The realm's settings"), "The realm's settings", 14, !snapshot.busy) &&
        !snapshot.busy)
        if (page.preset_realm() == RendererSettings::RealmPreset::NeedsRealmCopy) realm.queue->push(TakeRealmCopy{"d2gl.ini"});
    const bool back = art_button(draw, art, fonts, "back", footer.slot("Back"), "Back", 14, true);
    note_value("video-message", page.message().text);
    if (snapshot.busy) {
        footer_progress(draw, app, snapshot, footer);
    } else if (!page.message().text.empty()) {
        const float left = footer.x + 8 * s, room = frame.footer.right - left;
        const float height = fonts.measure(Face::Text, 15, page.message().text, room).y;
        draw->PushClipRect(at(left, frame.footer.top), at(frame.footer.right, frame.footer.bottom), true);
        fonts.draw(draw, Face::Text, 15, at(left, std::round(frame.footer.top + std::max(0.0f, (frame.footer.height() - height) / 2))),
                   page.message().error ? RED : GREEN, page.message().text, room);
        draw->PopClipRect();
    }
    const auto leave = [&] {
        app.video.reset();
        app.leave_question = false;
        app.screen = Screen::Home;
    };
    if (back || frame.home_clicked) {
        if (page.unsaved_changes()) app.leave_question = true;
        else return leave();
    }
    if (app.leave_question) {
        ImGui::OpenPopup("Leave without saving?");
        ImGui::SetNextWindowPos(at((w.left + w.right) / 2, (w.top + w.bottom) / 2), 0, at(0.5f, 0.5f));
        if (ImGui::BeginPopupModal("Leave without saving?", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) {
            ImGui::TextUnformatted("The changes on this page go if you leave now.");
            ImGui::Spacing();
            if (ImGui::Button("Stay")) {
                app.leave_question = false;
                ImGui::CloseCurrentPopup();
            }
            note_item("question-stay");
            ImGui::SameLine();
            const bool go = ImGui::Button("Leave");
            note_item("question-leave");
            if (go) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
            if (go) leave();
        }
    }
}

void draw_send_logs(LauncherApp& app, RealmContext& realm, const StatusData& snapshot, const Rect& w, float s) {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const Fonts& fonts = app.fonts;
    const ArtSet& art = realm.art;
    SubPageNote note;
    if (!snapshot.outcome.text.empty()) note = {snapshot.outcome.text, tone_colour(static_cast<std::uint8_t>(snapshot.outcome.mark))};
    note_value("screen", "send-logs");
    const SubPage frame = draw_sub_page(draw, art, fonts, w, s, "Send logs", "SEND LOGS",
                                        "To the realm's admins, when the game crashes or misbehaves", note, "");
    const Rect body = frame.body;
    LogsPage& page = app.logs;
    const bool sent = !snapshot.logs_link.empty();
    if (begin_area("send-logs", body)) {
        ImGui::PushTextWrapPos(body.width() - 14 * s);
        if (sent) {
            area_heading(fonts, "Sent");
            ImGui::TextColored(vec(MUTED), "The realm's admins can read what you sent at this link. Share it with them:");
            std::string link = snapshot.logs_link;
            ImGui::SetNextItemWidth(std::min(640 * s, body.width() - 14 * s));
            input_text("##link", link, ImGuiInputTextFlags_ReadOnly | ImGuiInputTextFlags_AutoSelectAll);
            note_item("logs-link");
        } else if (snapshot.busy && snapshot.log_summary.empty()) {
            ImGui::TextUnformatted("Gathering the game's logs and Windows' crash reports.");
        } else {
            ImGui::TextUnformatted("These go to the realm's admins. Your computer's name, your Windows user name and private "
                                   "network addresses are blanked out first.");
            std::size_t texts = 0, dumps = 0;
            std::uint64_t text_bytes = 0, dump_bytes = 0;
            for (const auto& item : snapshot.log_summary) {
                if (item.dump) ++dumps, dump_bytes += item.size;
                else ++texts, text_bytes += item.size;
            }
            ImGui::TextUnformatted(fill("{} file{}, {} of text", std::to_string(texts), texts == 1 ? "" : "s", format_size(text_bytes)).c_str());
            if (dumps > 0) {
                const std::string label = fill("Include {} crash dump{} ({})", std::to_string(dumps), dumps == 1 ? "" : "s",
                                               format_size(dump_bytes));
                tick_item(fonts, "##dumps", label, page.include_dumps, s);
                note_item("include-dumps");
                ImGui::TextColored(vec(MUTED), "Dumps can hold more than the logs show and cannot be blanked out.");
            }
            ImGui::Spacing();
            area_heading(fonts, "About you and what happened");
            ImGui::TextUnformatted("Your account (optional)");
            ImGui::SetNextItemWidth(std::clamp(0.36f * body.width(), 150 * s, 260 * s));
            input_text("##account", page.account);
            note_item("logs-account");
            ImGui::Dummy(at(0, 12 * s));
            ImGui::TextUnformatted("What happened (optional)");
            input_multiline("##note", page.note, at(std::min(680 * s, body.width() - 14 * s), ImGui::GetTextLineHeight() * 4 + 12 * s));
            note_item("logs-note");
        }
        ImGui::PopTextWrapPos();
    }
    end_area();

    Footer footer{frame.footer.left, frame, fonts, s};
    if (!sent) {
        const bool can_send = !snapshot.busy && !snapshot.log_summary.empty();
        if (art_button(draw, art, fonts, "send", footer.slot("Send"), "Send", 14, can_send) && can_send)
            realm.queue->push(SendLogs{SendLogsRequest{page.account, page.note, page.include_dumps}});
    } else {
        if (art_button(draw, art, fonts, "copy-link", footer.slot("Copy the link"), "Copy the link", 14, true))
            glfwSetClipboardString(app.window, snapshot.logs_link.c_str());
        if (art_button(draw, art, fonts, "open-link", footer.slot("Open it"), "Open it", 14, true))
            open_quietly(snapshot.logs_link);
    }
    if (art_button(draw, art, fonts, "back", footer.slot("Back"), "Back", 14, true) || frame.home_clicked)
        app.screen = Screen::Home;
    footer_progress(draw, app, snapshot, footer);
}

}  // namespace

std::string realm_title(const RealmContext& realm, const StatusData& snapshot) {
    const std::string name = snapshot.manifest && !snapshot.manifest->realm.empty() ? snapshot.manifest->realm : realm.entry.name;
    return display_name(name, realm.test());
}

void draw_screen(LauncherApp& app, RealmContext& realm, const StatusData& snapshot, const std::optional<PollResult>& poll) {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    const Rect w{0, 0, size.x, size.y};
    const float s = layout_scale(size.x, size.y);
    note_value("window", fill("{} {}", std::to_string(static_cast<int>(size.x)), std::to_string(static_cast<int>(size.y))));
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    if (app.screen == Screen::Home) {
        draw_stone(draw, app.stone, w);
        title_bar(app, realm.art, w, s);
        const auto actions = draw_home(app, realm, snapshot, poll, w, s);
        for (const auto& action : actions) carry_out(app, realm, snapshot, action);
        return;
    }
    draw->AddRectFilled(at(w.left, w.top), at(w.right, w.bottom), INK);
    title_bar(app, realm.art, w, s);
    switch (app.screen) {
    case Screen::Install: draw_install(app, realm, snapshot, w, s); break;
    case Screen::Video: draw_video(app, realm, snapshot, w, s); break;
    case Screen::SendLogs: draw_send_logs(app, realm, snapshot, w, s); break;
    case Screen::Home: break;
    }
}

}  // namespace larkspire::ui
