#include "realm/demo.h"

#include <fstream>

#include <stb_image_write.h>

#include "core/art.h"
#include "net/sha256.h"
#include "realm/publish.h"

namespace larkspire::realm {

namespace {

constexpr const char* d2gl_ini =
    "[Schema]\r\n"
    "Version=1\r\n"
    "Player=Screen, Graphic.vsync, Graphic.shader\r\n"
    "Realm=Feature\r\n"
    "\r\n"
    "[Screen]\r\n"
    "fullscreen=false\r\n"
    "window_width=1280\r\n"
    "window_height=720\r\n"
    "\r\n"
    "[Graphic]\r\n"
    "vsync=true\r\n"
    "shader=0\r\n"
    "\r\n"
    "[Feature]\r\n"
    "hd_text=true\r\n";

bool write(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    // A new file, never a write through: the site's copies may be hard links to the old one.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return static_cast<bool>(out.flush());
}

std::string png_of(const std::vector<unsigned char>& rgba, int width, int height) {
    std::string png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), static_cast<std::size_t>(size)); },
        &png, width, height, 4, rgba.data(), width * 4);
    return png;
}

// A flat picture in the realm's colours, so the window has art to draw.
std::string solid_png(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 4));
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = 255;
    }
    return png_of(pixels, width, height);
}

// The home page's pictures: a dusk for the hero and a colour for each news card, served by their hash.
struct DemoPictures {
    std::vector<std::string> pngs;  // hero, then the cards

    DemoPictures() {
        std::vector<unsigned char> pixels(1600 * 900 * 4);
        for (int y = 0; y < 900; ++y)
            for (int x = 0; x < 1600; ++x) {
                unsigned char* p = &pixels[static_cast<std::size_t>((y * 1600 + x) * 4)];
                const float t = static_cast<float>(y) / 899.0f;
                p[0] = static_cast<unsigned char>(40 + 120 * t), p[1] = static_cast<unsigned char>(24 + 60 * t);
                p[2] = static_cast<unsigned char>(30 + 6 * t), p[3] = 255;
            }
        pngs = {png_of(pixels, 1600, 900), solid_png(400, 225, 70, 50, 90), solid_png(400, 225, 40, 70, 60), solid_png(400, 225, 90, 40, 40)};
    }
    nlohmann::json ref(std::size_t i) const { return {{"sha256", sha256_bytes(pngs[i])}, {"size", pngs[i].size()}}; }
    bool write_to(const std::filesystem::path& site) const {
        for (const auto& png : pngs)
            if (!write(site / "files" / sha256_bytes(png), png)) return false;
        return true;
    }
};

nlohmann::json home(const std::string& site, bool test, const DemoPictures& pictures) {
    nlohmann::json content = {{"title", test ? "Winterhold PTR" : "Winterhold"},
            {"subtitle", test ? "Try the next patch first" : "A Diablo II 1.10 realm"},
            {"patch", {{"version", test ? "1.4-rc1" : "1.3"},
                       {"url", site + "/patch-notes"},
                       {"headline", test ? "The new rune words, for testing" : "Ladder season three"},
                       {"summary", "Rune words rebalanced, a faster Cow Level, and the hackmap's new item filter."}}},
            {"cards", nlohmann::json::array({
                          {{"title", "Season three starts Friday at 18:00 UTC"}, {"url", site + "/news/season-3"},
                           {"tag", "Ladder"}},
                          {{"title", "The compendium has the new rune words"}, {"url", site + "/compendium"},
                           {"tag", "Guide"}},
                          {{"title", "Tournament sign-ups are open"}, {"url", site + "/news/tournament"},
                           {"tag", "Event"}},
                      })}};
    content["art"] = pictures.ref(0);
    for (std::size_t i = 0; i < 3; ++i) content["cards"][i]["image"] = pictures.ref(i + 1);
    return content;
}

// The art set and fonts, at the site paths the launcher asks for.
bool write_art(const std::filesystem::path& site, const std::filesystem::path& fonts) {
    for (const ArtEntry& entry : ART_ENTRIES) {
        const auto target = site / std::string(entry.site_path).substr(1);
        if (entry.font) {
            const auto source = fonts / (entry.id == "exocet" ? "cinzel/400Regular/Cinzel_400Regular.ttf"
                                                             : "cormorant/400Regular/Cormorant_400Regular.ttf");
            std::error_code ec;
            std::filesystem::create_directories(target.parent_path(), ec);
            std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
            continue;  // without the font packages the launcher keeps its own fonts
        }
        // Flat colours in the art's roles: light buttons for dark labels, dark panels, a bronze picture frame.
        const bool button = entry.id == "button", panel = entry.id == "panel", frame = entry.id == "still-frame";
        const std::string png = button  ? solid_png(64, 64, 150, 132, 96)
                                : panel ? solid_png(64, 64, 24, 20, 15)
                                : frame ? solid_png(64, 64, 90, 76, 52)
                                        : solid_png(64, 64, 0x3a, 0x2e, 0x22);
        if (!write(target, png)) return false;
    }
    return true;
}

}  // namespace

std::expected<DemoRealm, std::string> make_demo_realm(const std::filesystem::path& folder, int live_port,
                                                      int test_port, const std::filesystem::path& fonts) {
    const std::string live = "http://127.0.0.1:" + std::to_string(live_port);
    const std::string test = "http://127.0.0.1:" + std::to_string(test_port);
    const auto game = folder / "game";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);

    // Stand-ins for the realm's files: small, but with the names and shapes the launcher handles.
    const bool written = write(game / "Game.exe", std::string("MZ") + std::string(510, '\0') + "demo game") &&
                         write(game / "d2gl.ini", d2gl_ini) &&
                         write(game / "Patch_D2.mpq", "MPQ\x1a" + std::string(2044, '\x01')) &&
                         write(game / "plugin/d2hackmap.cfg", "// [Schema]\r\n// Version 1\r\nShow Item Level: 1\r\n") &&
                         write(game / "RealmReadme.txt", "Welcome to Winterhold.\r\n");
    if (!written) return std::unexpected(std::string("The demo realm's files could not be written."));

    const nlohmann::json realms = nlohmann::json::array({
        {{"kind", "live"}, {"name", "Winterhold"}, {"site", live}},
        {{"kind", "ptr"}, {"name", "Winterhold PTR"}, {"site", test}},
    });

    ManifestOptions options;
    options.realm = "Winterhold";
    options.address = "127.0.0.1";
    options.site = live;
    options.revision = "2026-12-live";
    options.args = "-w -skiptobnet";
    options.owned = {"d2gl.ini", "plugin/*.cfg"};
    const DemoPictures pictures;
    options.extra = {{"home", home(live, false, pictures)},
                     {"news", "Season three starts Friday."},
                     {"announcements", nlohmann::json::array({{{"id", 1}, {"text", "Servers restart at 06:00 UTC."}},
                                                              {{"id", 2}, {"level", "warn"},
                                                               {"text", "Back up your characters before the reset."}}})},
                     {"realms", realms}};
    DemoRealm demo{folder / "live", folder / "test"};
    if (auto published = publish_folder(game, demo.live_site, options); !published)
        return std::unexpected(published.error());
    if (!write_art(demo.live_site, fonts) || !pictures.write_to(demo.live_site))
        return std::unexpected(std::string("The demo realm's art could not be written."));

    // The test realm runs the next patch: one file differs.
    if (!write(game / "RealmReadme.txt", "Welcome to the Winterhold PTR.\r\n"))
        return std::unexpected(std::string("The demo realm's files could not be written."));
    options.realm = "Winterhold PTR";
    options.site = test;
    options.revision = "2026-12-ptr";
    options.extra["home"] = home(test, true, pictures);
    options.extra["announcements"] = nlohmann::json::array({{{"text", "This is the test realm: characters reset often."}}});
    if (auto published = publish_folder(game, demo.test_site, options); !published)
        return std::unexpected(published.error());
    if (!write_art(demo.test_site, fonts) || !pictures.write_to(demo.test_site))
        return std::unexpected(std::string("The demo realm's art could not be written."));
    return demo;
}

}  // namespace larkspire::realm
