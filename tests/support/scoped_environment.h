// Environment variables set for one test, put back as they were when it ends.
#pragma once

#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

namespace larkspire::testing {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

    // Nothing: unset.
    void set(const char* name, const char* value) {
        if (!saved_.contains(name)) {
            const char* old = getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace larkspire::testing
