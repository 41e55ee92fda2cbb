// The player's moves through the show's time: by the fixed-step clock,
// from snapshots of the show's state (runtime/show_snapshots.h).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/display.h"
#include "platform/music.h"
#include "runtime/demo_script.h"
#include "runtime/fixed_step.h"
#include "runtime/player_state.h"
#include "runtime/show.h"
#include "runtime/show_snapshots.h"
#include "timeline/timeline.h"

namespace {

double grid_ms(int64_t frame) { return fixed_step_elapsed_ms(frame, kPlayerFps); }

// A time within a millionth of a millisecond of a frame of the grid is
// that frame's time, as the grid computes it.
double on_grid(double ms) {
    const double frame = std::round(ms * kPlayerFps / 1000.0);
    const double at = grid_ms(static_cast<int64_t>(frame));
    return std::fabs(at - ms) < 1e-6 ? at : ms;
}

void set_clock(double ms) {
    g_timer.total_seconds = g_show.table.seconds;
    g_timer.elapsed_ms = ms;
    g_position = timeline_position(ms, g_timer.total_seconds);
}

}  // namespace

void player_snapshots_begin() {
    // The state before the first frame: the start frame in the buffer.
    if (g_display.frame_buffer) show_start_frame(g_display.frame_buffer);
    snapshots_begin(&g_snapshots, g_show, &g_timeline);
    g_player.state_ms = -1.0;
}

void draw_offscreen_at(double ms) {
    set_clock(ms);
    draw_frame(g_position);
    g_timer.frames += 1;
    g_player.state_ms = ms;
    if (snapshot_due(g_snapshots, ms)) snapshot_take(&g_snapshots, ms);
}

void after_live_frame(double ms) {
    g_player.state_ms = ms;
    if (snapshot_due(g_snapshots, ms)) snapshot_take(&g_snapshots, ms);
}

int64_t reach_before(double ms) {
    ms = on_grid(ms);
    double from = g_player.state_ms;
    // Back, or a snapshot nearer than where the show is.
    if (from >= ms || snapshot_time_before(g_snapshots, ms) > from) {
        from = snapshot_restore_before(&g_snapshots, ms);
        g_player.state_ms = from;
    }
    int64_t frame = from < 0.0 ? 0 : fixed_step_frames_before(from * 0.001, kPlayerFps);
    if (from >= 0.0 && grid_ms(frame) <= from) ++frame;  // drawn already
    int64_t drawn = 0;
    for (; grid_ms(frame) < ms; ++frame, ++drawn) draw_offscreen_at(grid_ms(frame));
    set_clock(ms);
    return drawn;
}

int64_t player_seek(double seconds) {
    const double ms = on_grid(seconds * 1000.0);
    const int64_t drawn = reach_before(ms);
    draw_offscreen_at(ms);
    return drawn + 1;
}

void seek_to(double ms) {
    ms = on_grid(std::clamp(ms, 0.0, player_show_ms() - 0.5 * kPlayerFrameMs));
    const bool was_paused = g_player.paused;
    if (!was_paused) music_pause(true);
    const double t0 = player_now_seconds();
    const int64_t frames = reach_before(ms);
    if (frames > 0)
        std::fprintf(stderr, "morrowglint: %.2f s reached (%lld frames drawn in %.2f s; %d snapshots, %.1f MB)\n",
                     ms * 0.001, static_cast<long long>(frames), player_now_seconds() - t0, g_snapshots.count,
                     double(snapshots_bytes(g_snapshots)) / (1 << 20));
    g_player.shown_ms = ms;
    if (was_paused) {
        // The frame there, shown paused; the module (held) moves there too,
        // so the overlay names its bar and beat.
        draw_offscreen_at(ms);
        if (music_clock_running(g_music)) music_play_from(g_music, ms * 0.001);
    } else {
        start_live(ms);
    }
}

void redraw_shown() {
    reach_before(g_player.shown_ms);
    draw_offscreen_at(g_player.shown_ms);
}
