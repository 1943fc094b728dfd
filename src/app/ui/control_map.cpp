#include "app/ui/control_map.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <vector>
#include <fmt/format.h>

#include "core/names.h"
#include "platform/environment.h"
#include "platform/file_system.h"

namespace larkspire::ui {

namespace {
// The visible part of a scrolled region: controls outside it are neither hit nor listed.
std::vector<Rect> visible_stack;
// The toolkit window the page's own controls are drawn into, when they are drawn into one.
bool in_area = false;
std::string panel_now;

Rect intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
}  // namespace

void push_visible(const Rect& r) {
    visible_stack.push_back(visible_stack.empty() ? r : intersect(visible_stack.back(), r));
}
void pop_visible() {
    if (!visible_stack.empty()) visible_stack.pop_back();
}
void set_in_area(bool inside) { in_area = inside; }

ImVec2 pointer() {
    const ImVec2 nowhere(-FLT_MAX, -FLT_MAX);
    if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)) return nowhere;
    // Drawn into a toolkit window: that window must be the one under the pointer. Drawn on the background: none
    // may be.
    if (in_area ? !ImGui::IsWindowHovered() : ImGui::IsWindowHovered(ImGuiHoveredFlags_AnyWindow)) return nowhere;
    const ImVec2 p = ImGui::GetIO().MousePos;
    if (!visible_stack.empty()) {
        const Rect& v = visible_stack.back();
        if (p.x < v.left || p.x >= v.right || p.y < v.top || p.y >= v.bottom) return nowhere;
    }
    return p;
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

std::string place_of(const Rect& r) {
    return fmt::format("{} {} {} {}", static_cast<int>(std::floor(r.left)), static_cast<int>(std::floor(r.top)),
                       static_cast<int>(std::ceil(r.right)), static_cast<int>(std::ceil(r.bottom)));
}
}  // namespace

void note_value(std::string_view id, std::string_view text) {
    if (!controls_target()) return;
    controls_now += fmt::format("{} = {}\n", id, text);
}

void note_panel(std::string_view id, const Rect& r) {
    panel_now = id;
    if (!controls_target()) return;
    controls_now += fmt::format("{} {} panel\n", id, place_of(r));
}

void note_control(std::string_view id, const Rect& r, bool enabled) {
    if (!controls_target()) return;
    Rect shown = r;
    if (!visible_stack.empty()) {
        shown = intersect(r, visible_stack.back());
        if (shown.width() <= 0 || shown.height() <= 0) return;  // scrolled out of sight
    }
    std::string line = fmt::format("{} {}", id, place_of(shown));
    if (!enabled) line += " off";
    if (!panel_now.empty()) line += " in=" + panel_now;
    controls_now += line + "\n";
}

void finish_controls(platform::FileSystem& fs, bool shown) {
    const auto& target = controls_target();
    panel_now.clear();
    visible_stack.clear();
    in_area = false;
    if (shown && target && controls_now != controls_written) {
        (void)platform::write_replacing(path_from_utf8(*target), controls_now, fs);
        controls_written = controls_now;
    }
    controls_now.clear();
}

}  // namespace larkspire::ui
