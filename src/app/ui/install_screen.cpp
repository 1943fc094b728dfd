// The install page: the ways to start, the folders, Windows Security and the account, and the install's progress.
#include "app/ui/widgets.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>
#include <fmt/format.h>

#include "core/install.h"
#include "core/names.h"
#include "core/play.h"
#include "platform/elevated.h"
#include "platform/environment.h"

namespace larkspire::ui {

namespace {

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
        // A long path loses its middle, never the folder's own name at its end.
        const std::string shown = path_cut_to_width(folder, folder_right - folder_left, [&](std::string_view text) {
            return fonts.measure(Face::Text, 17, text).x;
        });
        const ImVec2 text = fonts.measure(Face::Text, 17, shown);
        draw->PushClipRect(at(folder_left, top), at(folder_right, top + row), true);
        fonts.draw(draw, Face::Text, 17, at(folder_left, std::round(top + (row - text.y) / 2)), BRIGHT, shown);
        draw->PopClipRect();
        note_value(fmt::format("{}-shown", id), shown);
    }
    height = row;
    return art_button(draw, art, fonts, id, {left + width - button_w, top, left + width, top + row}, button, 12, enabled);
}

}  // namespace

void draw_install(LauncherApp& app, RealmContext& realm, const StatusData& snapshot, const Rect& w, float s) {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const Fonts& fonts = app.fonts;
    const ArtSet& art = app.art_of(realm);
    InstallPage& page = app.control.install_page;
    note_value("screen", "install");
    const SubPage frame =
        draw_sub_page(draw, art, fonts, w, s, fmt::format("Install {}", realm_title(realm, snapshot)), "INSTALL",
                      "Its own copy of the game, kept up to date", strip_note(app, snapshot),
                      app.control.play.gateway_file_link ? "Get the gateway file" : "");
    if (frame.link_clicked && app.control.play.gateway_file_link) app.control.open_quietly(*app.control.play.gateway_file_link);

    // The body scrolls when the window is too small for it, and never runs under the footer.
    Scroller scroller(draw, app.install_scroll, frame.body, s);
    const Rect body{frame.body.left, scroller.top(), frame.body.right - scroller.bar_room(), 0};
    float top = body.top + 4 * s;
    const bool installing = app.control.install_started && snapshot.busy;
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
        cards.push_back({InstallPage::Way::CopyPrevious, fmt::format("Copy my {} game", realm_title(realm, snapshot)),
                         "Your key bindings and video settings come along, into a folder of its own. Nothing in that "
                         "game changes."});
    cards.push_back({InstallPage::Way::Clean, "A clean Diablo II 1.10f",
                     "The launcher copies it to a new folder and lays the realm's files over the copy, so your 1.10f stays as it is."});
    if (page.previous)
        cards.push_back({InstallPage::Way::PlayInPlace,
                         fmt::format("Play in {} as it is, as the first launcher did.", page.previous->game_dir),
                         "The previous launcher's folder"});
    const float gap = 14 * s, card_width = std::floor((body.width() - 2 * gap) / 3);
    float card_height = 100 * s;
    for (const auto& card : cards) card_height = std::max(card_height, choice_card_height(fonts, card_width, card.title, card.description, s));
    const std::string clean_title = "The folder Diablo II 1.10f is installed in";
    const auto look_at = [&](const std::filesystem::path& folder) { app.control.look_at_folder(folder); };
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const float left = body.left + static_cast<float>(i) * (card_width + gap);
        const Rect r{left, top, left + card_width, top + card_height};
        note_control(fmt::format("way-{}", static_cast<int>(cards[i].way)), r, !snapshot.busy);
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
        request = app.control.install_request(snapshot);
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
                    lt +=
                        fonts.draw(draw, Face::Text, 15, at(left, lt), RED, fmt::format("× {}", line), column) + 2 * s;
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
        if (platform::system_elevated_starter().has_windows_security()) {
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
            app.control.open_quietly(account_page(realm.entry.site));
        rt += account_height;
        bottom = std::max(lt, rt);
    }
    scroller.finish(bottom - scroller.top() + 8 * s, "install-body");

    Footer footer{frame.footer.left, frame, fonts, s};
    const bool can_install = request && !snapshot.busy;
    if (art_button(draw, art, fonts, "install", footer.slot("Install"), "Install", 14, can_install) && can_install) {
        app.control.install(*request);
    }
    // The install stops at the next file's edge; INSTALL again goes on from the files already copied.
    if (installing && can_cancel(snapshot) &&
        art_button(draw, art, fonts, "cancel", footer.slot("Cancel"), "Cancel", 14, true))
        app.control.cancel();
    if (art_button(draw, art, fonts, "back", footer.slot("Back"), "Back", 14, true) || frame.home_clicked) {
        app.control.go_home();
    }
    if (!installing) footer_progress(draw, app, snapshot, footer);
}

// The video page's list ends on a row's edge, so no row is cut at its bottom, and the wheel moves it a row at a

}  // namespace larkspire::ui
