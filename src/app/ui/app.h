// The window's state: one running context per realm, the screen shown and the pages' own fields. Owned by the
// window thread; workers reach it only through each context's shared status and job queue.
#pragma once


#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/play/launch.h"
#include "app/files/realm_list.h"
#include "app/models/screens.h"
#include "app/ui/theme.h"
#include "app/models/video_page.h"
#include "app/ui/loading.h"
#include "app/jobs/worker.h"
#include "core/site.h"
#include "platform/system.h"

struct GLFWwindow;

namespace larkspire::ui {

struct RealmContext {
    KnownRealm entry;
    std::filesystem::path folder;
    std::shared_ptr<SharedStatus> status = std::make_shared<SharedStatus>();
    std::shared_ptr<JobQueue> queue = std::make_shared<JobQueue>();
    std::optional<Worker> worker;
    ArtSet art;
    HomePictures pictures;
    std::optional<FileStamp> state_seen;  // settings.json as the window last took it in

    bool test() const { return entry.kind == RealmKind::Test; }
    ~RealmContext() {
        if (queue) queue->close();  // the worker ends after the job it is running
    }
};

struct InstallPage {
    enum class Way : std::uint8_t { None, Clean, CopyPrevious, PlayInPlace };
    Way way = Way::None;
    std::optional<PreviousSettings> previous;           // the previous launcher's game, when its folder exists
    std::optional<std::filesystem::path> clean_folder;  // the 1.10f folder the player picked
    std::optional<std::filesystem::path> picked_target;
    bool install_here = false;  // "Install into this folder"
    bool leave_alone = false;   // "Leave the game folder alone"
};

struct LogsPage {
    std::string account, note;
    bool include_dumps = false;
};

struct LauncherApp {
    explicit LauncherApp(platform::System machine) : system(std::move(machine)) {}
    // The machine the window's realms, jobs and pages reach it through.
    platform::System system;
    // Every piece of background work (the realms' workers, the quiet poll, the games' watchers) is a task on this
    // runner; closing the window stops them all, and it outlives the contexts whose workers run on it.
    Runner runner;
    GLFWwindow* window = nullptr;
    Fonts fonts;
    ImTextureID stone{};
    std::string gl_version;
    std::optional<std::string> low_gl;
    std::vector<std::unique_ptr<RealmContext>> contexts;
    std::size_t active = 0;
    int first_frames = 0;
    std::optional<std::string> last_title;
    bool dragging = false;
    double drag_x = 0, drag_y = 0;

    // The realm list applied, and the realm entries last taken from the home realm's manifest.
    std::string home_site;
    std::filesystem::path home_folder;
    RealmList realms;
    std::vector<KnownRealm> taken_from_manifest;
    bool started_by_update = false;

    // The quiet poll: one at a time, a task on the runner that publishes its answer in the realm's status like
    // every job.
    TaskHandle poll;
    // Realm contexts dropped from the list: their queues are closed and their workers end after the job they run;
    // kept here so the window never waits for that.
    std::vector<std::unique_ptr<RealmContext>> retired;
    std::optional<std::int64_t> last_poll;
    std::int64_t poll_seconds = 300;  // LARKSPIRE_TRAY_POLL, read once at start
    double states_looked_at = -1;  // when the realms' saved states were last looked at for changes from outside

    Screen screen = Screen::Home;
    PlayWindow play;  // the home page's notice and the gateway file's link
    bool install_started = false;
    InstallPage install;
    std::optional<VideoPage> video;
    // The video page's model, and d2gl.ini again when the realm's copy came down, read beside the frames.
    Loading<VideoPage> video_loading;
    Loading<RendererSettings> renderer_loading;
    bool leave_question = false;
    LogsPage logs;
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
    bool loaded_pictures = false;  // pictures or fonts were loaded this frame: their buffers go back after it
};

// Starts reading the video page's model for the realm's game folder (the page shows it once it is there).
void load_video_page(LauncherApp& app, const StatusData& snapshot);

// Makes the realm at `index` the one the window shows, and checks it unless its game is running.
void select_realm(LauncherApp& app, std::size_t index);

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
