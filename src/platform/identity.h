// What identifies this computer and its user, for blanking out of logs, and what system it runs, for the log
// report.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspire::platform {

// The computer's DNS host name and its fully qualified name, as the system gives them.
std::vector<std::string> computer_names();

// User names the system knows beyond the Windows variables (none on Windows; USER or LOGNAME and the last part
// of the home folder elsewhere).
std::vector<std::string> extra_user_names();

// The text in the system's ANSI code page, where there is one and the text converts.
std::optional<std::string> ansi_form(std::string_view utf8);

// "Windows 10 Pro build 19045" (from the registry; "Windows" when its key cannot be opened), or the system's
// name and kernel release elsewhere.
std::string system_description();

}  // namespace larkspire::platform
