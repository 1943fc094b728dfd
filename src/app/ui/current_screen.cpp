// The screen shown: the home page, or one of the sub-pages in their frame.
#include "app/ui/widgets.h"

#include <imgui.h>
#include <fmt/format.h>

#include "core/names.h"
#include "core/play.h"
#include "core/realms.h"

namespace larkspire::ui {

const ArtSet& LauncherApp::art_of(const RealmContext& realm) const {
    static const ArtSet none;
    const auto found = looks.find(realm.entry.site);
    return found == looks.end() ? none : found->second.art;
}

const HomePictures& LauncherApp::pictures_of(const RealmContext& realm) const {
    static const HomePictures none;
    const auto found = looks.find(realm.entry.site);
    return found == looks.end() ? none : found->second.pictures;
}

std::string realm_title(const RealmContext& realm, const StatusData& snapshot) {
    return realm_display_name(realm.entry, snapshot.manifest.get());
}

void draw_screen(LauncherApp& app, RealmContext& realm, const StatusData& snapshot, const std::optional<PollResult>& poll) {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    const Rect w{0, 0, size.x, size.y};
    const float s = layout_scale(size.x, size.y);
    note_value("window", fmt::format("{} {}", static_cast<int>(size.x), static_cast<int>(size.y)));
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    if (app.control.screen == Screen::Home) {
        draw_stone(draw, app.stone, w);
        title_bar(app, app.art_of(realm), w, s);
        const auto actions = draw_home(app, realm, snapshot, poll, w, s);
        for (const auto& action : actions) carry_out(app, snapshot, action);
        return;
    }
    draw->AddRectFilled(at(w.left, w.top), at(w.right, w.bottom), INK);
    title_bar(app, app.art_of(realm), w, s);
    switch (app.control.screen) {
    case Screen::Install: draw_install(app, realm, snapshot, w, s); break;
    case Screen::Video: draw_video(app, realm, snapshot, w, s); break;
    case Screen::SendLogs: draw_send_logs(app, realm, snapshot, w, s); break;
    case Screen::Home: break;
    }
}

}  // namespace larkspire::ui
