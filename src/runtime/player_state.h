// player_state.h - what the player holds between its passes, and the
// functions its pieces share: options (player_options.cpp), the loop and
// keys (player.cpp), seeking and snapshots (player_seek.cpp), reload
// (player_reload.cpp), the overlay (player_overlay.cpp), the sync editor
// connection (player_sync.cpp) and the native program's loop with its test
// tap (player_main.cpp).
#pragma once

#include <string>

#include "display/canvas.h"
#include "platform/file_watch.h"
#include "runtime/player.h"

constexpr int kPlayerFps = 60;
constexpr double kPlayerFrameMs = 1000.0 / kPlayerFps;
constexpr int kPlayerMaxMessages = 8;
constexpr int kPlayerMessageChars = 200;

struct ReloadMessage {
    int instance = -1;
    char text[kPlayerMessageChars];
};

struct Player {
    PlayerOptions options;
    bool paused = false;
    bool overlay_on = true;
    double shown_ms = 0.0;    // the time of the frame in the buffer
    double state_ms = -1.0;   // the time of the last frame drawn into the show's state; -1: none yet;
                              // infinite: drawn with keys edited since (reached again from a snapshot)
    double frame_ms = 0.0;    // drawing time of the last frame
    Canvas overlay{};
    ReloadMessage messages[kPlayerMaxMessages];
    int message_count = 0;
    FileWatch watch;
    bool watching = false;
    char pending[kMaxReloadFiles][kWatchNameCapacity];
    int pending_count = 0;
    double last_change = 0.0;
    double first_module_seconds = 0.0;  // where the music began
};

extern Player g_player;

double player_now_seconds();
// The show's length in milliseconds.
double player_show_ms();

// Seeking (player_seek.cpp). The state as after every frame before ms:
// from the nearest earlier snapshot (or on from where the show is, when
// that is nearer), by the fixed-step clock; the timer is left at ms.
int64_t reach_before(double ms);
// Draws the frame at ms onto the state (offscreen, nothing presented).
void draw_offscreen_at(double ms);
// After a live frame drawn at ms: a snapshot when one is due.
void after_live_frame(double ms);
// Going to a time with Left/Right and the like: paused, the frame there is
// shown; playing, the show plays on from there.
void seek_to(double ms);

// Paused: picture and music held. Resumed: on from the frame shown.
void player_pause();
void player_resume();
// The frame shown drawn again, from the state before it (after a change
// to what the frames before it were drawn with).
void redraw_shown();

// The live clock reads `ms` now; the music plays from the same time.
// Returns the module's position reached (0 without music).
double start_live(double ms);

// Reload (player_reload.cpp): the changed files of the data directory.
void collect_changes();
void process_changes();
// The overlay's message for an instance (kShowFileMessage: the show file);
// an empty text takes it away.
constexpr int kShowFileMessage = -2;
constexpr int kSyncMessage = -3;  // a save of the sync editor's that failed
void player_set_message(int instance, const std::string& text);
// --dev with --show: the show file is watched, read again when saved and
// taken by the playing show (show_apply), or its fault shown.
void show_watch_begin(const std::string& show_path);
void show_watch_step();

// The sync editor connection under --sync (player_sync.cpp): dialled in
// player_begin, carried on every pass (never waiting), R dials again.
void player_sync_begin();
void player_sync_step();
void player_sync_reconnect();
// The connection's line for the overlay; empty without --sync.
const char* player_sync_status();
// Lines for the test tap: the row shown, the link, the edits taken, the status.
std::string player_sync_tap_text();

// The overlay (player_overlay.cpp) for the frame at ms.
void compose_overlay(double ms);
