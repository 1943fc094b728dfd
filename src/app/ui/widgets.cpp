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

#include "core/names.h"
#include "platform/environment.h"
#include "platform/folder_picker.h"
#include "platform/shell.h"

namespace larkspire::ui {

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

ImU32 tone_colour(Tone tone) { return tone == Tone::Success ? GREEN : tone == Tone::Failed ? RED : PARCHMENT; }


Scroller::Scroller(ImDrawList* draw, LauncherApp::Scroll& state, const Rect& view, float s, bool clip)
    : draw_(draw), state_(state), view_(view), s_(s), clip_(clip) {
    state_.offset = std::clamp(state_.offset, 0.0f, max_offset());
    push_visible(view_);
    if (clip_) draw_->PushClipRect(at(view_.left, view_.top), at(view_.right, view_.bottom), true);
}

void Scroller::finish(float content, std::string_view id) {
    if (done_) return;
    done_ = true;
    if (clip_) draw_->PopClipRect();
    pop_visible();
    if (content != state_.content) {
        state_.content = content;
        glfwPostEmptyEvent();  // laid out anew next frame with the new height
    }
    const float most = max_offset();
    if (!id.empty()) note_value(fmt::format("{}-scroll", id), most > 0 ? std::to_string(static_cast<int>(most)) : "0");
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
    if (!id.empty()) note_control(fmt::format("{}-scrollbar", id), bar);
}

// An art button with its name in the control list; true when clicked while enabled.
bool art_button(ImDrawList* draw, const ArtSet& art, const Fonts& fonts, std::string_view id, const Rect& r,
                const std::string& label, float size, bool enabled, std::optional<bool> chosen) {
    note_control(id, r, enabled);
    const bool hovered = enabled && pointer_in(r);
    const ButtonState state = !enabled                  ? ButtonState::Disabled
                              : chosen == true          ? ButtonState::Selected
                              : chosen == false         ? (hovered ? ButtonState::UnselectedHovered : ButtonState::Unselected)
                              : hovered                 ? ButtonState::Hovered
                                                        : ButtonState::Normal;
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
              bool& value, bool enabled) {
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
bool begin_area(const char* name, const Rect& r, bool scroll) {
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

bool input_text(const char* id, std::string& text, ImGuiInputTextFlags flags) {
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
        line.progress.phase = data.progress.phase;
        line.polled = data.polled;
        line.up_to_date = data.up_to_date;
        line.state.installed = data.state.installed;
        line.verified_fingerprint = data.verified_fingerprint;
        line.manifest = data.manifest;
        return line;
    });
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
    const ArtTexture* picture = ref ? app.pictures_of(realm).find(ref->sha256) : nullptr;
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
        percent = fmt::format("{}%", static_cast<int>(std::clamp(progress.fraction, 0.0f, 1.0f) * 100));
    const float percent_width = percent.empty() ? 0 : fonts.measure(Face::Strong, 17, "100%").x + 10 * s;
    const float bar_height = std::max(6.0f, 10 * s);
    draw_progress(draw, {place.x, y, place.x + width - percent_width, y + bar_height},
                  progress.has_fraction ? std::optional<float>(progress.fraction) : std::nullopt);
    if (!progress.has_fraction) app.animating = true;
    if (!percent.empty()) {
        const ImVec2 extent = fonts.measure(Face::Strong, 17, percent);
        fonts.draw(draw, Face::Strong, 17, at(place.x + width - extent.x, std::round(y + bar_height / 2 - extent.y / 2)), BRIGHT, percent);
    }
    note_value("progress", percent.empty() ? progress.title : fmt::format("{} {}", progress.title, percent));
    return y + bar_height - place.y;
}

// ---------------------------------------------------------------------------------------------------------------
// The sub-pages.

SubPageNote strip_note(const LauncherApp& app, const StatusData& snapshot) {
    if (app.control.play.notice) return {app.control.play.notice->text, tone_colour(app.control.play.notice->tone)};
    if (!snapshot.outcome.text.empty()) return {snapshot.outcome.text, tone_colour(snapshot.outcome.tone)};
    return {};
}

Rect Footer::slot(const std::string& label) {
    const float height = button_height(fonts, 14, 34, s);
    const float top = std::round(frame.footer.top + (frame.footer.height() - height) / 2);
    const Rect r{x, top, std::min(frame.footer.right, x + button_width(fonts, label, 14, 120 * s, s)), top + height};
    x = r.right + 12 * s;
    return r;
}

// A job's progress in the footer, right of the page's buttons, while one runs.
void footer_progress(ImDrawList* draw, LauncherApp& app, const StatusData& snapshot, const Footer& footer) {
    if (!snapshot.busy) return;
    const float s = footer.s, left = footer.x + 8 * s, right = footer.frame.footer.right;
    if (right - left < 120 * s) return;
    const Fonts& fonts = app.fonts;
    const Progress& p = snapshot.progress;
    const std::string line = ellipsized(
        fonts, Face::Text, 15, p.detail.empty() ? p.title : fmt::format("{}: {}", p.title, p.detail), right - left);
    const float bar_height = std::max(5.0f, 8 * s);
    const float text_height = fonts.measure(Face::Text, 15, line).y;
    const float top = std::round(footer.frame.footer.top + (footer.frame.footer.height() - text_height - 6 * s - bar_height) / 2);
    fonts.draw(draw, Face::Text, 15, at(left, top), AMBER, line);
    draw_progress(draw, {left, top + text_height + 6 * s, right, top + text_height + 6 * s + bar_height},
                  p.has_fraction ? std::optional<float>(p.fraction) : std::nullopt);
    if (!p.has_fraction) app.animating = true;
    note_value("progress", p.title);
}


// A heading in the display face at 19, as on every sub-page, among the toolkit's controls.
void area_heading(const Fonts& fonts, const char* text) {
    ImGui::PushFont(fonts.type(Face::Display, 19).font);
    ImGui::TextColored(vec(SECTION_GOLD), "%s", text);
    ImGui::PopFont();
}

}  // namespace larkspire::ui
