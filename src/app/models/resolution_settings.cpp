#include "app/models/resolution_settings.h"

#include <fmt/format.h>

#include "app/files/game_folder.h"
#include "app/files/fsops.h"
#include "core/base.h"
#include "platform/file_system.h"
#include "platform/display.h"

namespace larkspire {

ResolutionSettings ResolutionSettings::load(const std::filesystem::path& game_folder, bool windowed,
                                            platform::FileSystem& fs) {
    ResolutionSettings s;
    s.mechanism_ = choose_mechanism(game_folder, fs);
    s.windowed_ = s.windowed_saved_ = windowed;

    s.choice_.path = located_in_folder(game_folder, "ResolutionChoice.txt", fs);
    s.choice_.loaded = platform::read_if_there(fs, s.choice_.path);
    s.choice_.now = s.choice_.loaded.value_or("");
    s.remembers_choice_ =
        s.choice_.loaded || fs.stat(located_in_folder(located_in_folder(game_folder, "plugin", fs), "ResMemory.dll", fs)).has_value();

    if (s.mechanism_ == ResolutionMechanism::FreeRes) {
        s.freeres_.path = located_in_folder(game_folder, "SGD2FreeResolution.json", fs);
        if (const auto bytes = platform::read_if_there(fs, s.freeres_.path)) {
            const DecodedText decoded = ini::decode(*bytes);
            s.freeres_encoding_ = decoded.encoding;
            s.freeres_.loaded = decoded.text;
            s.freeres_.now = decoded.text;
            if (auto read = read_freeres(decoded.text)) s.freeres_read_ = std::move(*read);
        }
    } else {
        s.sizes_ = resolution_list(platform::read_if_there(fs, located_in_folder(game_folder, "Resolution.ini", fs)));
        s.saved_.path = located_in_folder(game_folder, "ResolutionSaved.txt", fs);
        s.saved_.loaded = platform::read_if_there(fs, s.saved_.path);
        s.saved_.now = s.saved_.loaded.value_or("");
        s.chosen_ = chosen_resolution_entry(s.sizes_, s.saved_.loaded ? s.saved_.loaded : s.choice_.loaded);
    }
    return s;
}

std::vector<std::string> ResolutionSettings::choices() const {
    std::vector<std::string> list;
    if (mechanism_ == ResolutionMechanism::FreeRes) {
        if (freeres_read_) list = freeres_read_->resolutions;
    } else {
        for (const ScreenSize size : sizes_) list.push_back(size_text(size));
    }
    return list;
}

bool ResolutionSettings::resolution_is_set() const {
    return mechanism_ != ResolutionMechanism::FreeRes || (freeres_read_ && freeres_read_->current);
}

std::string ResolutionSettings::current_resolution() const {
    if (mechanism_ == ResolutionMechanism::ResolutionDll && chosen_ < sizes_.size()) return size_text(sizes_[chosen_]);
    if (mechanism_ == ResolutionMechanism::FreeRes && freeres_read_ && freeres_read_->current) return *freeres_read_->current;
    return "1280x720";
}

bool ResolutionSettings::unsaved_changes() const {
    return freeres_.changed() || saved_.changed() || choice_.changed() || windowed_ != windowed_saved_;
}

std::expected<void, std::string> ResolutionSettings::choose(std::string_view resolution) {
    if (mechanism_ == ResolutionMechanism::FreeRes) {
        // Compared with the size the file holds, never with the stand-in shown while it holds none: choosing
        // 1280x720 then still writes the mode.
        if (!freeres_read_ ||
            (freeres_read_->current && normalise_resolution(resolution) == normalise_resolution(*freeres_read_->current)))
            return {};
        auto set = set_freeres(freeres_.now, resolution);
        if (!set) return std::unexpected(set.error());
        freeres_.now = std::move(*set);
        freeres_read_ = *read_freeres(freeres_.now);
        if (remembers_choice_) choice_.now = std::string(resolution) + "\r\n";
        return {};
    }
    const auto size = parse_size(resolution);
    for (std::size_t i = 0; size && i < sizes_.size(); ++i)
        if (sizes_[i] == *size) {
            chosen_ = i;
            saved_.now = size_text(*size) + "\n";
        }
    return {};
}

void ResolutionSettings::apply_to(IniDocument& d2gl) const {
    const auto area = platform::desktop_work_area().value_or(platform::WorkArea{});
    apply_screen_choices(d2gl, windowed_, current_resolution(), area.width, area.height);
}

std::expected<void, std::string> ResolutionSettings::save(platform::FileSystem& fs) {
    if (freeres_.changed()) {
        if (auto written = write_replacing(freeres_.path, ini::encode(freeres_.now, freeres_encoding_), fs); !written)
            return std::unexpected(
                fmt::format("SGD2FreeResolution.json could not be written ({}).", written.error().text));
        freeres_.loaded = freeres_.now;
    }
    if (choice_.changed()) {
        if (auto written = write_replacing(choice_.path, choice_.now, fs); !written)
            return std::unexpected(fmt::format("{} could not be written ({}).", std::string("ResolutionChoice.txt"),
                                               written.error().text));
        choice_.loaded = choice_.now;
    }
    if (saved_.changed()) {
        if (auto written = write_replacing(saved_.path, saved_.now, fs); !written)
            return std::unexpected(fmt::format("{} could not be written ({}). Is the game running?",
                                               std::string("ResolutionSaved.txt"), written.error().text));
        saved_.loaded = saved_.now;
    }
    windowed_saved_ = windowed_;
    return {};
}

}  // namespace larkspire
