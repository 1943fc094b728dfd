// A small demo realm made by our own code: a live site and a public test site, each a folder for `serve`.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace larkspire::realm {

struct DemoRealm {
    std::filesystem::path live_site;  // serve on the live port
    std::filesystem::path test_site;  // serve on the test port
};

// fonts: the installed font packages (node_modules/@expo-google-fonts); without them the demo has no fonts.
std::expected<DemoRealm, std::string> make_demo_realm(const std::filesystem::path& folder, int live_port,
                                                      int test_port, const std::filesystem::path& fonts = {});

}  // namespace larkspire::realm
