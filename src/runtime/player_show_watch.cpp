// The player's show file under --dev: saved (or one of its tracks' files),
// it is read again and the playing show takes its windows, parameters and
// tracks at the same place; a
// fault keeps the show and its message stays in the overlay (and goes to
// standard error) until the file is mended.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/file_watch.h"
#include "runtime/player_state.h"
#include "runtime/show.h"
#include "runtime/show_files.h"
#include "runtime/show_snapshots.h"
#include "timeline/timeline.h"

namespace {

constexpr double kQuietSeconds = 0.1;  // an editor's writes come in bursts

struct ShowWatch {
    bool on = false;
    FileWatch watch;
    std::string path;  // as the player can open it from the data directory
    std::string base;  // the file's name in its directory
    bool pending = false;
    double last_change = 0.0;
};

ShowWatch g_watch;

bool ends_with(const std::string& s, const char* end) {
    const size_t n = std::strlen(end);
    return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

// The show file or one of its tracks' files (BASE_NAME.keys, .track).
// While a sync editor is connected the tracks' files are its saves: the
// show holds those keys already.
bool of_the_show(const char* name) {
    const std::string n = name;
    if (n == g_watch.base) return true;
    if (sync_connected(g_show.tracks.session.connection)) return false;
    const std::string stem =
        (ends_with(g_watch.base, ".toml") ? g_watch.base.substr(0, g_watch.base.size() - 5) : g_watch.base) + "_";
    return n.compare(0, stem.size(), stem) == 0 && (ends_with(n, ".keys") || ends_with(n, ".track"));
}

void take_show_file() {
    std::string text;
    ReadResult r = read_show_bytes(g_watch.path.c_str(), &text);
    static std::unique_ptr<ShowTable> next = std::make_unique<ShowTable>();
    if (r.ok) {
        ShowFilePlaces places;
        ShowFileError error;
        r = read_show_text(text, g_watch.path.c_str(), engine_kinds(), next.get(), &places, &error);
    }
    if (r.ok) r = show_apply(&g_show, *next, &g_timeline);
    if (!r.ok) {
        player_set_message(kShowFileMessage, r.message);
        std::fprintf(stderr, "morrowglint: the show file is kept as it played: %s\n", r.message);
        return;
    }
    player_set_message(kShowFileMessage, "");
    // Later frames follow the new windows: the snapshots after the first go.
    snapshots_relayout(&g_snapshots, g_show);
    if (g_player.paused) draw_frame(timeline_position(g_player.shown_ms, g_show.table.seconds));
    std::fprintf(stderr, "morrowglint: %s read again\n", g_watch.path.c_str());
}

}  // namespace

void show_watch_begin(const std::string& show_path) {
    g_watch.path = show_path;
    const size_t slash = show_path.rfind('/');
    g_watch.base = slash == std::string::npos ? show_path : show_path.substr(slash + 1);
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : show_path.substr(0, slash);
    g_watch.on = file_watch_open(&g_watch.watch, dir.c_str());
}

void show_watch_step() {
    if (!g_watch.on) return;
    char name[kWatchNameCapacity];
    bool saved = false;
    while (file_watch_next(&g_watch.watch, name)) saved = saved || of_the_show(name);
    // The page names its files to one queue, which the data directory's
    // watch has just read.
    for (int i = 0; i < g_player.pending_count; ++i) saved = saved || of_the_show(g_player.pending[i]);
    if (saved) {
        g_watch.pending = true;
        g_watch.last_change = player_now_seconds();
    }
    if (!g_watch.pending || player_now_seconds() - g_watch.last_change < kQuietSeconds) return;
    g_watch.pending = false;
    take_show_file();
}
