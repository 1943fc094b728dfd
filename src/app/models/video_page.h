// The video page's whole model: the renderer's settings and the resolution, changed together and saved in
// order, with one status line.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "app/models/resolution_settings.h"
#include "app/jobs/status.h"
#include "app/models/renderer_settings.h"

namespace larkspire {

class VideoPage {
public:
    // windowed: the realm's launcher state's choice when the page opens.
    static VideoPage load(const std::filesystem::path& game_folder, bool windowed, platform::FileSystem& fs);

    RendererSettings& renderer() { return renderer_; }
    const RendererSettings& renderer() const { return renderer_; }
    const ResolutionSettings& resolution() const { return resolution_; }
    const StatusLine& message() const { return message_; }
    bool unsaved_changes() const { return renderer_.unsaved_changes() || resolution_.unsaved_changes(); }

    bool set(std::string_view section, std::string_view key, std::string_view value);
    RendererSettings::RealmPreset preset_realm();
    void preset_lighter();
    void choose_resolution(std::string_view resolution);
    void set_windowed(bool windowed);
    // d2gl.ini read again (the realm's copy came down), the page's window choices laid over it; the resolution
    // part keeps what the player chose.
    void reload_renderer(const std::filesystem::path& game_folder, platform::FileSystem& fs);
    // The same with d2gl.ini already read (on a task beside the window's frames).
    void use_renderer(RendererSettings renderer);

    // d2gl.ini (or the player's own file), then the resolution files; true when everything was written.
    bool save(platform::FileSystem& fs);

private:
    void apply_screen_choices_to_renderer();

    RendererSettings renderer_;
    ResolutionSettings resolution_;
    StatusLine message_;
};

// After a successful Save: the realm's windowed setting takes the page's choice (under the status lock) and the
// state file is written; nothing happens when they already agree. Play reads that setting.
void remember_window_choice(SharedStatus& status, const std::filesystem::path& launcher_folder, bool windowed,
                            platform::FileSystem& fs);


}  // namespace larkspire
