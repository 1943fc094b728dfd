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
inline constexpr ImU32 RULE = rgb(42, 36, 27);
inline constexpr ImU32 DEEP = rgb(7, 6, 5);
inline constexpr ImU32 LIGHT_GOLD = rgb(255, 246, 207);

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

float text_width(ImFont* font, float size, const std::string& text) {
    return font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str()).x;
}

// Wrapped text; gives its height.
float draw_wrapped(ImDrawList* draw, ImFont* font, float size, ImVec2 at_, float width, ImU32 colour, const std::string& text) {
    if (text.empty()) return 0;
    draw->AddText(font, size, at_, colour, text.c_str(), nullptr, width);
    return font->CalcTextSizeA(size, FLT_MAX, width, text.c_str()).y;
}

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

// A tick box with its label; true when the player changed it.
bool tick_box(ImDrawList* draw, const Fonts& fonts, std::string_view id, ImVec2 place, float s, const std::string& label,
              bool& value, bool enabled = true) {
    const float box = 16 * s;
    const float width = 22 * s + text_width(fonts.body, 17 * s, label);
    const Rect area{place.x, place.y, place.x + width, place.y + 20 * s};
    note_control(id, area);
    const bool hovered = enabled && pointer_in(area);
    draw_tick(draw, {place.x, place.y + 2 * s, place.x + box, place.y + 2 * s + box}, value, hovered);
    draw->AddText(fonts.body, 17 * s, at(place.x + 22 * s, place.y - 1 * s), enabled ? PARCHMENT : FOOTER_TEXT, label.c_str());
    if (enabled && clicked_in(area)) {
        value = !value;
        return true;
    }
    return false;
}

void section_heading(ImDrawList* draw, const Fonts& fonts, ImVec2 place, float s, const std::string& text) {
    draw->AddText(fonts.button, 19 * s, place, SECTION_GOLD, text.c_str());
}

// One of the toolkit's windows laid over R, without its own frame, for the pages' text fields and lists.
bool begin_area(const char* name, const Rect& r, bool scroll = true) {
    ImGui::SetNextWindowPos(at(r.left, r.top));
    ImGui::SetNextWindowSize(at(r.width(), r.height()));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, vec(rgb(0, 0, 0, 0)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, at(0, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   (scroll ? 0 : ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    const bool open = ImGui::Begin(name, nullptr, flags);
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
    return open;
}

void note_item(std::string_view id) {
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    note_control(id, {a.x, a.y, b.x, b.y});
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

// ---------------------------------------------------------------------------------------------------------------
// The home page.

std::vector<HomeAction> draw_home(LauncherApp& app, RealmContext& realm, const StatusData& snapshot,
                                  const std::optional<PollResult>& poll, const Rect& w, float s) {
    std::vector<HomeAction> actions;
    note_value("screen", "home");
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const ArtSet& art = realm.art;
    const Fonts& fonts = app.fonts;
    const float cx = (w.left + w.right) / 2;
    const auto y = [&](float design) { return w.top + design * s; };
    static const HomeContent nothing;
    const HomeContent& home = snapshot.manifest ? snapshot.manifest->home : nothing;
    const std::string site = realm.entry.site;

    // The logo and its glow; the realm's name in the display face while the art set has no logo.
    draw_logo_glow(draw, at(cx, y(98)), 240 * s, 46 * s);
    if (const ArtTexture* logo = art.find("logo"); logo && logo->width > 0 && logo->height > 0) {
        const float k = std::min(410 * s / logo->width, 64 * s / logo->height);
        const float lw = logo->width * k, lh = logo->height * k;
        draw->AddImage(logo->texture, at(cx - lw / 2, y(98) - lh / 2), at(cx + lw / 2, y(98) + lh / 2));
    } else {
        const std::string name = home.title.empty() ? realm_title(realm, snapshot) : home.title;
        const float size = 34 * s;
        draw->AddText(fonts.heading, size, at(cx - text_width(fonts.heading, size, name) / 2, y(98) - size / 2 - 6 * s),
                      BRIGHT, name.c_str());
        if (!home.subtitle.empty())
            draw->AddText(fonts.small, 15 * s, at(cx - text_width(fonts.small, 15 * s, home.subtitle) / 2, y(98) + 14 * s),
                          MUTED, home.subtitle.c_str());
    }

    // The navigation row.
    const auto items = navigation_items(site, home.patch);
    std::vector<std::string> labels;
    for (const auto& item : items) labels.push_back(item.label);
    const int picked = draw_navigation(draw, fonts, cx, y(138), s, labels, 0);
    if (picked > 0) actions.push_back({HomeAction::Kind::OpenLink, items[static_cast<std::size_t>(picked)].link, 0});

    // The hero.
    const float band_left = cx - 600 * s;
    const Rect hero{band_left, y(170), band_left + 792 * s, y(456)};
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
        const float size = 13 * s, pad = 8 * s;
        const Rect b{hero.left + 28 * s, hero.top + 28 * s, hero.left + 28 * s + text_width(fonts.button, size, badge) + 2 * pad,
                     hero.top + 28 * s + size + 2 * pad * 0.7f};
        draw->AddRectFilled(at(b.left, b.top), at(b.right, b.bottom), rgb(0, 0, 0, 170));
        draw->AddRect(at(b.left, b.top), at(b.right, b.bottom), realm.test() ? AMBER : ACCENT);
        draw->AddText(fonts.button, size, at(b.left + pad, b.top + pad * 0.7f), realm.test() ? AMBER : ACCENT, badge.c_str());
    }
    float text_top = hero.top + 70 * s;
    const float text_width_max = 560 * s;
    if (home.patch) {
        text_top += draw_wrapped(draw, fonts.heading, 28 * s, at(hero.left + 28 * s, text_top), text_width_max, BRIGHT,
                                 home.patch->headline) + 8 * s;
        draw_wrapped(draw, fonts.body, 17 * s, at(hero.left + 28 * s, text_top), text_width_max, PARCHMENT, home.patch->summary);
    }
    {
        float bx = hero.left + 28 * s;
        const float by = hero.bottom - 28 * s - 34 * s;
        if (home.patch && !home.patch->url.empty()) {
            const Rect r{bx, by, bx + 150 * s, by + 34 * s};
            if (art_button(draw, art, fonts, "hero-patch-notes", r, "PATCH NOTES", 14 * s, true))
                actions.push_back({HomeAction::Kind::OpenLink, home.patch->url, 0});
            bx += 162 * s;
        }
        const Rect r{bx, by, bx + 150 * s, by + 34 * s};
        if (art_button(draw, art, fonts, "hero-compendium", r, "COMPENDIUM", 14 * s, true))
            actions.push_back({HomeAction::Kind::OpenLink, fill("{}/compendium", site), 0});
    }

    // The realm panel.
    const Rect panel{band_left + 816 * s, y(170), band_left + 1200 * s, y(456)};
    draw_nine_slice(draw, art, "panel", PANEL_SLICE, panel, s);
    draw_plate(draw, art, fonts, {panel.left + 19 * s, panel.top + 17 * s, panel.right - 19 * s, panel.top + 49 * s}, "The realm", s);
    const float inner_left = panel.left + 26 * s, inner_right = panel.right - 26 * s;
    {
        const std::size_t count = app.contexts.size();
        const std::size_t tabs = count <= 3 ? count : 3;
        const float gap = 6 * s, tab_width = (inner_right - inner_left - gap * static_cast<float>(tabs - 1)) / static_cast<float>(tabs);
        for (std::size_t i = 0; i < tabs; ++i) {
            const bool other = count > 3 && i == 2;
            const Rect r{inner_left + static_cast<float>(i) * (tab_width + gap), panel.top + 58 * s,
                         inner_left + static_cast<float>(i) * (tab_width + gap) + tab_width, panel.top + 86 * s};
            const std::string label = other ? "Other realms" : app.contexts[i]->entry.name;
            const bool selected = other ? app.active >= 2 : app.active == i;
            const bool clicked = art_button(draw, art, fonts, other ? std::string("tab-other") : fill("tab-{}", std::to_string(i)),
                                            r, label, 13 * s, true, selected);
            if (other) toggle_popup(app.realm_list, "realm-list", r, clicked);
            else if (clicked && !selected) actions.push_back({HomeAction::Kind::ChooseRealm, {}, i});
            if (other) ImGui::SetNextWindowPos(at(std::max(w.left, r.right - 300 * s), r.bottom + 4 * s));
        }
        ImGui::SetNextWindowSize(at(300 * s, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, at(0, 0));
        if (ImGui::BeginPopup("realm-list")) {
            ImDrawList* list = ImGui::GetWindowDrawList();
            for (std::size_t i = 0; i < count; ++i) {
                const ImVec2 top = ImGui::GetCursorScreenPos();
                ImGui::PushID(static_cast<int>(i));
                const bool clicked = ImGui::InvisibleButton("row", at(300 * s, 52 * s));
                ImGui::PopID();
                note_item(fill("realm-row-{}", std::to_string(i)));
                const bool hovered = ImGui::IsItemHovered();
                if (i == app.active) list->AddRectFilled(top, at(top.x + 300 * s, top.y + 52 * s), rgb(199, 179, 119, 26));
                else if (hovered) list->AddRectFilled(top, at(top.x + 300 * s, top.y + 52 * s), rgb(199, 179, 119, 18));
                const RealmContext& other = *app.contexts[i];
                const StatusData status = i == app.active ? snapshot : state_for_line(*other.status);
                list->AddText(fonts.button, 15 * s, at(top.x + 14 * s, top.y + 8 * s), i == app.active ? ACCENT : BRIGHT,
                              realm_title(other, status).c_str());
                list->AddText(fonts.small, 15 * s, at(top.x + 14 * s, top.y + 28 * s), MUTED,
                              realm_state_line(status, update_is_out(status, poll, other.entry.site)).c_str());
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
    const HomeStatus status = home_status(snapshot, poll, site);
    note_value("status", status.text);
    float line_top = panel.top + 96 * s;
    line_top += draw_wrapped(draw, fonts.strong, 17 * s, at(inner_left, line_top), inner_right - inner_left,
                             colour_of(status.colour), status.text);
    if (!status.hint.empty())
        draw_wrapped(draw, fonts.small, 14 * s, at(inner_left, line_top + 2 * s), inner_right - inner_left,
                     colour_of(status.colour), status.hint);
    {
        const Rect r{inner_left, panel.top + 168 * s, inner_right, panel.top + 216 * s};
        const std::string caption = main_button_caption(snapshot);
        if (art_button(draw, art, fonts, "play", r, caption, 20 * s, !snapshot.busy) && !snapshot.busy)
            actions.push_back({snapshot.state.installed ? HomeAction::Kind::Play : HomeAction::Kind::Install, {}, 0});
    }
    const OptionsMenu menu = options_menu(snapshot.busy, snapshot.game_running, snapshot.state.installed);
    {
        const float row = panel.top + 228 * s;
        const Rect check{inner_left, row, inner_left + 170 * s, row + 30 * s};
        if (art_button(draw, art, fonts, "check-for-updates", check, "Check for updates", 12 * s, !snapshot.busy))
            actions.push_back({HomeAction::Kind::CheckForUpdates, {}, 0});
        bool windowed = snapshot.state.windowed;
        if (tick_box(draw, fonts, "windowed", at(check.right + 14 * s, row + 5 * s), s, "Windowed", windowed)) {
            // The one change the page makes itself: the window choice, stored and saved at once.
            LauncherState state = realm.status->update([&](StatusData& data) {
                data.state.windowed = windowed;
                return data.state;
            });
            (void)write_state(realm.folder, state);
        }
        const Rect gear{inner_right - 40 * s, row, inner_right, row + 30 * s};
        toggle_popup(app.options, "options-menu", gear, art_button(draw, art, fonts, "options", gear, "⚙", 18 * s, true));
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
    const float lower_top = y(470), lower_bottom = std::max(lower_top + 60 * s, w.bottom - 76 * s);
    const std::size_t cards = home.cards.size();
    for (std::size_t i = 0; i < cards; ++i) {
        const float card_width = (792 * s - 2 * 12 * s) / 3;
        const float left = band_left + static_cast<float>(i) * (card_width + 12 * s);
        const Rect card{left, lower_top, left + card_width, lower_bottom};
        const NewsCard& news = home.cards[i];
        draw_nine_slice(draw, art, "panel", PANEL_SLICE, card, s);
        const Rect picture{card.left + 14 * s, card.top + 14 * s, card.right - 14 * s, card.bottom - 50 * s};
        draw_picture_or_stone(draw, app, realm, news.image, picture, 0.5f, 0.5f);
        draw_plate(draw, art, fonts, {card.left + 19 * s, card.top + 10 * s, card.right - 19 * s, card.top + 38 * s},
                   news.tag.empty() ? "News" : news.tag, s);
        draw->PushClipRect(at(card.left, card.top), at(card.right, card.bottom), true);
        draw_wrapped(draw, fonts.strong, 16 * s, at(card.left + 16 * s, card.bottom - 44 * s), card.width() - 32 * s, BRIGHT,
                     news.title);
        draw->PopClipRect();
        note_control(fill("card-{}", std::to_string(i)), card);
        if (pointer_in(card)) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (clicked_in(card)) actions.push_back({HomeAction::Kind::OpenLink, news.url, 0});
    }
    {
        const Rect notes_panel{band_left + 816 * s, lower_top, band_left + 1200 * s, lower_bottom};
        draw_nine_slice(draw, art, "panel", PANEL_SLICE, notes_panel, s);
        draw_plate(draw, art, fonts, {notes_panel.left + 19 * s, notes_panel.top + 10 * s, notes_panel.right - 19 * s,
                                      notes_panel.top + 38 * s},
                   "For you", s);
        const auto notes = player_notes({&snapshot, &app.play.notice, app.play.gateway_file_link.value_or(""), app.low_gl, site,
                                         realm.test()});
        float top = notes_panel.top + 46 * s;
        const float left = notes_panel.left + 22 * s, width = notes_panel.width() - 44 * s;
        draw->PushClipRect(at(notes_panel.left, notes_panel.top), at(notes_panel.right, notes_panel.bottom - 8 * s), true);
        for (const auto& note : notes) {
            top += draw_wrapped(draw, fonts.small, 14 * s, at(left, top), width, colour_of(note.colour), note.text) + 2 * s;
            if (!note.link.empty()) {
                note_control(fill("note-link-{}", note.link_text), {left, top, left + text_width(fonts.small, 14 * s, note.link_text), top + 16 * s});
                if (draw_link(draw, fonts.small, 14 * s, at(left, top), note.link_text))
                    actions.push_back({HomeAction::Kind::OpenLink, note.link, 0});
                top += 18 * s;
            }
            top += 6 * s;
        }
        draw->PopClipRect();
    }

    // The footer: the rails upside down and the launcher's version.
    const Rect footer{w.left, w.bottom - 66 * s, w.right, w.bottom};
    draw_rails(draw, art, footer, s, false);
    const std::string version = fill("Launcher {}", LAUNCHER_VERSION);
    draw->AddText(fonts.small, 14 * s, at(cx - text_width(fonts.small, 14 * s, version) / 2, w.bottom - 24 * s), FOOTER_TEXT,
                  version.c_str());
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

struct Footer {
    float x;
    float top;
    float s;
};

Rect footer_slot(Footer& f, const Fonts& fonts, const std::string& label) {
    const float width = std::max(120 * f.s, text_width(fonts.button, 14 * f.s, label) + 2 * 22 * f.s);
    const Rect r{f.x, f.top + 10 * f.s, f.x + width, f.top + 44 * f.s};
    f.x = r.right + 12 * f.s;
    return r;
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
    const Rect body = frame.body;
    float top = body.top + 4 * s;
    section_heading(draw, fonts, at(body.left, top), s, "Start from");
    top += 30 * s;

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
    const float gap = 14 * s, card_width = (body.width() - 2 * gap) / 3;
    const std::string clean_title = "The folder Diablo II 1.10f is installed in";
    const auto look_at = [&](const std::filesystem::path& folder) {
        page.clean_folder = folder;
        realm.queue->push(LookAtFolder{folder});
    };
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const Rect r{body.left + static_cast<float>(i) * (card_width + gap), top,
                     body.left + static_cast<float>(i) * (card_width + gap) + card_width, top + 100 * s};
        note_control(fill("way-{}", std::to_string(static_cast<int>(cards[i].way))), r, !snapshot.busy);
        if (draw_choice_card(draw, fonts, r, cards[i].title, cards[i].description, page.way == cards[i].way, !snapshot.busy)) {
            page.way = cards[i].way;
            if (cards[i].way == InstallPage::Way::Clean)
                if (const auto picked = pick_folder(app, clean_title, page.clean_folder)) look_at(*picked);
        }
    }
    top += 100 * s + 18 * s;

    std::optional<InstallRequest> request;
    if (page.way == InstallPage::Way::None) {
        draw_wrapped(draw, fonts.body, 17 * s, at(body.left, top), body.width(), MUTED,
                     "Pick one of the ways above. The realm's files are laid over a copy of the game, so the game never "
                     "needs administrator rights.");
    } else {
        request = install_request(app, realm, snapshot);
        const float column = (body.width() - 30 * s) / 2;
        const float left = body.left, right = body.left + column + 30 * s;
        float lt = top, rt = top;
        if (page.way == InstallPage::Way::Clean) {
            section_heading(draw, fonts, at(left, lt), s, "Diablo II 1.10f");
            lt += 28 * s;
            draw->AddText(fonts.small, 15 * s, at(left, lt + 6 * s), MUTED, "The folder");
            const std::string folder = page.clean_folder ? utf8_of(*page.clean_folder) : std::string();
            draw->PushClipRect(at(left + 90 * s, lt), at(left + column - 150 * s, lt + 30 * s), true);
            draw->AddText(fonts.body, 17 * s, at(left + 90 * s, lt + 4 * s), BRIGHT, folder.c_str());
            draw->PopClipRect();
            if (art_button(draw, art, fonts, "choose-another", {left + column - 140 * s, lt, left + column, lt + 30 * s},
                           "Choose another", 12 * s, !snapshot.busy))
                if (const auto picked = pick_folder(app, clean_title, page.clean_folder)) look_at(*picked);
            lt += 38 * s;
            const bool looked = snapshot.folder_look && page.clean_folder &&
                                path_from_utf8(snapshot.folder_look->folder) == *page.clean_folder;
            note_value("folder-look", !looked ? "looking" : snapshot.folder_look->check.problems.empty() ? "complete" : "problems");
            if (!looked) {
                if (page.clean_folder) {
                    draw->AddText(fonts.small, 15 * s, at(left, lt), MUTED, "Looking at the folder.");
                    lt += 22 * s;
                }
            } else if (snapshot.folder_look->check.problems.empty()) {
                draw->AddText(fonts.small, 15 * s, at(left, lt), GREEN, "✔ A complete Diablo II 1.10f install.");
                lt += 22 * s;
                if (!snapshot.folder_look->extras.empty()) {
                    std::string extras;
                    for (const auto& extra : snapshot.folder_look->extras) extras += (extras.empty() ? "" : ", ") + extra;
                    lt += draw_wrapped(draw, fonts.small, 15 * s, at(left, lt), column, AMBER, extras) + 4 * s;
                }
            } else {
                for (const auto& line : base::problem_lines(snapshot.folder_look->check.problems)) {
                    lt += draw_wrapped(draw, fonts.small, 15 * s, at(left, lt), column, RED, fill("× {}", line)) + 2 * s;
                }
            }
            lt += 6 * s;
            tick_box(draw, fonts, "install-here", at(left, lt), s, "Install into this folder", page.install_here, !snapshot.busy);
            lt += 24 * s;
            lt += draw_wrapped(draw, fonts.small, 14 * s, at(left, lt), column, MUTED,
                               "Off: the launcher copies the game to a folder of its own (best). On: the realm's files go "
                               "into this folder, and the files they replace are kept in realm-backup.") + 12 * s;
        }
        const bool copies = !(page.way == InstallPage::Way::PlayInPlace ||
                              (page.way == InstallPage::Way::Clean && page.install_here));
        if (copies) {
            section_heading(draw, fonts, at(left, lt), s, "Install to");
            lt += 28 * s;
            draw->AddText(fonts.small, 15 * s, at(left, lt + 6 * s), MUTED, "The new folder");
            const std::string target = request ? utf8_of(request->target) : std::string();
            draw->PushClipRect(at(left + 110 * s, lt), at(left + column - 100 * s, lt + 30 * s), true);
            draw->AddText(fonts.body, 17 * s, at(left + 110 * s, lt + 4 * s), BRIGHT, target.c_str());
            draw->PopClipRect();
            if (art_button(draw, art, fonts, "change-target", {left + column - 90 * s, lt, left + column, lt + 30 * s}, "Change",
                           12 * s, !snapshot.busy))
                if (const auto picked = pick_folder(app, "Where the realm's copy of the game goes", page.picked_target))
                    page.picked_target = *picked;
        }
        if (platform::system_elevated_runner().has_windows_security()) {
            section_heading(draw, fonts, at(right, rt), s, "Windows Security");
            rt += 28 * s;
            if (request && already_excluded(snapshot, request->target)) {
                draw->AddText(fonts.small, 15 * s, at(right, rt), GREEN, "✔ Windows Security already leaves this folder alone.");
                rt += 26 * s;
            } else {
                tick_box(draw, fonts, "leave-alone", at(right, rt), s, "Leave the game folder alone", page.leave_alone, !snapshot.busy);
                rt += 24 * s;
                rt += draw_wrapped(draw, fonts.small, 14 * s, at(right, rt), column, MUTED,
                                   "Windows asks whether PowerShell may make changes. Say yes and Windows Security stops "
                                   "scanning the game folder, so it never holds or removes one of the realm's files during "
                                   "an install. Another antivirus needs the folder added to its own exclusions by hand.") + 12 * s;
            }
        }
        section_heading(draw, fonts, at(right, rt), s, "Your account");
        rt += 28 * s;
        rt += draw_wrapped(draw, fonts.small, 15 * s, at(right, rt), column, PARCHMENT,
                           realm.test() ? "The game logs in with an account from the site. Your live account works on the "
                                          "PTR with its live password; an account made on the PTR's site is for the PTR only."
                                        : "The game logs in with an account from the site. Make one there while the game "
                                          "installs, if you have not yet.") + 8 * s;
        if (art_button(draw, art, fonts, "make-account", {right, rt, right + 170 * s, rt + 30 * s}, "Make an account", 12 * s, true))
            open_quietly(account_page(realm.entry.site));
    }

    Footer footer{frame.footer.left, frame.footer.top, s};
    const bool can_install = request && !snapshot.busy;
    if (art_button(draw, art, fonts, "install", footer_slot(footer, fonts, "Install"), "Install", 14 * s, can_install) &&
        can_install) {
        realm.status->update([](StatusData& data) { data.folder_look.reset(); });
        app.install_started = true;
        realm.queue->push(Install{*request});
    }
    if (art_button(draw, art, fonts, "back", footer_slot(footer, fonts, "Back"), "Back", 14 * s, true) || frame.home_clicked) {
        app.install = {};
        app.screen = Screen::Home;
    }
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
    const float column = body.width() * 0.58f;

    // The renderer's settings, a row each, in a scrolling list of their own.
    if (begin_area("video-settings", {body.left, body.top, body.left + column, body.bottom})) {
        if (!page.renderer().working()) {
            ImGui::PushTextWrapPos(column - 20);
            ImGui::TextColored(vec(MUTED), "%s", std::string(NO_D2GL_TEXT).c_str());
            ImGui::PopTextWrapPos();
        } else {
            std::string section;
            const auto rows = page.renderer().rows();
            for (const auto& row : rows) {
                if (row.section != section) {
                    section = row.section;
                    ImGui::PushFont(fonts.button);
                    ImGui::TextColored(vec(SECTION_GOLD), "%s", section.c_str());
                    ImGui::PopFont();
                }
                ImGui::PushID((row.section + "/" + row.key).c_str());
                ImGui::AlignTextToFramePadding();
                ImGui::TextUnformatted(row.key.c_str());
                ImGui::SameLine(std::min(260.0f, column * 0.45f));
                const std::string id = fill("setting-{}-{}", row.section, row.key);
                std::string value = row.value;
                bool changed = false;
                using Kind = SettingControl::Kind;
                if (row.locked) {
                    ImGui::TextColored(vec(MUTED), "%s", row.value.c_str());
                } else if (row.control.kind == Kind::Toggle) {
                    bool on = ascii_lower(trim(row.value)) == "true";
                    if (ImGui::Checkbox("##v", &on)) value = on ? "true" : "false", changed = true;
                } else if (row.control.kind == Kind::WholeRange) {
                    long long number = 0;
                    try {
                        number = std::stoll(row.value);
                    } catch (...) {
                        number = row.control.whole_min;
                    }
                    ImGui::SetNextItemWidth(220);
                    const long long lo = row.control.whole_min, hi = row.control.whole_max;
                    if (ImGui::SliderScalar("##v", ImGuiDataType_S64, &number, &lo, &hi))
                        value = std::to_string(number), changed = true;
                } else if (row.control.kind == Kind::DecimalRange) {
                    double number = 0;
                    try {
                        number = std::stod(row.value);
                    } catch (...) {
                        number = row.control.decimal_min;
                    }
                    ImGui::SetNextItemWidth(220);
                    const double lo = row.control.decimal_min, hi = row.control.decimal_max;
                    if (ImGui::SliderScalar("##v", ImGuiDataType_Double, &number, &lo, &hi, "%.2f")) {
                        char text[32];
                        std::snprintf(text, sizeof text, "%.2f", number);
                        value = text, changed = true;
                    }
                } else if (row.control.kind == Kind::Choice) {
                    std::string shown = row.value;
                    for (const auto& option : row.control.options)
                        if (option.value == trim(row.value)) shown = option.label;
                    ImGui::SetNextItemWidth(220);
                    if (ImGui::BeginCombo("##v", shown.c_str())) {
                        for (const auto& option : row.control.options)
                            if (ImGui::Selectable(option.label.c_str(), option.value == trim(row.value)))
                                value = option.value, changed = true;
                        ImGui::EndCombo();
                    }
                } else {
                    ImGui::SetNextItemWidth(std::max(120.0f, column - std::min(260.0f, column * 0.45f) - 20));
                    if (input_text("##v", value, ImGuiInputTextFlags_EnterReturnsTrue) || ImGui::IsItemDeactivatedAfterEdit())
                        changed = value != row.value;
                }
                note_item(id);
                if (row.outside_usual_range) ImGui::TextColored(vec(AMBER), "outside its usual range");
                if (!row.description.empty()) {
                    ImGui::PushFont(fonts.small);
                    ImGui::PushTextWrapPos(column - 20);
                    ImGui::TextColored(vec(MUTED), "%s", row.description.c_str());
                    ImGui::PopTextWrapPos();
                    ImGui::PopFont();
                }
                if (changed) page.set(row.section, row.key, value);
                ImGui::PopID();
            }
        }
    }
    ImGui::End();

    // The resolution, the display and the presets.
    const float right = body.left + column + 30 * s, right_width = body.right - right;
    if (begin_area("video-screen", {right, body.top, body.right, body.bottom})) {
        const ResolutionSettings& resolution = page.resolution();
        ImGui::PushFont(fonts.button);
        ImGui::TextColored(vec(SECTION_GOLD), "Resolution");
        ImGui::PopFont();
        const auto choices = resolution.choices();
        const bool freeres = resolution.mechanism() == ResolutionMechanism::FreeRes;
        if (freeres && choices.empty()) {
            ImGui::PushTextWrapPos(right_width - 10);
            ImGui::TextColored(vec(MUTED), "SGD2FreeResolution.json is not in the game folder, so the resolution can't be set here.");
            ImGui::PopTextWrapPos();
        } else {
            const auto label = [&](const std::string& entry) {
                std::string squeezed;
                for (const char c : entry)
                    if (c != ' ' && c != '\t') squeezed += static_cast<char>(c == 'X' ? 'x' : c);
                return freeres && squeezed == "1280x720" ? fill("{} (the realm's)", entry) : entry;
            };
            const std::string current = resolution.resolution_is_set() ? label(resolution.current_resolution()) : "not set";
            ImGui::SetNextItemWidth(220);
            if (ImGui::BeginCombo("##resolution", current.c_str())) {
                for (const auto& entry : choices) {
                    if (ImGui::Selectable(label(entry).c_str(), entry == resolution.current_resolution())) page.choose_resolution(entry);
                    note_item(fill("resolution-{}", entry));
                }
                ImGui::EndCombo();
            }
            note_item("resolution");
            ImGui::PushTextWrapPos(right_width - 10);
            ImGui::TextColored(vec(MUTED), "%s",
                               freeres ? "The size the game draws at. 1280x720 is what the realm's HD pack and lighting are "
                                         "made for. The game's own menu (Options, Video) can change it too."
                                       : "The size the game draws at. 1280x720 is what the realm's HD pack and lighting are "
                                         "made for. The game's own menu (Options, Video) can change it too, and the game "
                                         "keeps whichever was chosen last.");
            ImGui::PopTextWrapPos();
        }
        ImGui::Spacing();
        ImGui::PushFont(fonts.button);
        ImGui::TextColored(vec(SECTION_GOLD), "Display");
        ImGui::PopFont();
        const bool windowed = resolution.windowed();
        if (ImGui::RadioButton("Fullscreen", !windowed)) page.set_windowed(false);
        note_item("display-fullscreen");
        ImGui::TextColored(vec(MUTED), "Fills the screen at any resolution.");
        if (ImGui::RadioButton("In a window", windowed)) page.set_windowed(true);
        note_item("display-window");
        ImGui::PushTextWrapPos(right_width - 10);
        ImGui::TextColored(vec(MUTED), "The game's shape, as large as fits the screen; it can be moved and resized while you play.");
        ImGui::Spacing();
        ImGui::PushFont(fonts.button);
        ImGui::TextColored(vec(SECTION_GOLD), "Presets");
        ImGui::PopFont();
        ImGui::TextColored(vec(MUTED), "The realm's settings: D2GL as the realm ships it: the HD pack and every light.");
        ImGui::TextColored(vec(MUTED), "For weaker computers: No HD textures, render scale 1, no lighting effects, no FXAA or bloom.");
        ImGui::PopTextWrapPos();
    }
    ImGui::End();

    // Save, the presets and Back, with the page's status line beside them.
    Footer footer{frame.footer.left, frame.footer.top, s};
    const bool can_save = !snapshot.busy && page.unsaved_changes();
    if (art_button(draw, art, fonts, "save", footer_slot(footer, fonts, "Save"), "Save", 14 * s, can_save) && can_save) {
        if (page.save()) remember_window_choice(*realm.status, realm.folder, page.resolution().windowed());
    }
    if (art_button(draw, art, fonts, "preset-lighter", footer_slot(footer, fonts, "For weaker computers"), "For weaker computers",
                   14 * s, true))
        page.preset_lighter();
    if (art_button(draw, art, fonts, "preset-realm", footer_slot(footer, fonts, "The realm's settings"), "The realm's settings",
                   14 * s, !snapshot.busy) &&
        !snapshot.busy)
        if (page.preset_realm() == RendererSettings::RealmPreset::NeedsRealmCopy) realm.queue->push(TakeRealmCopy{"d2gl.ini"});
    const bool back = art_button(draw, art, fonts, "back", footer_slot(footer, fonts, "Back"), "Back", 14 * s, true);
    note_value("video-message", page.message().text);
    if (!page.message().text.empty())
        draw_wrapped(draw, fonts.small, 15 * s, at(footer.x + 8 * s, frame.footer.top + 12 * s), frame.footer.right - footer.x - 8 * s,
                     page.message().error ? RED : GREEN, page.message().text);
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
        ImGui::PushTextWrapPos(body.width() - 10);
        if (sent) {
            ImGui::PushFont(fonts.button);
            ImGui::TextColored(vec(SECTION_GOLD), "Sent");
            ImGui::PopFont();
            ImGui::TextColored(vec(MUTED), "The realm's admins can read what you sent at this link. Share it with them:");
            std::string link = snapshot.logs_link;
            ImGui::SetNextItemWidth(std::min(640.0f, body.width()));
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
                ImGui::Checkbox(label.c_str(), &page.include_dumps);
                note_item("include-dumps");
                ImGui::TextColored(vec(MUTED), "Dumps can hold more than the logs show and cannot be blanked out.");
            }
            ImGui::Spacing();
            ImGui::PushFont(fonts.button);
            ImGui::TextColored(vec(SECTION_GOLD), "About you and what happened");
            ImGui::PopFont();
            ImGui::TextUnformatted("Your account (optional)");
            ImGui::SetNextItemWidth(std::clamp(0.36f * body.width(), 150.0f, 260.0f));
            input_text("##account", page.account);
            note_item("logs-account");
            ImGui::Dummy(at(0, 24));
            ImGui::TextUnformatted("What happened (optional)");
            input_multiline("##note", page.note, at(std::min(680.0f, body.width()), ImGui::GetTextLineHeight() * 4 + 12));
            note_item("logs-note");
        }
        ImGui::PopTextWrapPos();
    }
    ImGui::End();

    Footer footer{frame.footer.left, frame.footer.top, s};
    if (!sent) {
        const bool can_send = !snapshot.busy && !snapshot.log_summary.empty();
        if (art_button(draw, art, fonts, "send", footer_slot(footer, fonts, "Send"), "Send", 14 * s, can_send) && can_send)
            realm.queue->push(SendLogs{SendLogsRequest{page.account, page.note, page.include_dumps}});
    } else {
        if (art_button(draw, art, fonts, "copy-link", footer_slot(footer, fonts, "Copy the link"), "Copy the link", 14 * s, true))
            glfwSetClipboardString(app.window, snapshot.logs_link.c_str());
        if (art_button(draw, art, fonts, "open-link", footer_slot(footer, fonts, "Open it"), "Open it", 14 * s, true))
            open_quietly(snapshot.logs_link);
    }
    if (art_button(draw, art, fonts, "back", footer_slot(footer, fonts, "Back"), "Back", 14 * s, true) || frame.home_clicked)
        app.screen = Screen::Home;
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
