#include "platform/identity.h"

#include <netdb.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/environment.h"

namespace larkspire::platform {

std::vector<std::string> computer_names() {
    std::vector<std::string> names;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return names;
    names.emplace_back(host);
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) == 0 && found) {
        if (found->ai_canonname && std::strcmp(found->ai_canonname, host) != 0) names.emplace_back(found->ai_canonname);
        ::freeaddrinfo(found);
    }
    return names;
}

std::vector<std::string> extra_user_names() {
    std::vector<std::string> names;
    if (auto user = environment_variable("USER")) names.push_back(*user);
    else if (auto logname = environment_variable("LOGNAME")) names.push_back(*logname);
    if (auto home = environment_variable("HOME")) {
        std::string_view path = *home;
        while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
        const std::size_t slash = path.rfind('/');
        const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (!last.empty()) names.emplace_back(last);
    }
    return names;
}

std::optional<std::string> ansi_form(std::string_view) { return std::nullopt; }  // texts here are UTF-8 already

std::string system_description() {
    std::string name = "Linux";
    std::ifstream release("/etc/os-release");
    for (std::string line; std::getline(release, line);) {
        if (!line.starts_with("PRETTY_NAME=")) continue;
        std::string_view value = std::string_view(line).substr(12);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (!value.empty()) name = std::string(value);
    }
    utsname system{};
    if (::uname(&system) == 0) name += std::string(" ") + system.release;
    return name;
}

}  // namespace larkspire::platform
