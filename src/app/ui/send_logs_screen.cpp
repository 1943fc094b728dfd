// The send-logs page: what is gathered, the player's account and note, Send, and the link the site gives.
#include "app/ui/widgets.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "core/logs.h"
#include "core/names.h"

namespace larkspire::ui {

void draw_send_logs(LauncherApp& app, RealmContext& realm, const StatusData& snapshot, const Rect& w, float s) {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const Fonts& fonts = app.fonts;
    const ArtSet& art = app.art_of(realm);
    SubPageNote note;
    if (!snapshot.outcome.text.empty()) note = {snapshot.outcome.text, tone_colour(snapshot.outcome.tone)};
    note_value("screen", "send-logs");
    const SubPage frame = draw_sub_page(draw, art, fonts, w, s, "Send logs", "SEND LOGS",
                                        "To the realm's admins, when the game crashes or misbehaves", note, "");
    const Rect body = frame.body;
    LogsPage& page = app.control.logs;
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
            ImGui::TextUnformatted(LOGS_INTRO.data(), LOGS_INTRO.data() + LOGS_INTRO.size());
            const LogCounts counts = count_logs(snapshot.log_summary);
            ImGui::TextUnformatted(counts.texts_line().c_str());
            if (counts.dumps > 0) {
                tick_item(fonts, "##dumps", counts.dumps_label(), page.include_dumps, s);
                note_item("include-dumps");
                ImGui::TextColored(vec(MUTED), "%s", std::string(DUMPS_WARNING).c_str());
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
            app.control.send_logs();
    } else {
        if (art_button(draw, art, fonts, "copy-link", footer.slot("Copy the link"), "Copy the link", 14, true))
            glfwSetClipboardString(app.window, snapshot.logs_link.c_str());
        if (art_button(draw, art, fonts, "open-link", footer.slot("Open it"), "Open it", 14, true))
            app.control.open_quietly(snapshot.logs_link);
    }
    if (art_button(draw, art, fonts, "back", footer.slot("Back"), "Back", 14, true) || frame.home_clicked)
        app.control.go_home();
    footer_progress(draw, app, snapshot, footer);
}

}  // namespace larkspire::ui
