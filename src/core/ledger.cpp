#include "core/ledger.h"

#include <array>

namespace larkspire {

namespace {

using Kind = LedgerChange::Kind;

constexpr std::array<std::pair<Kind, std::string_view>, 7> KIND_NAMES{{
    {Kind::Begin, "begin"},
    {Kind::Done, "done"},
    {Kind::Wrote, "wrote"},
    {Kind::Left, "left"},
    {Kind::Seen, "seen"},
    {Kind::Original, "original"},
    {Kind::Forget, "forget"},
}};

constexpr std::array<std::pair<LedgerStep, std::string_view>, 5> STEP_NAMES{{
    {LedgerStep::Place, "place"},
    {LedgerStep::KeepOriginal, "keep-original"},
    {LedgerStep::Restore, "restore"},
    {LedgerStep::Remove, "remove"},
    {LedgerStep::Merge, "merge"},
}};

template <typename T, std::size_t N>
std::optional<T> named(const std::array<std::pair<T, std::string_view>, N>& names, std::string_view name) {
    for (const auto& [value, text] : names)
        if (text == name) return value;
    return std::nullopt;
}

template <typename T, std::size_t N>
std::string_view name_of(const std::array<std::pair<T, std::string_view>, N>& names, T value) {
    for (const auto& [v, text] : names)
        if (v == value) return text;
    return {};
}

// A field holds no tab or line break; a change that would need one is never written.
bool plain(std::string_view field) { return field.find_first_of("\t\r\n") == std::string_view::npos; }

std::optional<LedgerChange> parse_line(std::string_view line) {
    std::array<std::string_view, 5> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t tab = line.find('\t', start);
        if ((tab == std::string_view::npos) != (i + 1 == fields.size())) return std::nullopt;  // five fields, no more
        fields[i] = line.substr(start, tab == std::string_view::npos ? line.npos : tab - start);
        start = tab + 1;
    }
    const auto kind = named(KIND_NAMES, fields[0]);
    if (!kind || fields[1].empty()) return std::nullopt;
    LedgerChange change{*kind, std::string(fields[1]), std::string(fields[2]), std::string(fields[3])};
    if (*kind == Kind::Begin) {
        const auto step = named(STEP_NAMES, fields[4]);
        if (!step) return std::nullopt;
        change.step = *step;
    }
    return change;
}

}  // namespace

Ledger Ledger::parse(std::string_view text) {
    Ledger ledger;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) break;  // cut off while it was written: it never happened
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        if (const auto change = parse_line(line)) {
            ledger.apply(*change);
            continue;
        }
        ++ledger.journal_lines_;  // the header, or a line this build does not know: it still takes room
    }
    return ledger;
}

void Ledger::apply(const LedgerChange& change) {
    ++journal_lines_;
    LedgerEntry& entry = entries_[change.key];
    switch (change.kind) {
        case Kind::Begin: entry.pending = PendingStep{change.step, change.realm, change.hash}; break;
        case Kind::Done: entry.pending.reset(); break;
        case Kind::Wrote:
            entry.wrote[change.realm] = change.hash;
            if (!change.hash.empty()) entry.left = change.hash;
            break;
        case Kind::Left: entry.left = change.hash; break;
        case Kind::Seen:
            if (change.hash.empty()) entry.seen.erase(change.realm);
            else entry.seen[change.realm] = change.hash;
            break;
        case Kind::Original: entry.original = change.hash; break;
        case Kind::Forget:
            entry.wrote.clear();
            entry.left.clear();
            entry.seen.clear();
            break;
    }
    if (entry.empty()) entries_.erase(change.key);
}

std::string Ledger::line(const LedgerChange& change) {
    if (!plain(change.key) || !plain(change.realm) || !plain(change.hash)) return {};
    std::string text(name_of(KIND_NAMES, change.kind));
    text += '\t';
    text += change.key;
    text += '\t';
    text += change.realm;
    text += '\t';
    text += change.hash;
    text += '\t';
    if (change.kind == Kind::Begin) text += name_of(STEP_NAMES, change.step);
    text += '\n';
    return text;
}

std::string Ledger::text() const {
    std::string text(LEDGER_HEADER);
    for (const auto& [key, entry] : entries_) {
        // Wrote sets what was left as well, so what was left comes after it.
        std::string replayed_left;
        for (const auto& [realm, hash] : entry.wrote) {
            text += line({Kind::Wrote, key, realm, hash});
            if (!hash.empty()) replayed_left = hash;
        }
        if (entry.left != replayed_left) text += line({Kind::Left, key, {}, entry.left});
        for (const auto& [realm, hash] : entry.seen) text += line({Kind::Seen, key, realm, hash});
        if (!entry.original.empty()) text += line({Kind::Original, key, {}, entry.original});
        if (entry.pending)
            text += line({Kind::Begin, key, entry.pending->realm, entry.pending->hash, entry.pending->step});
    }
    return text;
}

const LedgerEntry* Ledger::find(const std::string& key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace larkspire
