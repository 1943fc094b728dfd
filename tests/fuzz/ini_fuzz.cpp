// libFuzzer target for the INI engine: byte-exact round trips, edits that touch only their own lines, and
// schema reading that never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/ini.h"
#include "core/layers.h"

namespace {

// Says which property broke before stopping, so a crash report names it.
void check_at(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "ini_fuzz: the property checked at line %d does not hold\n", line);
    std::abort();
}
#define check(condition) check_at((condition), __LINE__)

// Whether the lines of `part` stand in `whole` in order, untouched but for the ending of part's last line
// (a document that ended without a line ending keeps doing so, so that line may gain or lose one).
bool is_subsequence(const larkspire::IniDocument& part, const larkspire::IniDocument& whole) {
    std::size_t j = 0;
    for (std::size_t i = 0; i < part.lines.size(); ++i) {
        const auto& line = part.lines[i];
        const bool last = i + 1 == part.lines.size();
        while (j < whole.lines.size() &&
               !(whole.lines[j].raw == line.raw && (last || whole.lines[j].ending == line.ending)))
            ++j;
        if (j == whole.lines.size()) return false;
        ++j;
    }
    return true;
}

// A set either rewrote one line's value in place or inserted lines; nothing else moved.
void check_set_kept(const larkspire::IniDocument& before, const larkspire::IniDocument& after) {
    if (after.lines.size() == before.lines.size()) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < before.lines.size(); ++i) {
            if (after.lines[i].raw != before.lines[i].raw) ++differing;
            check(after.lines[i].ending == before.lines[i].ending);
        }
        check(differing <= 1);
        return;
    }
    check(after.lines.size() > before.lines.size());
    check(is_subsequence(before, after));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto decoded = larkspire::ini::decode(input);
    check(larkspire::ini::encode(decoded.text, decoded.encoding) == input);
    const larkspire::IniDocument document = larkspire::ini::parse(decoded.text);
    check(larkspire::ini::serialize(document) == decoded.text);

    // Names for the edits from the text's own lines, so they often hit existing sections and keys.
    std::string section = "Screen", key = "windowed";
    for (const auto& line : document.lines) {
        if (line.kind == larkspire::IniLineKind::Section && !line.name.empty()) section = line.name;
        if (line.kind == larkspire::IniLineKind::Pair) key = std::string(line.key());
    }

    larkspire::IniDocument edited = document;
    if (larkspire::ini::set(edited, section, key, "fuzz\r\nvalue", {"; added"})) {
        check_set_kept(document, edited);
        check(larkspire::ini::get(edited, section, key) == "fuzz  value");
    } else {
        check(larkspire::ini::serialize(edited) == larkspire::ini::serialize(document));
    }
    larkspire::IniDocument removed = document;
    larkspire::ini::remove(removed, section, key);
    check(is_subsequence(removed, document));
    check(!larkspire::ini::get(removed, section, key));

    const auto schema = larkspire::read_schema(document);
    larkspire::IniDocument player = document;
    larkspire::migrate(player, schema);
    (void)larkspire::effective_settings(document, &document);
    (void)larkspire::is_layered_ini(input);
    (void)larkspire::kept_hackmap_text(decoded.text, decoded.text, std::nullopt);
    return 0;
}
