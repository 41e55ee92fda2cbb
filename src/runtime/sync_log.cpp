/*
 * Compares the timeline's clock, the frame's time and the system clock with the music as it is
 * heard, and logs the differences. sync_log_begin opens the file and sets the reference time,
 * sync_log_start_at moves that reference after a jump, sync_log_frame samples, and sync_log_end
 * writes the totals. They share one log, and while its file is null the calls after sync_log_begin
 * do nothing.
 */
#include "runtime/sync_log.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/music.h"
#include "timeline/timeline.h"

namespace {

double steady_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Spread {
    // The starting limits lie beyond real samples, so the first one sets both low and high.
    double low = 1e300, high = -1e300, sum = 0.0;
    long count = 0;
    void add(double v) {
        low = std::min(low, v);
        high = std::max(high, v);
        sum += v;
        ++count;
    }
};

struct SyncLog {
    FILE* file = nullptr;
    double started = 0.0;  // steady time when the music last started
    double from = 0.0;     // the show's seconds it started from
    double last = -1.0;
    Spread clock, frame, wall;
};

SyncLog g_log;

}  // namespace

void sync_log_begin() {
    const char* path = std::getenv("MG_SYNC_LOG");
    if (!path || !*path) return;
    g_log.file = std::fopen(path, "w");
    if (!g_log.file) {
        std::fprintf(stderr, "sync log: cannot write %s\n", path);
        return;
    }
    g_log.started = steady_seconds();
    g_log.from = 0.0;
    std::fprintf(g_log.file, "# wall_s clock_s frame_s module_s\n");
}

void sync_log_start_at(double seconds) {
    if (!g_log.file) return;
    g_log.started = steady_seconds();
    g_log.from = seconds;
}

void sync_log_frame(double frame_p) {
    if (!g_log.file) return;
    const double now = steady_seconds();
    // At 144 frames a second, 6.9 ms apart, every second frame is logged.
    if (now - g_log.last < 0.01) return;
    g_log.last = now;
    const MusicTiming t = music_timing();
    // Without a sample rate the buffer's length cannot be worked out, and the division below would
    // be by zero.
    if (t.frequency == 0) return;
    const double buffer = double(t.buffer_frames) / t.frequency;
    const double since = std::min(std::max(now - t.callback_seconds, 0.0), buffer);
    // With buffers of 0.02 s, a module position of 5 s and 0.005 s since the callback, the
    // listener hears 5 - 0.04 + 0.005 = 4.965 s.
    const double module = std::max(0.0, t.module_seconds - 2 * buffer + since);
    const double wall = g_log.from + (now - g_log.started);
    // Unsigned subtraction gives the right distance even when the tick counter has wrapped past 32
    // bits.
    const double clock = double(uint32_t(tick_count() - uint32_t(g_timer.start_tick))) * 0.001;
    const double frame = frame_p * g_timer.total_seconds;
    std::fprintf(g_log.file, "%.4f %.4f %.4f %.4f\n", wall, clock, frame, module);
    if (module > g_log.from + 0.5) {  // once the module is under way
        g_log.clock.add(clock - module);
        g_log.frame.add(frame - module);
        g_log.wall.add(wall - module);
    }
}

void sync_log_end() {
    if (!g_log.file) return;
    const struct {
        const char* name;
        const Spread& s;
    } spreads[] = {{"clock", g_log.clock}, {"frame", g_log.frame}, {"system clock", g_log.wall}};
    // A spread without samples is left out, since its mean would divide by zero.
    for (const auto& e : spreads)
        if (e.s.count > 0)
            std::fprintf(g_log.file, "# %s - module: min %.1f ms, max %.1f ms, mean %.1f ms over %ld samples\n",
                         e.name, e.s.low * 1e3, e.s.high * 1e3, e.s.sum / e.s.count * 1e3, e.s.count);
    std::fclose(g_log.file);
    g_log.file = nullptr;
}
