// The window's state: the controller it draws (the realms, the screen, the pages' fields) and what only a window
// has: its fonts, textures, scrolls and popups. Owned by the window thread.
#pragma once


#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/control/controller.h"
#include "app/play/launch.h"
#include "app/files/realm_list.h"
#include "app/models/screens.h"
#include "app/ui/theme.h"
#include "app/models/video_page.h"
#include "app/jobs/worker.h"
#include "core/site.h"
#include "platform/system.h"

struct GLFWwindow;

namespace larkspire::ui {

// What the window shows of a realm besides its status: its art set and its home page's pictures, as textures.
struct RealmLook {
    ArtSet art;
    HomePictures pictures;
};

struct LauncherApp {
    explicit LauncherApp(ControllerSetup setup) : system(setup.system), control(std::move(setup), runner) {}
    // The machine the window's realms, jobs and pages reach it through.
    platform::System system;
    // Every piece of background work (the realms' workers, the quiet poll, the games' watchers) is a task on this
    // runner; closing the window stops them all, and it outlives the controller whose workers run on it.
    Runner runner;
    // The realms, the screen shown and the pages' fields; the window draws it and hands it what the player did.
    Controller control;
    GLFWwindow* window = nullptr;
    Fonts fonts;
    ImTextureID stone{};
    std::string gl_version;
    std::optional<std::string> low_gl;
    int first_frames = 0;
    std::optional<std::string> last_title;
    bool dragging = false;
    double drag_x = 0, drag_y = 0;

    // The home page's two popups: each button opens its popup, or closes it when it is open.
    struct PopupToggle {
        bool was_open = false;  // open in the last frame
        bool closing = false;   // the press that closed it began on its button
    };
    PopupToggle realm_list, options;
    // The pages that scroll by themselves when the window is too small for them: how far, and how tall they were.
    struct Scroll {
        float offset = 0, content = 0;
        bool dragging = false;
        float grab = 0;  // where on the handle the drag began
    };
    Scroll home_scroll, install_scroll, notes_scroll;
    // Where the video page's rows begin (in the list's own coordinates), its scroll and its height, last frame.
    struct Rows {
        std::vector<float> tops;
        float scroll = 0, content = 0;
    };
    Rows video_rows;
    bool animating = false;  // a bar without a share sweeps: frames keep coming while it shows
    double wake_within = 1e9;  // seconds: the longest the next frame may wait (a byte caption ages)
    bool loaded_pictures = false;  // pictures or fonts were loaded this frame: their buffers go back after it
    // Each realm's textures, by its site; dropped with the realm.
    std::map<std::string, RealmLook> looks;
    RealmLook& look_of(const RealmContext& realm) { return looks[realm.entry.site]; }
    const ArtSet& art_of(const RealmContext& realm) const;
    const HomePictures& pictures_of(const RealmContext& realm) const;
};

// The realm's display name: its manifest's name when it has one, else its realm entry's, with the test mark.
std::string realm_title(const RealmContext& realm, const StatusData& snapshot);

// Draws the current screen over the whole window from the frame's snapshot, and carries out what the player did.
void draw_screen(LauncherApp& app, RealmContext& realm, const StatusData& snapshot, const std::optional<PollResult>& poll);

// The launcher's own title bar over the window's top, and what it asks of the window (move, maximise, minimise,
// close).
void title_bar(LauncherApp& app, const ArtSet& art, const Rect& window, float s);

// The window's native handle (a window's HWND on Windows), for the dialogs it owns.
std::uintptr_t native_window(GLFWwindow* window);

}  // namespace larkspire::ui
