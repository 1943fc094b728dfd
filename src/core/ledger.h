// The game folder's ledger: whose file each path is, what the launcher last left there, which original of the
// player's is kept in realm-backup, and the step under way. One ledger per game folder, shared by every realm and
// every launcher that touches it; kept as a journal of lines so each step is recorded by one append, before it
// happens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspire {

// A step that changes the game folder, written down before it starts and cleared when it has ended.
enum class LedgerStep {
    Place,         // a realm's file put in place (the hash it brings)
    KeepOriginal,  // the player's file copied into realm-backup
    Restore,       // the player's original moved back from realm-backup
    Remove,        // a realm's file deleted
    Merge,         // the realm's new settings merged into the player's file
};

struct PendingStep {
    LedgerStep step = LedgerStep::Place;
    std::string realm;
    std::string hash;
    bool operator==(const PendingStep&) const = default;
};

struct LedgerEntry {
    std::map<std::string, std::string> wrote;  // realm -> the hash it last put here ("" when not known)
    std::string left;                          // the hash the launcher last left here; empty: none, or the player's
    std::string original;                      // the hash of the player's original in realm-backup; empty: none
    std::map<std::string, std::string> seen;   // realm -> the realm's hash the file was last brought up to
    std::optional<PendingStep> pending;

    bool empty() const { return wrote.empty() && left.empty() && original.empty() && seen.empty() && !pending; }
    bool operator==(const LedgerEntry&) const = default;
};

// One change of the ledger, which is also one line of its journal.
struct LedgerChange {
    enum class Kind {
        Begin,     // a step starts (step, realm, hash)
        Done,      // the step ended, whichever way
        Wrote,     // a realm put a file here (realm, hash): also what the launcher left
        Left,      // what the launcher left here (hash; empty: the content is the player's)
        Seen,      // a realm's file was brought up to its hash (realm, hash; empty: forgotten)
        Original,  // the player's original is in realm-backup (hash; empty: none any more)
        Forget,    // no realm's file is here any more: wrote, left and seen go; a kept original stays
    };
    Kind kind = Kind::Done;
    std::string key;
    std::string realm = {};
    std::string hash = {};
    LedgerStep step = LedgerStep::Place;
};

class Ledger {
public:
    // The journal's text: a header, then one change per line. A last line without its line feed (a write cut off)
    // is skipped; a line that does not read as this build writes it (a kind it does not know, a key that is not a
    // safe path in its key form, a hash that is not 64 lowercase hex digits, fields too many or too few) is not
    // believed, so the file at that path stays the player's, and it is kept as it stands.
    static Ledger parse(std::string_view text);

    void apply(const LedgerChange& change);
    // The journal line of a change, with its line feed.
    static std::string line(const LedgerChange& change);
    // The whole ledger as few lines as hold it, header first.
    std::string text() const;

    const LedgerEntry* find(const std::string& key) const;
    const std::map<std::string, LedgerEntry>& entries() const { return entries_; }
    // Lines read or applied since the ledger was last written whole: the journal's length, for compaction.
    std::size_t journal_lines() const { return journal_lines_; }
    void reset_journal() { journal_lines_ = entries_.size(); }

    bool operator==(const Ledger& other) const { return entries_ == other.entries_; }

    // The version its header gives (none: this build's).
    std::uint64_t version() const { return version_; }
    // Written by a newer build than this one: read for what this build understands, never written by it.
    bool newer() const;
    // The lines this build did not believe, as they stand, in their order.
    const std::vector<std::string>& kept_lines() const { return kept_; }

private:
    std::map<std::string, LedgerEntry> entries_;
    std::size_t journal_lines_ = 0;
    std::uint64_t version_ = 1;
    std::vector<std::string> kept_;
};

inline constexpr std::uint64_t LEDGER_VERSION = 1;
inline constexpr std::string_view LEDGER_MAGIC = "larkspire ledger ";
inline constexpr std::string_view LEDGER_HEADER = "larkspire ledger 1\n";
// Lines not understood that are kept through a rewrite, at most: more is damage, not a newer build's records.
inline constexpr std::size_t MAX_KEPT_LINES = 10000;
// Inside realm-backup: the ledger goes with the folder it describes when that is moved, copied or deleted. A
// manifest never lists anything under realm-backup, so no original can take its name.
inline constexpr std::string_view LEDGER_FILE = "realm-backup/larkspire-ledger.txt";

}  // namespace larkspire
