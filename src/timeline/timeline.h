// timeline.h - the clock, the timeline position p and render_frame.
//
// p runs from 0 to 1 over the show; render_frame() clears the frame buffer
// when the clear rule asks for it, calls every dispatch entry whose effect
// window holds p (in list order, which is also the layering order), updates
// the timer and p, then presents the frame buffer.
//
// The sections the show is cut into, and which of them clear the frame
// buffer, are the timeline's data: the show's set-up gives them. A
// position is cleared before its effects when it lies in a section marked
// CLEAR_SECTION (bounds included), or at or after the start of a section
// marked CLEAR_TO_NEXT and before the next section's start (the last one:
// from its start on).
//
//   timeline_add(&g_timeline, &fade);                 // do_frame(p)
//   timeline_add(&g_timeline, &blend, my_operation);  // a special call
//   g_timer.set_length(243.0); g_timer.start();
//   for (;;) render_frame();
#pragma once

#include <cstdint>

#include "timeline/demo_effect.h"

struct DemoTimer {
    double total_seconds = 0.0;
    double start_tick = 0.0;
    double elapsed_ms = 0.0;
    int frames = 0;

    void set_length(double seconds);
    void start();
    void stop() {}
    double seconds() const { return elapsed_ms * 0.001; }
    double frame_rate() const { return frames / seconds(); }
};

// What a dispatch entry does with its effect when p lies in its window.
using DispatchOperation = void (*)(DemoEffect* effect, double p);
void dispatch_do_frame(DemoEffect* effect, double p);

struct DispatchEntry {
    DemoEffect* effect;
    DispatchOperation operation;
};

constexpr int kMaxDispatchEntries = 64;
constexpr int kMaxShowSections = 16;

enum ClearRule : uint8_t {
    CLEAR_NONE,     // the frame buffer keeps the previous frame
    CLEAR_SECTION,  // cleared from start to end
    CLEAR_TO_NEXT,  // cleared from start to the next section's start
};

struct ShowSection {
    double start = 0.0;
    double end = 0.0;
    ClearRule clear = CLEAR_NONE;
};

struct Timeline {
    DispatchEntry entries[kMaxDispatchEntries];
    int count = 0;
    ShowSection sections[kMaxShowSections];  // in order of their starts
    int section_count = 0;
    // Called by draw_frame before the clear and the effects, with the
    // frame's position: the show sets its tracks' values there.
    void (*prepare)(double p) = nullptr;
};

extern DemoTimer g_timer;
extern double g_position;  // the timeline position p
extern Timeline g_timeline;

void timeline_add(Timeline* timeline, DemoEffect* effect,
                  DispatchOperation operation = dispatch_do_frame);

// True when the frame buffer is cleared before the effects of position p.
bool timeline_needs_clear(const Timeline* timeline, double p);
bool frame_needs_clear(double p);  // of g_timeline
// The section a position belongs to: the last one that starts at or
// before it, so the gap after a section counts as part of it (0 before
// the first, and without sections).
int timeline_section_of(const Timeline* timeline, double p);
int section_of(double p);  // of g_timeline

// Calls every entry of the timeline whose window holds p, in order.
void timeline_dispatch(const Timeline* timeline, double p);

// The position of a time of the show (the timer's own formula).
double timeline_position(double elapsed_ms, double total_seconds);

// The drawing part of a frame at position p: prepare, clear rule, then dispatch.
void draw_frame(double p);

// One frame: draw_frame, timer update, presentation.
void render_frame();
