// The home page: the realm's logo and links, the hero, the realm panel with Play, the news cards and the notes.
#include "app/ui/widgets.h"
#include "app/ui/home_layout.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <span>
#include <string>
#include <vector>
#include <fmt/format.h>

#include "app/files/launcher_files.h"
#include "app/files/startup.h"
#include "core/version.h"
#include "core/logs.h"
#include "core/names.h"
#include "core/play.h"

namespace larkspire::ui {

std::vector<HomeAction> draw_home(LauncherApp& app, RealmContext& realm, const StatusData& snapshot,
                                  const std::optional<PollResult>& poll, const Rect& w, float s) {
    std::vector<HomeAction> actions;
    note_value("screen", "home");
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const ArtSet& art = app.art_of(realm);
    const Fonts& fonts = app.fonts;
    static const HomeContent nothing;
    const HomeContent& home = snapshot.manifest ? snapshot.manifest->home : nothing;
    const std::string site = realm.entry.site;
    const HomeStatus status = home_status(snapshot, poll, site);
    note_value("status", status.text);
    note_value("status-hint", status.hint);

    // An update above the player's threshold waits here, saying its size; a press brings it down.
    const bool update_waits = snapshot.waiting_update > 0 && !snapshot.busy;
    const std::string check_label = update_waits ? update_button_label(snapshot.waiting_update) : "Check for updates";
    const HomeText texts{status.text, status.hint, check_label, home.patch ? &*home.patch : nullptr,
                        app.control.realms().size(), home.cards.size()};

    // The part between the title bar and the footer scrolls when the page is taller than the window.
    const Rect view = home_view(w, s);
    Scroller scroller(draw, app.home_scroll, view, s, app.home_scroll.offset > 0);
    const HomeLayout l = lay_out_home(fonts, texts, w, s, scroller.top(), scroller.scrolls());
    const float cx = l.cx;

    // The logo and its glow; the realm's name in the display face while the art set has no logo.
    draw_logo_glow(draw, at(cx, l.logo_y), 240 * s, 46 * s);
    if (const ArtTexture* logo = art.find("logo"); logo && logo->width > 0 && logo->height > 0) {
        const float k = std::min(410 * s / logo->width, 64 * s / logo->height);
        const float lw = logo->width * k, lh = logo->height * k;
        draw->AddImage(logo->texture, at(cx - lw / 2, l.logo_y - lh / 2), at(cx + lw / 2, l.logo_y + lh / 2));
    } else {
        const std::string name = ellipsized(fonts, Face::Display, 34, home.title.empty() ? realm_title(realm, snapshot) : home.title,
                                            w.width() - 160 * s);
        const ImVec2 extent = fonts.measure(Face::Display, 34, name);
        fonts.draw(draw, Face::Display, 34, at(std::round(cx - extent.x / 2), std::round(l.logo_y - extent.y / 2 - 6 * s)), BRIGHT, name);
        if (!home.subtitle.empty()) {
            const ImVec2 sub = fonts.measure(Face::Text, 15, home.subtitle);
            fonts.draw(draw, Face::Text, 15, at(std::round(cx - sub.x / 2), std::round(l.logo_y - 6 * s + extent.y / 2)), MUTED, home.subtitle);
        }
    }

    // The navigation row.
    const auto items = navigation_items(site, home.patch);
    std::vector<std::string> labels;
    for (const auto& item : items) labels.push_back(item.label);
    const int picked = draw_navigation(draw, fonts, cx, l.navigation_y, s, labels, 0);
    if (picked > 0) actions.push_back({HomeAction::Kind::OpenLink, items[static_cast<std::size_t>(picked)].link, 0});

    // The hero.
    const Rect& hero = l.hero;
    note_panel("hero", hero);
    draw_picture_or_stone(draw, app, realm, home.art, hero, 0.62f, 0.40f);
    draw_nine_slice(draw, art, "still-frame", STILL_FRAME_SLICE, hero, s);
    const std::string live = realm.test() ? "TESTING NOW" : "LIVE NOW";
    std::string badge = live;
    if (home.patch) {
        std::string version = home.patch->version;
        for (char& c : version) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        badge = fmt::format("PATCH {}, {}", version, live);
    }
    {
        const ImVec2 extent = fonts.measure(Face::Display, 13, badge);
        const float pad = 8 * s;
        const Rect b{hero.left + 28 * s, hero.top + 28 * s, hero.left + 28 * s + extent.x + 2 * pad, hero.top + 28 * s + extent.y + 1.4f * pad};
        draw->AddRectFilled(at(b.left, b.top), at(b.right, b.bottom), rgb(0, 0, 0, 170));
        draw->AddRect(at(b.left, b.top), at(b.right, b.bottom), realm.test() ? AMBER : ACCENT);
        fonts.draw(draw, Face::Display, 13, at(std::round(b.left + pad), std::round(b.top + 0.7f * pad)), realm.test() ? AMBER : ACCENT, badge);
    }
    if (home.patch) {
        fonts.draw(draw, Face::Display, 28, at(hero.left + 28 * s, l.hero_text_top), BRIGHT, home.patch->headline, l.text_width);
        fonts.draw(draw, Face::Text, 17, at(hero.left + 28 * s, l.summary_top), PARCHMENT, home.patch->summary, l.text_width);
        if (!home.patch->url.empty() && art_button(draw, art, fonts, "hero-patch-notes", l.patch_notes, "PATCH NOTES", 14, true))
            actions.push_back({HomeAction::Kind::OpenLink, home.patch->url, 0});
    }
    if (art_button(draw, art, fonts, "hero-compendium", l.compendium, "COMPENDIUM", 14, true))
        actions.push_back({HomeAction::Kind::OpenLink, fmt::format("{}/compendium", site), 0});

    // The realm panel.
    const Rect& panel = l.panel;
    note_panel("realm", panel);
    draw_nine_slice(draw, art, "panel", PANEL_SLICE, panel, s);
    draw_plate(draw, art, fonts, l.plate, "The realm", s);
    {
        const std::size_t count = app.control.realms().size();
        for (std::size_t i = 0; i < l.tabs.size(); ++i) {
            const bool other = count > 3 && i == 2;
            const Rect& r = l.tabs[i];
            const RealmContext& tab = *app.control.realms()[i];
            // The realm list's name; while the list has only given a placeholder, the realm's own manifest's.
            const bool placeholder = tab.entry.name.empty() || tab.entry.name == default_realm_name(tab.entry.kind);
            const std::string name = other ? "Other realms"
                                     : placeholder ? realm_title(tab, i == app.control.active() ? snapshot : state_for_line(*tab.status))
                                                   : tab.entry.name;
            // A long name is cut to its tab, never drawn over the next one.
            const std::string label = ellipsized(fonts, Face::Display, 13, name, r.width() - 12 * s);
            const bool selected = other ? app.control.active() >= 2 : app.control.active() == i;
            const bool clicked =
                art_button(draw, art, fonts, other ? std::string("tab-other") : fmt::format("tab-{}", i), r, label, 13,
                           true, selected);
            if (!other) note_value(fmt::format("tab-{}", i), label);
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
                note_item(fmt::format("realm-row-{}", i));
                const bool hovered = ImGui::IsItemHovered();
                if (i == app.control.active()) list->AddRectFilled(top, at(top.x + row_width, top.y + row), rgb(199, 179, 119, 26));
                else if (hovered) list->AddRectFilled(top, at(top.x + row_width, top.y + row), rgb(199, 179, 119, 18));
                const RealmContext& other = *app.control.realms()[i];
                const StatusData line = i == app.control.active() ? snapshot : state_for_line(*other.status);
                const float text_width = row_width - 28 * s;
                fonts.draw(list, Face::Display, 15, at(top.x + 14 * s, top.y + 8 * s), i == app.control.active() ? ACCENT : BRIGHT,
                           ellipsized(fonts, Face::Display, 15, realm_title(other, line), text_width));
                fonts.draw(list, Face::Text, 15, at(top.x + 14 * s, top.y + 12 * s + name_height), MUTED,
                           ellipsized(fonts, Face::Text, 15, realm_state_line(line, update_is_out(line, line.polled, other.entry.site)), text_width));
                if (clicked) {
                    if (i != app.control.active()) actions.push_back({HomeAction::Kind::ChooseRealm, {}, i});
                    ImGui::CloseCurrentPopup();
                }
            }
            ImGui::EndPopup();
        }
        ImGui::PopStyleVar();
        app.realm_list.was_open = ImGui::IsPopupOpen("realm-list");
    }
    fonts.draw(draw, Face::Strong, 17, at(l.inner_left, l.status_top), colour_of(status.colour), status.text, l.inner_width);
    if (!status.hint.empty())
        fonts.draw(draw, Face::Text, 14, at(l.inner_left, l.hint_top), colour_of(status.colour), status.hint, l.inner_width);
    {
        const Rect& r = l.play;
        const std::string caption = main_button_caption(snapshot);
        if (snapshot.busy) {
            // While a job runs the button is a gauge: its caption at full strength over the job's progress. A job
            // that can stop says CANCEL under the pointer, and a press stops it.
            note_control("play", r, false);
            const bool cancellable = can_cancel(snapshot);
            if (cancellable) note_control("cancel", r, true);
            const bool pointed = cancellable && pointer_in(r);
            // An update that counts its bytes says how far, how fast and how long, in the largest size that fits.
            const std::string bytes = byte_progress_text(snapshot.progress);
            // A line that stalls sends no news: a frame a second says so.
            if (!bytes.empty()) app.wake_within = std::min(app.wake_within, 1.0);
            note_value("busy-caption", bytes.empty() ? caption : bytes);
            float size = 20;
            if (!pointed && !bytes.empty())
                while (size > 11 && fonts.measure(Face::Display, size, bytes).x > r.width() - 20 * s) size -= 1;
            draw_button(draw, art, fonts, r, pointed ? std::string(CANCEL_CAPTION) : bytes.empty() ? caption : bytes, size,
                        pointed ? ButtonState::Hovered : ButtonState::Normal);
            if (pointed) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            if (cancellable && clicked_in(r)) actions.push_back({HomeAction::Kind::Cancel, {}, 0});
            const float inset = std::max(4.0f, 8 * s), thickness = std::max(3.0f, 5 * s);
            draw_progress(draw, {r.left + inset, r.bottom - inset - thickness, r.right - inset, r.bottom - inset},
                          snapshot.progress.has_fraction ? std::optional<float>(snapshot.progress.fraction) : std::nullopt);
            if (!snapshot.progress.has_fraction) app.animating = true;
        } else if (art_button(draw, art, fonts, "play", r, caption, 20, !snapshot.game_running && !install_waits_for_site(snapshot))) {
            actions.push_back({snapshot.state.installed ? HomeAction::Kind::Play : HomeAction::Kind::Install, {}, 0});
        }
    }
    const OptionsMenu menu = options_menu(snapshot.busy, snapshot.game_running, snapshot.state.installed);
    {
        const Rect& check = l.check;
        // The same rule as the menu's "Check files".
        note_value("check-for-updates", check_label);
        if (art_button(draw, art, fonts, "check-for-updates", check, check_label, 12, menu.check_files))
            actions.push_back({update_waits ? HomeAction::Kind::ApproveUpdate : HomeAction::Kind::CheckForUpdates, {}, 0});
        bool windowed = snapshot.state.windowed;
        if (tick_box(draw, fonts, "windowed", at(l.windowed.left, l.windowed.top), s, "Windowed", windowed)) {
            // The one change the page makes itself: the window choice, stored and saved at once.
            app.control.choose_windowed(windowed);
        }
        const Rect& gear = l.gear;
        toggle_popup(app.options, "options-menu", gear, art_button(draw, art, fonts, "options", gear, "⚙", 18, true));
        ImGui::SetNextWindowPos(at(gear.right, gear.bottom + 4 * s), 0, at(1, 0));
        if (ImGui::BeginPopup("options-menu")) {
            const auto entry = [&](const char* label, std::string_view id, bool enabled, HomeAction::Kind kind) {
                if (ImGui::MenuItem(label, nullptr, false, enabled)) actions.push_back({kind, {}, 0});
                note_item(id);
            };
            entry("Check files", "menu-check-files", menu.check_files, HomeAction::Kind::CheckForUpdates);
            // Carried when a check is: it is one, that reads every file.
            entry("Verify every file", "menu-verify", menu.check_files, HomeAction::Kind::VerifyEveryFile);
            entry("Video options", "menu-video", menu.video, HomeAction::Kind::VideoOptions);
            entry("Send logs", "menu-send-logs", menu.send_logs, HomeAction::Kind::SendLogs);
            entry("Open the game folder", "menu-open-folder", menu.open_folder, HomeAction::Kind::OpenGameFolder);
            entry("Install again", "menu-install-again", menu.install_again, HomeAction::Kind::Install);
            // A setting kept in the state: a submenu of its choices, the one set ticked, and a value saved some other
            // way shown too. Always carried: a new value holds from the job's next request, a running one's included.
            const auto setting = [&](std::string_view title, std::string_view id, std::optional<double> current,
                                     std::span<const double> choices, std::string (*text_of)(std::optional<double>),
                                     const char* none, HomeAction::Kind kind) {
                note_value(id, text_of(current));
                const std::string label = fmt::format("{}: {}", title, text_of(current));
                const bool open = ImGui::BeginMenu(label.c_str());
                note_item(fmt::format("menu-{}", id));
                if (!open) return;
                const auto choice = [&](std::optional<double> value, const std::string& choice_id) {
                    const std::string text = value ? text_of(value) : none;
                    if (ImGui::MenuItem(text.c_str(), nullptr, value == current)) actions.push_back({kind, {}, 0, value});
                    note_item(choice_id);
                };
                choice(std::nullopt, fmt::format("{}-off", id));
                for (const double value : choices) choice(value, fmt::format("{}-{}", id, value));
                if (current && std::ranges::find(choices, *current) == choices.end()) choice(current, fmt::format("{}-saved", id));
                ImGui::EndMenu();
            };
            setting("Download speed limit", "limit", snapshot.state.download_limit, DOWNLOAD_LIMIT_CHOICES,
                    download_limit_text, "Off", HomeAction::Kind::LimitDownloads);
            setting("Ask before updates over", "ask", snapshot.state.ask_above, ASK_ABOVE_CHOICES, ask_above_text,
                    "Never ask", HomeAction::Kind::AskAbove);
            ImGui::EndPopup();
        }
        app.options.was_open = ImGui::IsPopupOpen("options-menu");
    }

    // The news cards and the notes for this player.
    note_panel("cards", l.cards_area);
    for (std::size_t i = 0; i < l.cards.size(); ++i) {
        const Rect& card = l.cards[i];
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
        note_control(fmt::format("card-{}", i), card);
        if (pointer_in(card)) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (clicked_in(card)) actions.push_back({HomeAction::Kind::OpenLink, news.url, 0});
    }
    {
        const Rect& notes_panel = l.notes;
        note_panel("notes", notes_panel);
        draw_nine_slice(draw, art, "panel", PANEL_SLICE, notes_panel, s);
        draw_plate(draw, art, fonts, {notes_panel.left + 19 * s, notes_panel.top + 10 * s, notes_panel.right - 19 * s,
                                      notes_panel.top + 38 * s},
                   "For you", s);
        const auto notes = player_notes({&snapshot, &app.control.play.notice, app.control.play.gateway_file_link.value_or(""), app.low_gl, site,
                                         realm.test()});
        // The notes scroll inside their panel when there are more than it holds.
        const Rect& room = l.notes_room;
        Scroller notes_scroller(draw, app.notes_scroll, room, s);
        const float left = room.left, width = room.width() - notes_scroller.bar_room();
        float top = notes_scroller.top();
        for (const auto& note : notes) {
            top += fonts.draw(draw, Face::Text, 14, at(left, top), colour_of(note.colour), note.text, width) + 2 * s;
            if (!note.link.empty()) {
                const ImVec2 extent = fonts.measure(Face::Text, 14, note.link_text);
                note_control(fmt::format("note-link-{}", note.link_text),
                             {left, top, left + extent.x, top + extent.y + 2});
                if (draw_link(draw, fonts, Face::Text, 14, at(left, top), note.link_text))
                    actions.push_back({HomeAction::Kind::OpenLink, note.link, 0});
                top += extent.y + 4 * s;
            }
            top += 6 * s;
        }
        notes_scroller.finish(top - notes_scroller.top(), "notes");
    }
    note_panel("home-view", view);
    scroller.finish(l.page_height - (w.height() - view.height()), "home");

    // The footer: the rails upside down and the launcher's version, over whatever scrolled under it.
    note_panel("footer", l.footer);
    const Rect& footer = l.footer;
    draw_rails(draw, art, footer, s, false);
    const std::string version = fmt::format("Launcher {}", LAUNCHER_VERSION);
    const ImVec2 extent = fonts.measure(Face::Text, 14, version);
    const ImVec2 place = at(std::round(cx - extent.x / 2), std::round(w.bottom - 12 * s - extent.y));
    const float pad = 8 * s;
    draw->AddRectFilled(at(place.x - pad, place.y - pad / 2), at(place.x + extent.x + pad, place.y + extent.y + pad / 2),
                        rgb(0, 0, 0, FOOTER_SHADE), 4 * s);
    fonts.draw(draw, Face::Text, 14, place, rgb(FOOTER_LABEL), version);
    return actions;
}

void carry_out(LauncherApp& app, const StatusData& snapshot, const HomeAction& action) {
    // What only the window has goes with the page it leaves from.
    if (action.kind == HomeAction::Kind::Install) app.install_scroll = {};
    app.control.carry_out(action, snapshot);
}

}  // namespace larkspire::ui
