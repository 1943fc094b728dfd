// The renderer's settings (d2gl.ini) as the video page offers them: a control for every setting, chosen from
// its value and its comment, locked rows, and the lighter preset.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ini.h"
#include "core/layers.h"

namespace larkspire {

struct ChoiceOption {
    std::string value;
    std::string label;
    bool operator==(const ChoiceOption&) const = default;
};

struct SettingControl {
    enum class Kind { Toggle, WholeRange, DecimalRange, Choice, FreeText } kind = Kind::FreeText;
    std::int64_t whole_min = 0, whole_max = 0;
    double decimal_min = 0, decimal_max = 0;
    std::vector<ChoiceOption> options;
};

// The control for a value, from the value itself and the setting's description.
SettingControl describe_setting(std::string_view value, std::string_view description);

struct SettingRow {
    std::string section, key, value, description;
    SettingControl control;
    bool locked = false;
    bool outside_usual_range = false;
};

// The rows of a working document; a layered file hides its schema sections and locks the realm's settings.
std::vector<SettingRow> setting_rows(const IniDocument& working, const std::optional<SettingsSchema>& layered_schema);

// "For weaker computers": lighter values for the keys the document already has.
IniDocument lighter_preset(const IniDocument& working);

inline constexpr std::string_view NO_D2GL_TEXT =
    "d2gl.ini is not in the game folder yet. Check the files first (the gear on the home, Check files), then come back.";

}  // namespace larkspire
