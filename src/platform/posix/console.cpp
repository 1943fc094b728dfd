#include "platform/console.h"

namespace larkspire::platform {

// Arguments and terminals here are bytes; a UTF-8 locale shows UTF-8 as it is.
std::vector<std::string> utf8_arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void use_utf8_console() {}

}  // namespace larkspire::platform
