// The list of controls, panels and texts the window writes to LARKSPIRE_UI_MAP, as the window tests read it.
#pragma once

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace larkspire::testing {

struct Control {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = true;
    std::string panel;  // the panel it stands in
};

// The window's list of controls, the panels they stand in, and its texts, as it last wrote them.
struct UiMap {
    std::map<std::string, Control> controls;
    std::map<std::string, Control> panels;
    std::map<std::string, std::string> values;
};

inline UiMap read_map(const std::filesystem::path& file) {
    UiMap map;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find(" = ");
        if (equals != std::string::npos) {
            map.values[line.substr(0, equals)] = line.substr(equals + 3);
            continue;
        }
        // "id left top right bottom" then "off", "in=PANEL", or "panel" for a panel; an id may hold spaces.
        std::istringstream words(line);
        std::vector<std::string> parts;
        for (std::string word; words >> word;) parts.push_back(word);
        std::size_t first_number = 0;
        for (std::size_t i = 1; i + 3 < parts.size() + 0 && first_number == 0; ++i) {
            const auto number = [&](std::size_t k) { return !parts[k].empty() && parts[k].find_first_not_of("-0123456789") == std::string::npos; };
            if (number(i) && number(i + 1) && number(i + 2) && number(i + 3)) first_number = i;
        }
        if (first_number == 0) continue;
        std::string id = parts[0];
        for (std::size_t i = 1; i < first_number; ++i) id += " " + parts[i];
        Control c{std::stoi(parts[first_number]), std::stoi(parts[first_number + 1]), std::stoi(parts[first_number + 2]),
                  std::stoi(parts[first_number + 3]), true, {}};
        bool panel = false;
        for (std::size_t i = first_number + 4; i < parts.size(); ++i) {
            if (parts[i] == "off") c.enabled = false;
            else if (parts[i] == "panel") panel = true;
            else if (parts[i].starts_with("in=")) c.panel = parts[i].substr(3);
        }
        (panel ? map.panels : map.controls)[id] = c;
    }
    return map;
}

// What is wrong with one frame's layout: a panel outside the window, a control outside its panel, two controls
// over each other, or text below the legible floor.
inline std::vector<std::string> layout_faults(const UiMap& map, int width, int height) {
    std::vector<std::string> faults;
    const auto inside = [](const Control& c, int left, int top, int right, int bottom) {
        return c.left >= left - 1 && c.top >= top - 1 && c.right <= right + 1 && c.bottom <= bottom + 1;
    };
    for (const auto& [id, panel] : map.panels)
        if (!inside(panel, 0, 0, width, height)) faults.push_back("panel " + id + " leaves the window");
    for (const auto& [id, c] : map.controls) {
        if (c.panel.empty() || !map.panels.contains(c.panel)) {
            faults.push_back(id + " stands in no panel");
            continue;
        }
        const Control& p = map.panels.at(c.panel);
        if (!inside(c, p.left, p.top, p.right, p.bottom)) faults.push_back(id + " leaves its panel " + c.panel);
    }
    for (auto a = map.controls.begin(); a != map.controls.end(); ++a)
        for (auto b = std::next(a); b != map.controls.end(); ++b) {
            const int across = std::min(a->second.right, b->second.right) - std::max(a->second.left, b->second.left);
            const int down = std::min(a->second.bottom, b->second.bottom) - std::max(a->second.top, b->second.top);
            if (across > 1 && down > 1) faults.push_back(a->first + " lies over " + b->first);
        }
    const int smallest = map.values.contains("smallest-text") ? std::stoi(map.values.at("smallest-text")) : 0;
    if (smallest < 11) faults.push_back("text of " + std::to_string(smallest) + " px");
    return faults;
}

}  // namespace larkspire::testing
