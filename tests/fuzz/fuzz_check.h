// What every fuzz target checks with: the property that broke is named before the run stops, so a crash report
// says which one.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace larkspire::fuzz {

inline void check_at(bool condition, const char* target, int line) {
    if (condition) return;
    std::fprintf(stderr, "%s: the property checked at line %d does not hold\n", target, line);
    std::abort();
}

}  // namespace larkspire::fuzz

#define FUZZ_CHECK(condition) ::larkspire::fuzz::check_at((condition), FUZZ_TARGET, __LINE__)
