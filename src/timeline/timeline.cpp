/*
 * Runs a show as a loop of render_frame calls that share three globals: the timer, the position
 * and the timeline. Each call draws at the position left by the call before, then reads the clock
 * to work out the next one, so a frame shows the time at which the previous one finished drawing.
 * The timer needs a non-zero length and a start before the first call, because the position is
 * elapsed time divided by that length.
 */
#include "timeline/timeline.h"

#include "display/display.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "timeline/settings.h"

DemoTimer g_timer;
double g_position = 0.0;
Timeline g_timeline;

// Zeroes the frame count, which start() leaves alone; a restart through start() by itself keeps
// counting from the old frames.
void DemoTimer::set_length(double s) {
    total_seconds = s;
    frames = 0;
}

void DemoTimer::start() {
    elapsed_ms = 0.0;
    start_tick = static_cast<double>(tick_count());
}

void dispatch_do_frame(DemoEffect* effect, double p) { effect->do_frame(p); }

void timeline_add(Timeline* timeline, DemoEffect* effect, DispatchOperation operation) {
    if (timeline->count >= kMaxDispatchEntries)
        message_and_exit("timeline: too many dispatch entries");
    timeline->entries[timeline->count++] = DispatchEntry{effect, operation};
}

bool timeline_needs_clear(const Timeline* timeline, double p) {
    const int n = timeline->section_count;
    for (int s = 0; s < n; ++s) {
        const ShowSection& section = timeline->sections[s];
        if (section.clear == CLEAR_SECTION && section.start <= p && p <= section.end) return true;
        if (section.clear == CLEAR_TO_NEXT && section.start <= p &&
            (s + 1 == n || p < timeline->sections[s + 1].start))
            return true;
    }
    return false;
}

bool frame_needs_clear(double p) { return timeline_needs_clear(&g_timeline, p); }

int timeline_section_of(const Timeline* timeline, double p) {
    int section = 0;
    for (int s = 1; s < timeline->section_count; ++s)
        if (p >= timeline->sections[s].start) section = s;
    return section;
}

int section_of(double p) { return timeline_section_of(&g_timeline, p); }

void timeline_dispatch(const Timeline* timeline, double p) {
    for (int i = 0; i < timeline->count; ++i) {
        const DispatchEntry& entry = timeline->entries[i];
        // Both bounds count, so two effects that meet at 0.5 both run at exactly 0.5.
        if (entry.effect->start <= p && p <= entry.effect->end) entry.operation(entry.effect, p);
    }
}

// 121500 ms of 243 s give 0.5; past the end the result goes above 1, as nothing clamps it.
double timeline_position(double elapsed_ms, double total_seconds) {
    return elapsed_ms * 0.001 / total_seconds;
}

void draw_frame(double p) {
    if (g_timeline.prepare) g_timeline.prepare(p);
    Canvas* frame = g_display.frame_buffer;
    if (frame && frame_needs_clear(p)) canvas_clear(frame, 0);
    timeline_dispatch(&g_timeline, p);
}

void render_frame() {
    draw_frame(g_position);

    // The difference is taken in 32 bits so a wrap of the counter during the
    // show still gives the time elapsed.
    const uint32_t now = tick_count();
    g_timer.frames += 1;
    g_timer.elapsed_ms = static_cast<double>(now - static_cast<uint32_t>(g_timer.start_tick));
    g_position = timeline_position(g_timer.elapsed_ms, g_timer.total_seconds);

    display_present(g_settings.screen_width, g_settings.screen_height);
}
