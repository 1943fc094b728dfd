// The screen shown: the home page, or one of the sub-pages in their frame.
#include "app/ui/widgets.h"

#include <imgui.h>
#include <fmt/format.h>

#include "core/names.h"
#include "core/play.h"
#include "core/realms.h"

namespace larkspire::ui {

std::string realm_title(const RealmContext& realm, const StatusData& snapshot) {
    return realm_display_name(realm.entry, snapshot.manifest.get());
}

void draw_screen(LauncherApp& app, RealmContext& realm, const StatusData& snapshot, const std::optional<PollResult>& poll) {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    const Rect w{0, 0, size.x, size.y};
    const float s = layout_scale(size.x, size.y);
    note_value("window", fmt::format("{} {}", static_cast<int>(size.x), static_cast<int>(size.y)));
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
