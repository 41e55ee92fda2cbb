// player.h - the show for people who make it: start anywhere, pause, step,
// see where the show is, load again what changed on disk.
//
//   PlayerOptions o;
//   if (!player_parse(argc, argv, &o, &error)) ...;   // bad command line
//   if (player_is_plain(o)) shell_main();            // the show as it is
//   player_main(o);                                  // never returns
//
// Where the loop belongs to someone else (a browser's display frames),
// the same player runs a pass at a time:
//
//   player_begin(o);          // window, set-up, catch-up, music
//   each display frame: player_step();
//
// A start past 0 draws every frame before it offscreen by the fixed-step
// clock (runtime/fixed_step.h, as mg-capture does), so the first frame
// shown is the one mg-capture gives for that time; the module is set to
// the same time and the clock runs on from there. The catch-up time goes
// to standard error.
//
// --dev adds the keys (Space pause, Left/Right one second, Page Up/Down
// ten, comma and full stop 1/60 s back and on while paused, Home the
// start, Tab the overlay), an overlay laid over the presented picture
// (never into the frame buffer), and live reload: every instance of the
// show that reads a file written in the data directory loads it again
// through its kind, first in a child process, so a file that cannot be
// read or that crashes its reader leaves the old one playing and its
// message in the overlay. In the browser there is no child process: the
// file is loaded in place only.
//
// The effects carry state from frame to frame, so a time is reached by
// drawing the frames before it by the fixed-step clock. As the show plays
// or catches up, the player keeps snapshots of every instance's state
// (runtime/show_snapshots.h: one per 4 s of show time, 48 MB at most);
// going back restores the nearest earlier one and draws on from there.
//
// --sync connects to a sync editor (runtime/player_sync.cpp): it edits
// the show's tracks live, moves the paused player to its row and pauses
// and plays it; the player tells it the row. Without an editor, or once it
// has gone, the show plays on and the player tries again every few
// seconds (R at once), never holding a frame up.
//
// MG_PLAYER_TAP=DIR (tests): the presented output is read back from the
// renderer and written as DIR/first.png (the first frame), DIR/picture.png
// (without the overlay) and DIR/screen.png (with it) twenty times a second,
// with DIR/first.txt and DIR/state.txt describing them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sync_wire.h"

struct PlayerOptions {
    bool window = false;      // --window
    bool fullscreen = false;  // --fullscreen
    int scale = 0;            // --scale K; 0 when not given
    std::string data_dir;     // --data DIR; empty: the working directory
    double start = 0.0;       // --start S
    bool start_given = false;
    bool dev = false;         // --dev
    bool help = false;        // --help
    std::string show_file;    // --show FILE; empty: the default show
    bool sync = false;        // --sync [HOST:]PORT (implies --dev)
    std::string sync_host = "127.0.0.1";
    int sync_port = kSyncDefaultPort;
};

extern const char kPlayerUsage[];

// False with the reason in *error for a bad command line.
bool player_parse(int argc, char** argv, PlayerOptions* options, std::string* error);
// True when the options leave the show exactly as a start without them.
bool player_is_plain(const PlayerOptions& options);
[[noreturn]] void player_main(const PlayerOptions& options);
// Everything player_main does before its loop.
void player_begin(const PlayerOptions& options);
// One pass of --dev's loop: the waiting messages (keys), the reload of
// changed files, then the next frame drawn and presented with the
// overlay. Paused, the frame in the buffer is presented again and the
// answer is false (the native loop then rests a little).
bool player_step();

// The show's state right after build_show, from which snapshots are
// taken and the show goes back: once, before the first frame.
void player_snapshots_begin();

// Draws offscreen, without presenting, the frame at `seconds` with every
// frame before it that the show's state lacks (by the fixed-step clock at
// 60 fps, from the nearest earlier snapshot or on from where the show
// is). Returns the frames drawn.
int64_t player_seek(double seconds);

// The overlay's lines for a frame at show time ms (p = ms / 243000).
// music_order < 0: no music. Returns the number of lines written.
struct OverlayFacts {
    double ms = 0.0;
    double frame_ms = 0.0;  // drawing time of the last frame
    int music_order = -1;
    int music_row = 0;
    bool paused = false;
};
constexpr int kOverlayLineChars = 53;  // 320 pixels of 6-pixel cells
int overlay_text(const OverlayFacts& facts, char (*lines)[kOverlayLineChars + 1], int capacity);

// The beat (1 to 4) of a row of the module's bars: rows 0, 6, 12, 18.
int beat_of_row(int row);

// Live reload. The instances of the show (runtime/show.h) that read the
// file (names ignore case).
constexpr int kMaxReloadFiles = 24;
int reload_targets_of(const char* file_name, int* instances, int capacity);
// Loads the instance's files again, first in a child process; on success
// in this one too. False with the reader's message in *message; the old
// version then stays.
bool reload_target(int instance, std::string* message);
