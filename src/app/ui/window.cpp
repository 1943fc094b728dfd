#include "app/ui/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#ifdef _WIN32
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3native.h>
#endif
#include <GL/gl.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_opengl3.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>
#include <fmt/format.h>

#include "app/jobs/launcher_state.h"
#include "app/files/realm_list.h"
#include "app/files/launcher_files.h"
#include "app/jobs/self_update.h"
#include "app/play/site_poll.h"
#include "app/files/startup.h"
#include "app/ui/app.h"
#include "app/ui/theme.h"
#include "app/jobs/worker.h"
#include "core/art.h"
#include "core/names.h"
#include "core/play.h"
#include "core/theme.h"
#include "platform/environment.h"
#include "platform/memory.h"
#include "platform/message_box.h"
#include "platform/machine.h"
#include "platform/process.h"

extern const unsigned char launcher_icon_png[];
extern const std::size_t launcher_icon_png_size;

namespace larkspire::ui {

namespace {

void set_icon(GLFWwindow* window) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(launcher_icon_png, static_cast<int>(launcher_icon_png_size), &width,
                                                  &height, &channels, 4);
    std::vector<unsigned char> fallback;
    if (!pixels || width != 128 || height != 128) {
        // A gold frame and a gold diamond with a red core on near-black.
        width = height = 64;
        fallback.resize(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                unsigned char* p = &fallback[static_cast<std::size_t>((y * 64 + x) * 4)];
                const float d = std::abs(static_cast<float>(x) - 31.5f) + std::abs(static_cast<float>(y) - 31.5f);
                const bool frame = x < 3 || y < 3 || x >= 61 || y >= 61;
                const ImU32 c = frame || (d >= 15 && d < 22) ? rgb(199, 179, 119) : d < 15 ? rgb(122, 30, 18) : rgb(11, 10, 8);
                p[0] = static_cast<unsigned char>(c), p[1] = static_cast<unsigned char>(c >> 8);
                p[2] = static_cast<unsigned char>(c >> 16), p[3] = 255;
            }
    }
    GLFWimage image{width, height, pixels ? pixels : fallback.data()};
    glfwSetWindowIcon(window, 1, &image);
    if (pixels) stbi_image_free(pixels);
}

float window_scale(GLFWwindow* window) {
    int width = 0, height = 0;
    glfwGetWindowSize(window, &width, &height);
    return layout_scale(static_cast<float>(width), static_cast<float>(height));
}

// The smallest window is 720 by 405 at the monitor's scale, in the pixels the window's size is given in.
void limit_size(GLFWwindow* window) {
    float x_scale = 1, y_scale = 1;
    glfwGetWindowContentScale(window, &x_scale, &y_scale);
    glfwSetWindowSizeLimits(window, static_cast<int>(std::lround(720 * std::max(1.0f, x_scale))),
                            static_cast<int>(std::lround(405 * std::max(1.0f, y_scale))), GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
}

// Fits the window to its monitor once the monitor is known, during the first frames.
void fit_to_screen(LauncherApp& app) {
    if (app.first_frames >= 31) return;
    ++app.first_frames;
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    if (!mode) return;
    app.first_frames = 255;
    // The monitor's work area (the screen less its panels) when the system gives one, else the whole monitor.
    int area_x = 0, area_y = 0, area_width = 0, area_height = 0;
    glfwGetMonitorWorkarea(monitor, &area_x, &area_y, &area_width, &area_height);
    if (area_width <= 0 || area_height <= 0) area_x = area_y = 0, area_width = mode->width, area_height = mode->height;
    int width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0;
    glfwGetWindowSize(app.window, &width, &height);
    glfwGetWindowFrameSize(app.window, &left, &top, &right, &bottom);
    const auto placement = fit_to_monitor(static_cast<float>(width + left + right), static_cast<float>(height + top + bottom),
                                          static_cast<float>(area_width), static_cast<float>(area_height));
    if (!placement) return;
    glfwSetWindowSize(app.window, static_cast<int>(placement->width), static_cast<int>(placement->height));
    glfwSetWindowPos(app.window, area_x + static_cast<int>(placement->x), area_y + static_cast<int>(placement->y));
}

// Text wrapped to the area's width and centred in it; gives its height.
float centred_text(ImDrawList* draw, const Fonts& fonts, Face face, float size, float y, const Rect& area, ImU32 colour,
                   const std::string& text) {
    const ImVec2 extent = fonts.measure(face, size, text, area.width());
    return fonts.draw(draw, face, size, at(std::round(area.left + std::max(0.0f, (area.width() - extent.x) / 2)), y), colour,
                      text, area.width());
}

// One frame: events, the realm list, the snapshot, the pages' follow-ups, art and title, then the screen.
void update(LauncherApp& app) {
    fit_to_screen(app);
    ImGuiIO& io = ImGui::GetIO();
    const float width = io.DisplaySize.x, height = io.DisplaySize.y;
    const float s = layout_scale(width, height);

    if (app.control.empty()) {
        // A launcher that does not know its realm: the page that says which of the two cases it is.
        static const ArtSet no_art;
        ImDrawList* draw = ImGui::GetBackgroundDrawList();
        const Rect w{0, 0, width, height};
        draw->AddRectFilled(at(0, 0), at(width, height), INK);
        title_bar(app, no_art, w, s);
        const StartupFailure failure = resolve_site() ? no_folder_failure() : no_site_failure();
        const SubPage page = draw_sub_page(draw, no_art, app.fonts, w, s, "", "LAUNCHER", "", {}, "");
        const float middle = (page.body.top + page.footer.top) / 2;
        const float title = centred_text(draw, app.fonts, Face::Display, 26, middle - 40 * s, page.body, BRIGHT, failure.title);
        centred_text(draw, app.fonts, Face::Text, 17, std::max(middle + 8 * s, middle - 40 * s + title + 8 * s), page.body, PARCHMENT,
                     failure.line);
        note_value("screen", "launcher");
        note_value("launcher-title", failure.title);
        return;
    }

    Controller& control = app.control;
    if (!control.update()) {
        glfwSetWindowShouldClose(app.window, GLFW_TRUE);
        return;
    }
    if (control.empty()) return;
    // The textures of realms dropped from the list go with them.
    std::erase_if(app.looks, [&](const auto& look) {
        return std::ranges::none_of(control.realms(), [&](const auto& realm) { return realm->entry.site == look.first; });
    });
    RealmContext& realm = control.realm();
    RealmLook& look = app.look_of(realm);
    const StatusData& snapshot = control.shown();
    const std::optional<PollResult> polled = snapshot.polled;

    app.loaded_pictures |= !look.art.loaded || look.art.generation != snapshot.art_generation;
    load_art_set(look.art, realm.folder, snapshot.art_generation, *app.system.files);
    if (snapshot.manifest) {
        app.loaded_pictures |= look.pictures.generation != snapshot.picture_generation;
        std::vector<std::string> hashes;
        const HomeContent& home = snapshot.manifest->home;
        if (home.art) hashes.push_back(home.art->sha256);
        for (const auto& card : home.cards)
            if (card.image) hashes.push_back(card.image->sha256);
        load_home_pictures(look.pictures, realm.folder, snapshot.picture_generation, hashes, *app.system.files);
    }
    const std::string title = realm_title(realm, snapshot);
    if (app.last_title != title) {
        glfwSetWindowTitle(app.window, title.c_str());
        app.last_title = title;
    }

    draw_screen(app, realm, snapshot, polled);
}

std::string window_failure() {
    const char* description = nullptr;
    glfwGetError(&description);
    return description ? description : "the window system gave no reason";
}

}  // namespace

void title_bar(LauncherApp& app, const ArtSet& art, const Rect& window, float s) {
    const TitleBarActions bar = draw_title_bar(ImGui::GetBackgroundDrawList(), art, window, s);
    if (bar.close) glfwSetWindowShouldClose(app.window, GLFW_TRUE);
    if (bar.minimise) glfwIconifyWindow(app.window);
    if (bar.toggle_maximise) {
        if (glfwGetWindowAttrib(app.window, GLFW_MAXIMIZED)) glfwRestoreWindow(app.window);
        else glfwMaximizeWindow(app.window);
    }
    if (bar.drag_started) {
        app.dragging = true;
        glfwGetCursorPos(app.window, &app.drag_x, &app.drag_y);
    }
    if (app.dragging) {
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
            app.dragging = false;
        } else {
            double x = 0, y = 0;
            int wx = 0, wy = 0;
            glfwGetCursorPos(app.window, &x, &y);
            glfwGetWindowPos(app.window, &wx, &wy);
            glfwSetWindowPos(app.window, wx + static_cast<int>(x - app.drag_x), wy + static_cast<int>(y - app.drag_y));
        }
    }
}

std::uintptr_t native_window(GLFWwindow* window) {
#ifdef _WIN32
    return reinterpret_cast<std::uintptr_t>(glfwGetWin32Window(window));
#else
    (void)window;
    return 0;
#endif
}

int run_launcher(bool started_by_update) {
    // The window's one way to the machine: everything below is handed this.
    const platform::System machine = platform::this_machine();
    clear_aside_copies(machine);
    const auto site = resolve_site();
    const auto fail = [](const std::string& why) {
        platform::show_error("Larkspire", fmt::format("The launcher's window could not open: {}", why));
        return 0;
    };
    if (!glfwInit()) return fail(window_failure());
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    // The build tells Windows it scales itself for each monitor, so Windows does not: at 150% the window opens at
    // 1920 by 1080 pixels (the layout's scale follows its size) and is sized again when it moves to a monitor of
    // another scale.
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    GLFWwindow* window = glfwCreateWindow(1280, 720, "Larkspire", nullptr, nullptr);
    if (!window) {
        const std::string why = window_failure();
        glfwTerminate();
        return fail(why);
    }
    limit_size(window);
    glfwSetWindowContentScaleCallback(window, [](GLFWwindow* scaled, float, float) { limit_size(scaled); });
    set_icon(window);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const std::string gl_version = version ? version : "";
    // The quiet poll's interval (frames come at least as often), read once at start.
    const auto poll_seconds = static_cast<std::int64_t>(poll_interval(platform::environment_variable("LARKSPIRE_TRAY_POLL")));
    LauncherApp app({.system = machine,
                     .repaint = [] { glfwPostEmptyEvent(); },
                     .on_status = {},
                     .updates_itself = true,
                     .gl_version = gl_version,
                     .started_by_update = started_by_update,
                     .poll_seconds = poll_seconds,
                     .window = native_window(window),
                     .watch_games = true,
                     .download_limit = std::nullopt,
                     .open = {},
                     .handler = {}});
    app.window = window;
    app.gl_version = gl_version;
    app.low_gl = low_gl_version(app.gl_version);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing of the toolkit's is written beside the launcher
    float style_scale = window_scale(window);
    app.fonts.begin_frame(style_scale);
    app.fonts.rebuild(std::nullopt, std::nullopt);
    apply_style(style_scale);
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    // A driver below OpenGL 3 still gets the window (and the note that the game needs more), drawn the old way.
    const bool legacy = app.low_gl && app.low_gl->front() < '3';  // the major number, as low_gl_version read it
    struct Renderer {
        void (*new_frame)();
        void (*render)(ImDrawData*);
        void (*shutdown)();
    };
    const Renderer renderer = legacy ? Renderer{ImGui_ImplOpenGL2_NewFrame, ImGui_ImplOpenGL2_RenderDrawData, ImGui_ImplOpenGL2_Shutdown}
                                     : Renderer{ImGui_ImplOpenGL3_NewFrame, ImGui_ImplOpenGL3_RenderDrawData, ImGui_ImplOpenGL3_Shutdown};
    if (!(legacy ? ImGui_ImplOpenGL2_Init() : ImGui_ImplOpenGL3_Init("#version 130"))) {
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
        glfwDestroyWindow(window);
        glfwTerminate();
        return fail(fmt::format("OpenGL {} could not be used for drawing", app.gl_version));
    }
    app.stone = make_stone_texture();

    // The realm contexts, one per realm of the list; the chosen one is active and checks its files first.
    if (site) app.control.open(*site);

    // Frames only on demand: input, a worker's repaint, or the minute's timer; a few more after input so the
    // toolkit settles hover and release.
    const double idle_wait = std::min<double>(60, static_cast<double>(poll_seconds));
    int settle = 3;
    double last_rebuild = -1;
    const auto rebuild_fonts = [&] {
        const ArtSet* art = app.control.empty() ? nullptr : &app.art_of(app.control.realm());
        app.fonts.rebuild(art ? art->exocet : std::nullopt, art ? art->formal : std::nullopt);
        if (legacy) {
            ImGui_ImplOpenGL2_DestroyFontsTexture();
            ImGui_ImplOpenGL2_CreateFontsTexture();
        } else {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        }
        ImGui::GetIO().Fonts->ClearTexData();  // the pixels live on the card now; the copy here is waste
        last_rebuild = glfwGetTime();
        app.loaded_pictures = true;
    };
    // The realm's own fonts, kept in its art cache since an earlier start, are in the atlas for the first frame.
    if (!app.control.empty()) {
        RealmContext& realm = app.control.realm();
        load_art_set(app.look_of(realm).art, realm.folder, realm.status->snapshot().art_generation, *app.system.files);
    }
    rebuild_fonts();
    // Until a frame has every text in its own font and size, nothing is shown: the first look is the real one.
    std::optional<bool> first_ready;
    int hidden_frames = 0;
    while (!glfwWindowShouldClose(window)) {
        if (settle > 0) {
            --settle;
            glfwPollEvents();
        } else {
            glfwWaitEventsTimeout(app.animating ? 1.0 / 15 : std::min(idle_wait, app.wake_within));
            settle = 2;
        }
        // The scale this frame draws at; the style follows at once, the fonts are baked again between frames for
        // new sizes (not more often than four times a second while the window is being resized).
        const float s = window_scale(window);
        app.fonts.begin_frame(s);
        if (s != style_scale) {
            style_scale = s;
            apply_style(s);
        }
        const ArtSet* art = app.control.empty() ? nullptr : &app.art_of(app.control.realm());
        bool fonts_waiting = false;
        if (app.fonts.stale(art ? art->exocet : std::nullopt, art ? art->formal : std::nullopt)) {
            if (glfwGetTime() - last_rebuild >= 0.25) rebuild_fonts();
            else fonts_waiting = true;
        }
        app.animating = false;
        app.wake_within = 1e9;
        renderer.new_frame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        update(app);
        const bool ready = !app.fonts.stale(art ? art->exocet : std::nullopt, art ? art->formal : std::nullopt);
        // A font that never bakes (a damaged file) still lets the window show after a few frames.
        const bool shown = first_ready.has_value() || ready || ++hidden_frames > 8;
        if (shown && !first_ready) first_ready = ready;
        note_value("smallest-text", std::to_string(static_cast<int>(app.fonts.smallest())));
        note_value("text-styles", std::to_string(app.fonts.styles()));
        note_value("first-frame-fonts", first_ready ? (*first_ready ? "ready" : "stand-ins") : "none yet");
        finish_controls(*app.system.files, shown);
        ImGui::Render();
        if (shown) {
            int width = 0, height = 0;
            glfwGetFramebufferSize(window, &width, &height);
            glViewport(0, 0, width, height);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            renderer.render(ImGui::GetDrawData());
            glfwSwapBuffers(window);
        }
        if (app.loaded_pictures) {
            app.loaded_pictures = false;
            platform::release_free_memory();  // the decoders' and the rasteriser's buffers
        }
        if (app.dragging) settle = 1;
        // Sizes this frame asked for that the atlas lacks: another frame soon, drawn with them.
        if (fonts_waiting || app.fonts.stale(art ? art->exocet : std::nullopt, art ? art->formal : std::nullopt)) {
            if (fonts_waiting) glfwWaitEventsTimeout(0.25);
            settle = std::max(settle, 1);
        }
    }

    // Gone from the screen at once; then every job, poll and watcher is asked to stop at its next safe point
    // (a download keeps its .part for the next run) and waited for.
    glfwHideWindow(window);
    app.runner.stop();
    app.control.close();
    app.runner.join();
    renderer.shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}

}  // namespace larkspire::ui
