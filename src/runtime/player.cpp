// The player's loop: set-up, the keys, one pass at a time.
#include "runtime/player.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/message.h"
#include "platform/music.h"
#include "runtime/demo_script.h"
#include "runtime/fixed_step.h"
#include "runtime/player_state.h"
#include "runtime/shell.h"
#include "runtime/show.h"
#include "runtime/show_files.h"
#include "runtime/show_snapshots.h"
#include "runtime/sync_log.h"
#include "timeline/settings.h"
#include "timeline/timeline.h"

// State shared by the keys, pausing and the loop. shown_ms is the time of the frame on screen,
// from which resuming, stepping and the seek keys count.
Player g_player;

// A steady clock does not jump when the system time is set. Its zero point is arbitrary, so only
// differences between two readings mean anything.
double player_now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double player_show_ms() { return g_show.table.seconds * 1000.0; }

// Starts the clock and, when its clock runs, the music from ms, and sets g_position to match.
// Returns what music_play_from reports, or 0 when the system clock is used.
double start_live(double ms) {
    g_live_from_ms = ms;
    sync_log_start_at(ms * 0.001);
    sync_log_start_at(ms * 0.001);
    g_timer.frames = 0;
    g_timer.elapsed_ms = ms;
    g_position = timeline_position(ms, g_timer.total_seconds);
    double reached = 0.0;
    if (music_clock_running(g_music)) {
        reached = music_play_from(g_music, ms * 0.001);
        set_tick_source(music_clock_ticks, nullptr);
        // The music's clock already counts from the start of the show, so nothing is subtracted
        // from it.
        g_timer.start_tick = 0.0;
        music_pause(false);
    } else {
        // Sets the start back by ms in 32-bit arithmetic that may wrap. At tick 5000 with ms 30000
        // it becomes 4294942296, and at tick 5016 the unsigned difference in player_step is 30016.
        g_timer.start_tick = static_cast<double>(static_cast<uint32_t>(tick_count() - static_cast<uint32_t>(ms)));
    }
    return reached;
}

// The timer is left alone: while paused is set, player_step returns before it reads the clock, and
// resuming restarts it from shown_ms.
void player_pause() {
    music_pause(true);
    g_player.paused = true;
}

void player_resume() {
    g_player.paused = false;
    // On from the frame shown: the next live frame comes after it.
    start_live(g_player.shown_ms + kPlayerFrameMs);
}

namespace {

void present_now() {
    // Set before every present, so a toggled overlay shows at once even while paused. A null
    // pointer means no overlay.
    present_set_overlay(&g_display.presentation,
                        g_player.options.dev && g_player.overlay_on ? g_player.overlay.pixels : nullptr);
    display_present(g_settings.screen_width, g_settings.screen_height);
}

// Paused: the next frame, 1/60 s after the one shown, drawn onto the state.
void step_on() {
    const double ms = g_player.shown_ms + kPlayerFrameMs;
    if (ms >= player_show_ms()) return;
    // Some effects build on the frames before them, so if the drawn state is not at the frame
    // shown, the earlier frames and that frame are drawn again first.
    if (g_player.state_ms != g_player.shown_ms) {
        reach_before(g_player.shown_ms);
        draw_offscreen_at(g_player.shown_ms);
    }
    draw_offscreen_at(ms);
    g_player.shown_ms = ms;
    // Moves the music along with the picture, so the two agree after a step.
    if (music_clock_running(g_music)) music_play_from(g_music, ms * 0.001);
}

void dev_key(int key) {
    const double shown = g_player.shown_ms;
    switch (key) {
    case VK_SPACE_KEY:
        if (g_player.paused)
            player_resume();
        else
            player_pause();
        return;
    case VK_LEFT_KEY: seek_to(shown - 1000.0); return;
    case VK_RIGHT_KEY: seek_to(shown + 1000.0); return;
    case VK_PRIOR_KEY: seek_to(shown - 10000.0); return;
    case VK_NEXT_KEY: seek_to(shown + 10000.0); return;
    case VK_HOME_KEY: seek_to(0.0); return;
    case VK_TAB_KEY: g_player.overlay_on = !g_player.overlay_on; return;
    case VK_PERIOD_KEY:
        if (g_player.paused) step_on();
        return;
    case VK_COMMA_KEY:
        // A drawn frame cannot be undone, so a step back goes through seek_to, while a step on
        // draws just one frame.
        if (g_player.paused && shown >= kPlayerFrameMs) seek_to(shown - kPlayerFrameMs);
        return;
    case 'R': player_sync_reconnect(); return;
    default: return;
    }
}

}  // namespace

// Applies the options, loads the show, opens window and music, then draws up to the start time if
// one is given. Settings must be final before the window and display are made, as setup_demo reads
// them.
void player_begin(const PlayerOptions& o) {
    g_player.options = o;
    if (o.window) g_settings.fullscreen = false;
    // Tested second, so full screen wins when both options are given.
    if (o.fullscreen) g_settings.fullscreen = true;
    if (o.scale > 0) {
        g_settings.screen_width = g_settings.buffer_width * o.scale;
        g_settings.screen_height = g_settings.buffer_height * o.scale;
    }
    // A show file is named from where the player started; its files are
    // those of the data directory.
    std::string show_text;
    std::string show_path = o.show_file;
    if (!o.show_file.empty()) {
        // Read before chdir, because a relative path would mean another file afterwards.
        exit_on_failure(read_show_bytes(o.show_file.c_str(), &show_text));
        // Watched from the data directory: named from where the player began.
        show_path = show_path_from_here(o.show_file);
    }
    if (!o.data_dir.empty() && chdir(o.data_dir.c_str()) != 0) {
        const std::string text = "cannot enter the data directory " + o.data_dir + " (" + std::strerror(errno) + ")";
        message_and_exit(text.c_str());
    }
    if (!o.show_file.empty()) exit_on_failure(play_show_text(show_text, o.show_file.c_str(), show_folder_of(show_path).c_str()));
    // Checked once the show file is in place, since that decides the length. A start exactly at
    // the end is accepted.
    if (o.start > show_to_play().seconds) {
        char text[120];
        std::snprintf(text, sizeof text, "morrowglint: --start %g lies past the end of the show (%g s)", o.start,
                      show_to_play().seconds);
        message_and_exit(text);
    }
    create_main_window();
    setup_demo();
    const bool catch_up = o.start > 0.0;
    // setup_demo has started the music. It is held here so that it does not run ahead during the
    // catch-up, and start_live lets it go again.
    if (catch_up || o.dev) music_pause(true);

    canvas_allocate(&g_player.overlay, g_settings.buffer_width, g_settings.buffer_height);
    std::fill(g_player.overlay.pixels, g_player.overlay.pixels + g_player.overlay.size, 0u);
    if (o.dev) {
        player_snapshots_begin();
        g_player.watching = file_watch_open(&g_player.watch, ".");
        if (!o.show_file.empty()) show_watch_begin(show_path);
        player_sync_begin();
    }

    double from_ms = 0.0;
    if (catch_up) {
        // The first live frame is the fixed-step frame that starts at or
        // after the start, as mg-capture draws it.
        const double t0 = player_now_seconds();
        // At 60 frames a second, a start of 30 s has 1800 frames before it and gives 30000 ms;
        // 0.01 s is 0.6 of a frame and rounds up to frame 1, about 16.667 ms.
        from_ms = fixed_step_elapsed_ms(fixed_step_frames_before(o.start, kPlayerFps), kPlayerFps);
        const int64_t frames = reach_before(from_ms);
        std::fprintf(stderr, "morrowglint: caught up to %.3f s (%lld frames) in %.2f s\n", o.start,
                     static_cast<long long>(frames), player_now_seconds() - t0);
    }
    g_player.shown_ms = from_ms;
    // Otherwise the clock and music that setup_demo started simply run on.
    if (catch_up || o.dev) g_player.first_module_seconds = start_live(from_ms);
    g_running = true;
}

// Runs one pass: events, pending changes, then one frame. Returns true if a live frame was drawn,
// false if the paused picture was only presented again.
bool player_step() {
    while (events_peek()) {
        const Message m = events_get();
        // Paints and size changes redraw without moving the show on.
        if (m.kind == MSG_KEYDOWN) dev_key(m.key);
        if (m.kind == MSG_SIZE && !g_settings.fullscreen) {
            g_settings.screen_width = m.width;
            g_settings.screen_height = m.height;
        }
        if (m.kind != MSG_PAINT && m.kind != MSG_SIZE) window_proc(m);
    }
    collect_changes();
    show_watch_step();
    process_changes();
    player_sync_step();
    if (g_player.paused) {
        compose_overlay(g_player.shown_ms);
        present_now();
        return false;
    }
    // The frame is drawn at the time the previous pass left in the timer. Both values are kept
    // because the timer moves on before they are last used.
    const double drawn = g_timer.elapsed_ms;
    const double drawn_p = g_position;
    compose_overlay(drawn);
    g_player.shown_ms = drawn;
    const double t0 = player_now_seconds();
    draw_frame(g_position);
    // Covers draw_frame alone, not the overlay or presenting.
    g_player.frame_ms = (player_now_seconds() - t0) * 1000.0;
    after_live_frame(drawn);
    const uint32_t now = tick_count();
    g_timer.frames += 1;
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps.
    g_timer.elapsed_ms = static_cast<double>(now - static_cast<uint32_t>(g_timer.start_tick));
    g_position = timeline_position(g_timer.elapsed_ms, g_timer.total_seconds);
    present_now();
    sync_log_frame(drawn_p);
    // At the end the show waits for a key instead of closing.
    if (g_position >= 1.0) {
        player_pause();
        // Puts the timer back to the frame on screen, so the paused show does not stand at a
        // position that was never drawn.
        g_timer.elapsed_ms = drawn;
        g_position = drawn_p;
    }
    return true;
}
