// Where the pointer is for the launcher's own controls, and the list of controls scripted players read.
#pragma once

#include "platform/file_system.h"

#include <imgui.h>

#include <string_view>

#include "core/theme.h"

namespace larkspire::ui {

// Where the pointer is for the launcher's own controls: nowhere while a popup is open, or while it is over one of
// the toolkit's windows other than the one the controls are drawn into, or outside the visible part of a scrolled
// region; so a click there never reaches what lies under it.
ImVec2 pointer();
bool pointer_in(const Rect& r);
// A click on R: pressed and released inside it.
bool clicked_in(const Rect& r);
// The visible part of a scrolled region, while its controls are drawn.
void push_visible(const Rect& r);
void pop_visible();
// The controls that follow are drawn into the current toolkit window rather than on the background.
void set_in_area(bool inside);

// Names the controls of the frame with their places; when LARKSPIRE_UI_MAP names a file, the list is written
// there whenever it changes, so scripted players can find them. A control is listed with the panel it stands in,
// and only the part of it that can be seen.
void note_panel(std::string_view id, const Rect& r);
void note_control(std::string_view id, const Rect& r, bool enabled = true);
// A text the screen shows, listed the same way ("id = text").
void note_value(std::string_view id, std::string_view text);
// Ends the frame's list: written (when it changed) for a frame that is shown, dropped for one that is not, so the
// file only ever holds the controls of the frame on the screen.
void finish_controls(platform::FileSystem& fs, bool shown);

}  // namespace larkspire::ui
