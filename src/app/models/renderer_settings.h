// The renderer part of the video page's model: d2gl.ini loaded plain or layered, edited, preset and saved.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/files/settings_files.h"
#include "core/video.h"
#include "platform/file_system.h"

namespace larkspire {

// The renderer's settings file, in the game folder.
inline constexpr std::string_view RENDERER_FILE = "d2gl.ini";

struct StatusLine {
    std::string text;
    bool error = false;
};

class RendererSettings {
public:
    static RendererSettings load(const std::filesystem::path& game_folder, platform::FileSystem& fs);

    // None when d2gl.ini is not in the game folder (the page shows NO_D2GL_TEXT instead of rows).
    const std::optional<IniDocument>& working() const { return working_; }
    bool layered() const { return layered_.has_value(); }
    std::vector<SettingRow> rows() const;
    bool unsaved_changes() const;
    const StatusLine& message() const { return message_; }

    bool set(std::string_view section, std::string_view key, std::string_view value);
    // Lets the resolution part write its screen choices into the working document.
    template <typename Edit>
    void edit(Edit&& change) {
        if (working_) change(*working_);
    }

    // "The realm's settings": applied here for a layered file; for a plain one the realm's copy must come
    // through the TakeRealmCopy job, and the page reloads when it has.
    enum class RealmPreset { Applied, NeedsRealmCopy };
    RealmPreset preset_realm();
    void preset_lighter();

    // Writes d2gl.ini (or the player's own file for a layered one); the status line says how it went.
    bool save(platform::FileSystem& fs);

private:
    std::filesystem::path game_folder_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    std::optional<LayeredFile> layered_;
    std::optional<IniDocument> working_;
    std::string saved_text_;
    StatusLine message_;
};

inline constexpr std::string_view SAVED_TEXT = "Saved. The game reads these when it starts.";

}  // namespace larkspire
