// Authenticode for a stamped Windows build: whether a PE file carries a signature, and signing one with Debian's
// osslsigncode after it is stamped, so that Windows and antivirus see who published it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace larkspire::realm {

// True for a PE file whose certificate table is not empty. Anything else (not PE, too short) is not signed.
bool has_authenticode_signature(std::string_view bytes);

// The environment variable the certificate's password is read from; unset: an empty password.
inline constexpr const char* SIGN_PASSWORD_VARIABLE = "LARKSPIRE_SIGN_PASSWORD";

// Signs the file in place with the certificate and key in a PKCS#12 file (SHA-256). The password goes to
// osslsigncode on a pipe, never on its command line or in a file. The file is replaced only by a whole signed copy:
// a failure leaves it as it was.
std::expected<void, std::string> sign_authenticode(const std::filesystem::path& exe, const std::filesystem::path& pfx,
                                                   std::string_view password, std::string_view description);

}  // namespace larkspire::realm
