// The video page: the renderer's settings as rows, the resolution and display, the presets, and Save.
#include "app/ui/widgets.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>
#include <cstdio>
#include <type_traits>
#include <fmt/format.h>

#include "core/names.h"
#include "core/text.h"
#include "core/video.h"

namespace larkspire::ui {

namespace {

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

}  // namespace

void draw_video(LauncherApp& app, RealmContext& realm, const StatusData& snapshot, const Rect& w, float s) {
    ImDrawList* draw = ImGui::GetBackgroundDrawList();
    const Fonts& fonts = app.fonts;
    const ArtSet& art = app.art_of(realm);
    if (!app.control.video) app.control.video = app.control.video_loading.take();
    // The page is read beside the frames: until it is there, the page says so (and scripts see it as loading).
    note_value("screen", app.control.video ? "video" : "video-loading");
    const SubPage frame = draw_sub_page(draw, art, fonts, w, s, "Video", "VIDEO", "", strip_note(app, snapshot),
                                        app.control.play.gateway_file_link ? "Get the gateway file" : "");
    if (frame.link_clicked && app.control.play.gateway_file_link) app.control.open_quietly(*app.control.play.gateway_file_link);
    if (!app.control.video) {
        if (!app.control.video_loading.started()) app.control.load_video_page(snapshot);
        fonts.draw(draw, Face::Text, 16, at(frame.body.left, frame.body.top), PARCHMENT,
                   "Reading the game's video settings…", frame.body.width());
        if (frame.home_clicked) app.control.go_home();
        return;
    }
    if (auto renderer = app.control.renderer_loading.take()) app.control.video->use_renderer(std::move(*renderer));
    VideoPage& page = *app.control.video;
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
                const std::string id = fmt::format("setting-{}-{}", row.section, row.key);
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
            ImGui::TextColored(vec(MUTED), "%s", std::string(NO_FREERES_TEXT).c_str());
        } else {
            const auto label = [&](const std::string& entry) {
                std::string squeezed;
                for (const char c : entry)
                    if (c != ' ' && c != '\t') squeezed += static_cast<char>(c == 'X' ? 'x' : c);
                return freeres && squeezed == "1280x720" ? fmt::format("{} (the realm's)", entry) : entry;
            };
            const std::string current = resolution.resolution_is_set() ? label(resolution.current_resolution()) : "not set";
            ImGui::SetNextItemWidth(std::min(control_width, right_width - 10 * s));
            if (ImGui::BeginCombo("##resolution", current.c_str())) {
                for (const auto& entry : choices) {
                    if (ImGui::Selectable(label(entry).c_str(), entry == resolution.current_resolution())) page.choose_resolution(entry);
                    note_item(fmt::format("resolution-{}", entry));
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
        app.control.save_video_page();
    }
    if (art_button(draw, art, fonts, "preset-lighter", footer.slot("For weaker computers"), "For weaker computers", 14, true))
        page.preset_lighter();
    if (art_button(draw, art, fonts, "preset-realm", footer.slot("The realm's settings"), "The realm's settings", 14, !snapshot.busy) &&
        !snapshot.busy)
        app.control.realm_video_preset();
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
        app.control.go_home();
    };
    if (back || frame.home_clicked) {
        if (page.unsaved_changes()) app.control.leave_question = true;
        else return leave();
    }
    if (app.control.leave_question) {
        ImGui::OpenPopup("Leave without saving?");
        ImGui::SetNextWindowPos(at((w.left + w.right) / 2, (w.top + w.bottom) / 2), 0, at(0.5f, 0.5f));
        if (ImGui::BeginPopupModal("Leave without saving?", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) {
            ImGui::TextUnformatted("The changes on this page go if you leave now.");
            ImGui::Spacing();
            if (ImGui::Button("Stay")) {
                app.control.leave_question = false;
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

}  // namespace larkspire::ui
