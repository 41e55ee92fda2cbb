#include "runtime/fixed_step.h"

#include "runtime/show.h"

#include <cmath>

#include "display/display.h"
#include "runtime/demo_script.h"
#include "timeline/timeline.h"

double fixed_step_elapsed_ms(int64_t frame, FrameRate rate) {
    // frame x den x 1000 is a whole number below 2^53 for every frame of
    // the show at up to 1000 frames a second with den up to 1000000: it
    // is exact as a double, and the division rounds once.
    return static_cast<double>(frame * rate.den * 1000) / static_cast<double>(rate.num);
}

int64_t fixed_step_frames_before(double seconds, FrameRate rate) {
    if (!(seconds > 0.0)) return 0;
    // A time that is a whole number of frames must not gain one by rounding.
    const double frames = seconds * static_cast<double>(rate.num) / static_cast<double>(rate.den);
    const double nearest = std::round(frames);
    if (std::fabs(frames - nearest) < 1e-6) return static_cast<int64_t>(nearest);
    return static_cast<int64_t>(std::ceil(frames));
}

void fixed_step_begin(FixedStepShow* show) {
    if (g_display.frame_buffer) show_start_frame(g_display.frame_buffer);
    g_timer.set_length(show_to_play().seconds);
    g_timer.elapsed_ms = 0.0;
    g_timer.start_tick = 0.0;
    g_position = 0.0;
    show->next_frame = 0;
}

void fixed_step_render(FixedStepShow* show) {
    draw_frame(g_position);
    show->next_frame += 1;
    g_timer.frames += 1;
    g_timer.elapsed_ms = fixed_step_elapsed_ms(show->next_frame, show->rate);
    g_position = timeline_position(g_timer.elapsed_ms, g_timer.total_seconds);
}

int64_t fixed_step_catch_up(FixedStepShow* show, double seconds, CatchUpProgress progress,
                            void* context) {
    const int64_t last = fixed_step_frames_before(seconds, show->rate);
    const int64_t first = show->next_frame;
    while (show->next_frame < last) {
        fixed_step_render(show);
        if (progress) progress(show->next_frame - first, last - first, context);
    }
    return show->next_frame > first ? show->next_frame - first : 0;
}
