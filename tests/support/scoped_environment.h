// Environment variables set for one test, put back as they were when it ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace larkspire::testing {

namespace detail {

// Sets or (nothing) unsets one variable of this process.
inline void put_variable(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");  // an empty value removes the variable there
#else
    if (value) setenv(name, value, 1);
    else unsetenv(name);
#endif
}

}  // namespace detail

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) detail::put_variable(name.c_str(), value ? value->c_str() : nullptr);
    }

    // Nothing: unset.
    void set(const char* name, const char* value) {
        if (!saved_.contains(name)) {
            const char* old = getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        detail::put_variable(name, value);
    }
    void set(const char* name, const std::string& value) { set(name, value.c_str()); }
    void set(const char* name, const std::filesystem::path& value) { set(name, value.string()); }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace larkspire::testing
