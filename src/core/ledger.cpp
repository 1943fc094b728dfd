#include "core/ledger.h"

#include <array>
#include <charconv>
#include <utility>

#include "core/names.h"
#include "core/text.h"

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

// 64 lowercase hex digits: the only hash a line may carry.
bool is_hash(std::string_view text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A path key as the launcher writes one: a safe relative path in the key's own form, never inside realm-backup
// (where the ledger and the originals live).
bool is_key(std::string_view key) {
    return is_safe_relative_path(key) && path_key(key) == key && !key.starts_with("realm-backup/");
}

// The line's hash and realm fields as its kind allows them; anything else is not believed.
bool fields_fit(Kind kind, std::string_view realm, std::string_view hash, std::string_view last, LedgerStep step) {
    const bool hash_or_none = hash.empty() || is_hash(hash);
    if (kind != Kind::Begin && !last.empty()) return false;
    switch (kind) {
        case Kind::Begin: return step == LedgerStep::Place ? is_hash(hash) : hash_or_none;
        case Kind::Done:
        case Kind::Forget: return realm.empty() && hash.empty();
        case Kind::Wrote:
        case Kind::Seen: return !realm.empty() && hash_or_none;
        case Kind::Left:
        case Kind::Original: return realm.empty() && hash_or_none;
    }
    return false;
}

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
    if (!kind || !is_key(fields[1])) return std::nullopt;
    LedgerChange change{*kind, std::string(fields[1]), std::string(fields[2]), std::string(fields[3])};
    if (*kind == Kind::Begin) {
        const auto step = named(STEP_NAMES, fields[4]);
        if (!step) return std::nullopt;
        change.step = *step;
    }
    if (!fields_fit(*kind, fields[2], fields[3], fields[4], change.step)) return std::nullopt;
    return change;
}

}  // namespace

Ledger Ledger::parse(std::string_view text) {
    Ledger ledger;
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) break;  // cut off while it was written: it never happened
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        if (std::exchange(first, false) && line.starts_with(LEDGER_MAGIC)) {
            // The header's version: a newer build's ledger is read, never written by this one.
            const std::string_view number = line.substr(LEDGER_MAGIC.size());
            std::uint64_t version = 0;
            const auto [end_of, error] = std::from_chars(number.data(), number.data() + number.size(), version);
            ledger.version_ = error == std::errc() && end_of == number.data() + number.size() ? version : LEDGER_VERSION + 1;
            ++ledger.journal_lines_;
            continue;
        }
        if (const auto change = parse_line(line)) {
            ledger.apply(*change);
            continue;
        }
        // A line this build does not know (a newer build's, or damage) is not believed, and is kept as it stands
        // when the journal is written again whole.
        ++ledger.journal_lines_;
        if (ledger.kept_.size() < MAX_KEPT_LINES) ledger.kept_.emplace_back(line);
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
    if (!is_key(change.key) || !fields_fit(change.kind, change.realm, ascii_lower(change.hash), {}, change.step)) return {};
    std::string text(name_of(KIND_NAMES, change.kind));
    text += '\t';
    text += change.key;
    text += '\t';
    text += change.realm;
    text += '\t';
    text += ascii_lower(change.hash);
    text += '\t';
    if (change.kind == Kind::Begin) text += name_of(STEP_NAMES, change.step);
    text += '\n';
    return text;
}

std::string Ledger::text() const {
    std::string text(LEDGER_HEADER);
    for (const auto& kept : kept_) text += kept + '\n';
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

bool Ledger::newer() const { return version_ > LEDGER_VERSION; }

const LedgerEntry* Ledger::find(const std::string& key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace larkspire
