// The last guard of a command-line program: no exception leaves main, and a fault is one sentence.
#pragma once

#include <cstdio>
#include <exception>

namespace larkspire {

template <typename Run>
int guarded_main(const char* who, Run&& run) noexcept {
    try {
        return run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s stopped on an unexpected fault (%s).\n", who, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s stopped on an unexpected fault.\n", who);
    }
    return 1;
}

}  // namespace larkspire
