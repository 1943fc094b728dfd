// The public root certificates the launcher trusts, taken from the build machine's bundle at build time.
#pragma once

#include <string_view>

namespace larkspire {

std::string_view ca_bundle();

}  // namespace larkspire
