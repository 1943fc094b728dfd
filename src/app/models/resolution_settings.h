// The resolution part of the video page's model: which mod sets it, its list and choice, the window choice,
// and the files Save writes.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/freeres.h"
#include "core/ini.h"
#include "core/resolution.h"
#include "platform/file_system.h"

namespace larkspire {

class ResolutionSettings {
public:
    static ResolutionSettings load(const std::filesystem::path& game_folder, bool windowed, platform::FileSystem& fs);

    ResolutionMechanism mechanism() const { return mechanism_; }
    // The sizes the page lists; empty for a FreeRes file that cannot be used.
    std::vector<std::string> choices() const;
    std::string current_resolution() const;
    // False for SGD2FreeRes's file when it names no usable mode (the page shows "not set").
    bool resolution_is_set() const;
    bool windowed() const { return windowed_; }
    bool unsaved_changes() const;

    // A size chosen on the page; the sentence when SGD2FreeRes's file refuses it.
    std::expected<void, std::string> choose(std::string_view resolution);
    void set_windowed(bool windowed) { windowed_ = windowed; }

    // The display choice written into a d2gl.ini document, the window fitted to the desktop's work area.
    void apply_to(IniDocument& d2gl) const;

    // Writes what changed, in order; the first failure stops and is the sentence.
    std::expected<void, std::string> save(platform::FileSystem& fs);

private:
    struct TrackedFile {
        std::filesystem::path path;
        std::optional<std::string> loaded;  // none: absent or unreadable
        std::string now;
        bool changed() const { return loaded ? *loaded != now : !now.empty(); }
    };

    ResolutionMechanism mechanism_ = ResolutionMechanism::FreeRes;
    TrackedFile freeres_;  // decoded text
    TextEncoding freeres_encoding_ = TextEncoding::Utf8;
    std::optional<FreeResRead> freeres_read_;
    std::vector<ScreenSize> sizes_;
    std::size_t chosen_ = 0;
    TrackedFile saved_;   // ResolutionSaved.txt
    TrackedFile choice_;  // ResolutionChoice.txt
    bool remembers_choice_ = false;
    bool windowed_ = false;
    bool windowed_saved_ = false;
};

}  // namespace larkspire
