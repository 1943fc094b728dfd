// What kind of failure a job, a step or a question to the site met: beside the sentence the player reads, so that
// a decision (the command line's exit code, a retry, what to advise) never reads the sentence.
#pragma once

#include <cstdint>
#include <string>

namespace larkspire {

enum class FailureKind : std::uint8_t {
    None,          // not a failure
    Other,         // a failure none of the kinds below names (a missing folder, a refused install, ...)
    Network,       // the site could not be reached, or the transfer broke off
    SiteRefused,   // the site answered, but not what was asked (an HTTP error, a list that does not read)
    Signature,     // the realm's file list is not signed as this build requires, names another site, is older
                   // than one already used, or has expired
    DiskFull,      // the drive has no room
    InUse,         // another program (the game) holds the file
    AccessDenied,  // the system refused (rights, a read-only folder, an antivirus)
    Stopped,       // the player or the launcher stopped it
    Internal,      // a fault inside the launcher
};

struct Failure {
    FailureKind kind = FailureKind::Other;
    std::string text;      // the player's sentence
    int system_code = 0;   // the system's error (a Windows code) where there was one
    bool operator==(const Failure&) const = default;
};

// The command line's exit code for each kind (0 for none); the README lists them.
int exit_code_of(FailureKind kind);

}  // namespace larkspire
