// The player's sync editor connection under --sync: dialled at the start
// and again every few seconds (R at once) without holding a frame up;
// while it is open the editor's key edits show on the next frame, its row
// moves the show (by the seek path, to the first frame of the row), its
// pause pauses and plays the player, its save writes the tracks, and the
// player tells it the row the show is at.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "runtime/fixed_step.h"
#include "runtime/player_state.h"
#include "runtime/show.h"
#include "runtime/show_snapshots.h"
#include "timeline/show_tracks.h"
#include "timeline/sync_session.h"

namespace {

constexpr double kRetrySeconds = 3.0;
constexpr int kStartWaitMs = 1000;      // for the first answer, before the show starts
constexpr double kGreetingSeconds = 5.0;  // a dial not answered by then is tried again
// An edit redraws the paused frame from the state before the first row it
// changed when that takes at most this many frames (20 s of show).
constexpr double kExactRedrawFrames = 1200;

enum SyncLink { LINK_WAITING, LINK_DIALLING, LINK_OPEN };

struct PlayerSync {
    bool on = false;
    SyncLink link = LINK_WAITING;
    double next_try = 0.0;
    double dialled_at = 0.0;
    bool was_open = false;  // an editor was connected before
    int64_t edits = 0;      // editor's messages that changed keys, for the test tap
    char peer[80] = {};
    char status[kPlayerMessageChars] = {};
};

PlayerSync g_sync;

SyncSession* session() { return &g_show.tracks.session; }

void set_status(const char* text) { std::snprintf(g_sync.status, sizeof g_sync.status, "%s", text); }

// The connection ended or could not be made: the show plays on with the
// values it has, and the next try is a few seconds away.
void lost(const char* why) {
    g_sync.link = LINK_WAITING;
    g_sync.next_try = player_now_seconds() + kRetrySeconds;
    char text[kPlayerMessageChars];
    if (g_sync.was_open) {
        // The reason without its "sync: ".
        const char* reason = std::strncmp(why, "sync: ", 6) == 0 ? why + 6 : why;
        std::snprintf(text, sizeof text, "sync: %s; last values kept, again in %.0f s (R)", reason, kRetrySeconds);
    } else {
        std::snprintf(text, sizeof text, "sync: no editor at %s, tracks from files; again in %.0f s (R)", g_sync.peer,
                      kRetrySeconds);
    }
    // Standard error hears of each change once, not of every try.
    if (std::strcmp(text, g_sync.status) != 0) {
        if (g_sync.was_open)
            std::fprintf(stderr, "morrowglint: %s\n", text);
        else
            std::fprintf(stderr, "morrowglint: %s (%s)\n", text, why);
    }
    set_status(text);
}

void opened() {
    SyncSession* s = session();
    g_sync.link = LINK_OPEN;
    g_sync.was_open = true;
    char text[kPlayerMessageChars];
    std::snprintf(text, sizeof text, "sync: editor at %s, %d tracks", g_sync.peer, s->track_count);
    set_status(text);
    std::fprintf(stderr, "morrowglint: %s asked for\n", text);
}

void dial() {
    const PlayerOptions& o = g_player.options;
    const ReadResult r = sync_session_dial(session(), o.sync_host.c_str(), o.sync_port);
    if (!r.ok) return lost(r.message);
    g_sync.link = LINK_DIALLING;
    g_sync.dialled_at = player_now_seconds();
    if (!g_sync.status[0]) {
        char text[kPlayerMessageChars];
        std::snprintf(text, sizeof text, "sync: connecting to %s", g_sync.peer);
        set_status(text);
    }
}

void dial_step(int wait_ms) {
    ReadResult why;
    switch (sync_session_dial_step(session(), wait_ms, &why)) {
    case SYNC_DIAL_READY: opened(); return;
    case SYNC_DIAL_FAILED: lost(why.message); return;
    case SYNC_DIAL_PENDING:
        if (player_now_seconds() - g_sync.dialled_at > kGreetingSeconds) {
            sync_close(&session()->connection);
            lost("no answer");
        }
        return;
    }
}

// The first frame of a row, on the player's 60 fps grid.
double row_frame_ms(uint32_t row) {
    const double seconds = show_tracks_row_seconds(g_show.tracks, row);
    return fixed_step_elapsed_ms(fixed_step_frames_before(seconds, kPlayerFps), kPlayerFps);
}

uint32_t row_at(double ms) {
    const double row = std::floor(show_tracks_row(g_show.tracks, ms * 0.001));
    return row < 0.0 ? 0u : row > double(INT32_MAX) ? uint32_t(INT32_MAX) : uint32_t(row);
}

void take(const SyncUpdate& u) {
    const bool rows = g_show.tracks.rows.count > 0;
    double from_ms = 0.0;
    bool near = true;
    if (u.edited) {
        ++g_sync.edits;
        // What was drawn from the first row changed on no longer holds:
        // the snapshots from there go, and so does the state when it is
        // past it (the next seek or redraw starts from a snapshot).
        from_ms = show_tracks_row_seconds(g_show.tracks, u.edited_from) * 1000.0;
        const double valid_ms = std::max(snapshot_time_before(g_snapshots, from_ms), 0.0);
        near = (g_player.shown_ms - valid_ms) * kPlayerFps / 1000.0 <= kExactRedrawFrames;
        // Paused far past that, the frame shown is drawn again from the
        // snapshot just before it, the frames before it as they were.
        if (!near && g_player.paused && g_player.shown_ms >= from_ms && !(u.row_from_editor && rows)) redraw_shown();
        snapshots_drop_from(&g_snapshots, from_ms);
        if (near && g_player.state_ms >= from_ms) g_player.state_ms = std::numeric_limits<double>::infinity();
    }
    if (u.pause_from_editor && u.paused && !g_player.paused) player_pause();
    if (u.row_from_editor && rows) {
        seek_to(row_frame_ms(u.row));
    } else if (u.edited && near && g_player.paused && g_player.shown_ms >= from_ms) {
        // Paused, the frame shown drawn again as the show would have played it.
        redraw_shown();
    }
    if (u.pause_from_editor && !u.paused && g_player.paused) player_resume();
    if (u.saved) {
        if (u.saving.ok) {
            player_set_message(kSyncMessage, "");
            std::fprintf(stderr, "morrowglint: sync: %d tracks saved as %s_*.track and .keys\n",
                         session()->track_count, session()->save_base);
        } else {
            player_set_message(kSyncMessage, std::string("sync: not saved: ") + u.saving.message);
            std::fprintf(stderr, "morrowglint: sync: not saved: %s\n", u.saving.message);
        }
    }
    if (u.closed) lost(u.why.message);
}

}  // namespace

void player_sync_begin() {
    const PlayerOptions& o = g_player.options;
    if (!o.sync) return;
    g_sync.on = true;
    std::snprintf(g_sync.peer, sizeof g_sync.peer, "%s:%d", o.sync_host.c_str(), o.sync_port);
    set_status("");
    dial();
    // Before the show starts an editor at hand answers at once; a slow
    // one is waited for a frame at a time.
    if (g_sync.link == LINK_DIALLING) dial_step(kStartWaitMs);
}

void player_sync_step() {
    if (!g_sync.on) return;
    switch (g_sync.link) {
    case LINK_WAITING:
        if (player_now_seconds() >= g_sync.next_try) dial();
        if (g_sync.link == LINK_DIALLING) dial_step(0);
        return;
    case LINK_DIALLING: dial_step(0); return;
    case LINK_OPEN: take(sync_session_update(session(), row_at(g_player.shown_ms))); return;
    }
}

void player_sync_reconnect() {
    if (!g_sync.on) return;
    sync_close(&session()->connection);
    dial();
    if (g_sync.link == LINK_DIALLING) dial_step(0);
}

const char* player_sync_status() { return g_sync.on ? g_sync.status : ""; }

std::string player_sync_tap_text() {
    if (!g_sync.on) return "";
    static const char* const kLinks[] = {"waiting", "dialling", "open"};
    char text[kPlayerMessageChars + 120];
    std::snprintf(text, sizeof text, "row %u\nsync_link %s\nsync_edits %lld\nsync_status %s\n", row_at(g_player.shown_ms),
                  kLinks[g_sync.link], static_cast<long long>(g_sync.edits), g_sync.status);
    return text;
}
