// The pages' shared pieces: scrolling regions, art buttons, tick boxes, the toolkit's areas, progress, and the
// sub-pages' footer and strip.
#pragma once

#include <imgui.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/models/screens.h"
#include "app/ui/app.h"

namespace larkspire::ui {

inline constexpr ImU32 FOOTER_TEXT = rgb(107, 96, 76);
inline constexpr ImU32 SECTION_GOLD = rgb(227, 196, 124);

ImU32 colour_of(Colour colour);
ImU32 tone_colour(Tone tone);
inline ImVec4 vec(ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); }

// A part of the page that scrolls when what it holds is taller than it: the wheel over it and a bar at its right
// edge move it. Its content is laid out from top(); the height it took is given to finish().
class Scroller {
public:
    Scroller(ImDrawList* draw, LauncherApp::Scroll& state, const Rect& view, float s, bool clip = true);
    ~Scroller() { finish(state_.content); }
    Scroller(const Scroller&) = delete;
    Scroller& operator=(const Scroller&) = delete;

    float top() const { return view_.top - state_.offset; }
    // Room the bar needs at the right edge when the content may scroll.
    float bar_room() const { return 12 * s_; }
    bool scrolls() const { return max_offset() > 0; }

    // The content's height; draws the bar and takes the wheel and the bar's drag. Returns once.
    void finish(float content, std::string_view id = {});

private:
    float max_offset() const { return std::max(0.0f, state_.content - view_.height()); }

    ImDrawList* draw_;
    LauncherApp::Scroll& state_;
    Rect view_;
    float s_;
    bool clip_;
    bool done_ = false;
};

// An art button with its name in the control list; true when clicked while enabled. `chosen`: a tab, and
// whether it is the chosen one.
bool art_button(ImDrawList* draw, const ArtSet& art, const Fonts& fonts, std::string_view id, const Rect& r,
                const std::string& label, float size, bool enabled, std::optional<bool> chosen = std::nullopt);
// A button's height for a label of the given design size: the design's height, or the label's with room.
float button_height(const Fonts& fonts, float size, float design_height, float s);
// A tick box with its label: its size; and the box itself, true when the player changed it.
ImVec2 tick_box_size(const Fonts& fonts, const std::string& label, float s);
bool tick_box(ImDrawList* draw, const Fonts& fonts, std::string_view id, ImVec2 place, float s, const std::string& label,
              bool& value, bool enabled = true);
// A section heading on the sub-pages; gives its height.
float section_heading(ImDrawList* draw, const Fonts& fonts, ImVec2 place, const std::string& text);

// One of the toolkit's windows laid over R, without its own frame, for the pages' text fields and lists; it shows
// a scroll bar when what it holds is taller than it. Always end it with end_area.
bool begin_area(const char* name, const Rect& r, bool scroll = true);
void end_area();
// The toolkit's last item, in the control list.
void note_item(std::string_view id);
// A tick box among the toolkit's controls, drawn as the launcher's own; true when it was changed.
bool tick_item(const Fonts& fonts, const char* id, const std::string& label, bool& value, float s);
bool input_text(const char* id, std::string& text, ImGuiInputTextFlags flags = 0);
bool input_multiline(const char* id, std::string& text, ImVec2 size);
// A heading in the display face at 19, as on every sub-page, among the toolkit's controls.
void area_heading(const Fonts& fonts, const char* text);

// The popup's button: a press on it while the popup is open has already closed the popup (the toolkit closes
// popups on a press outside them), so the click that follows must not open it again.
void toggle_popup(LauncherApp::PopupToggle& toggle, const char* popup, const Rect& button, bool clicked);

// A realm's state for its line in the realm list, copied without the rest of its status.
StatusData state_for_line(SharedStatus& status);
std::optional<std::filesystem::path> pick_folder(LauncherApp& app, const std::string& title,
                                                 const std::optional<std::filesystem::path>& start);
void draw_picture_or_stone(ImDrawList* draw, const LauncherApp& app, const RealmContext& realm,
                           const std::optional<PictureRef>& ref, const Rect& r, float fx, float fy);
// A job's progress: its title and detail over a bar with the whole percent (a sweeping bar without a share).
float draw_job_progress(ImDrawList* draw, LauncherApp& app, const Progress& progress, ImVec2 place, float width, float s);

// The sub-pages' strip: the notice, else the last outcome.
SubPageNote strip_note(const LauncherApp& app, const StatusData& snapshot);

// The footer's buttons, left to right.
struct Footer {
    float x;
    const SubPage& frame;
    const Fonts& fonts;
    float s;

    Rect slot(const std::string& label);
};

// A job's progress in the footer, right of the page's buttons, while one runs.
void footer_progress(ImDrawList* draw, LauncherApp& app, const StatusData& snapshot, const Footer& footer);

// The four screens.
std::vector<HomeAction> draw_home(LauncherApp& app, RealmContext& realm, const StatusData& snapshot,
                                  const std::optional<PollResult>& poll, const Rect& w, float s);
void carry_out(LauncherApp& app, const StatusData& snapshot, const HomeAction& action);
void draw_install(LauncherApp& app, RealmContext& realm, const StatusData& snapshot, const Rect& w, float s);
void draw_video(LauncherApp& app, RealmContext& realm, const StatusData& snapshot, const Rect& w, float s);
void draw_send_logs(LauncherApp& app, RealmContext& realm, const StatusData& snapshot, const Rect& w, float s);

}  // namespace larkspire::ui
