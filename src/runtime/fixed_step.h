// fixed_step.h - playing the show by a fixed-step clock instead of the
// system's: at num / den frames a second, frame n is drawn at the time
// n x den / num s, however long it takes, so a run gives the same frames
// on every machine (offline rendering, golden frames, a player that
// starts in the middle of the show).
//
//   FixedStepShow show{60};
//   fixed_step_begin(&show);                   // timer and p at 0
//   fixed_step_catch_up(&show, 30.0);          // draws frames 0 .. 1799
//   while (show.next_frame < end) {
//       fixed_step_render(&show);              // one frame into the buffer
//       ... use g_display.frame_buffer ...
//   }
//
// Each frame is drawn as the live loop draws it (clear rule, dispatch at
// the position the previous frame's timer update left) and then the timer
// advances as if the tick counter read the next frame's time, so frame n
// equals the live frame whose clock read that time. A frame's time comes
// from whole numbers in one division, never from a sum of steps: frame
// 7282 at 30000/1001 shows 7282 x 1001 / 30000 s to the nearest double.
// The effects that move by a fixed step per drawn frame (tunnel, wave,
// water) depend on every earlier frame: a run that starts later catches
// up from the start.
// Nothing is presented.
#pragma once

#include <cstdint>

// num frames every den seconds: 60 is 60/1, NTSC video 30000/1001.
struct FrameRate {
    int64_t num = 60;
    int64_t den = 1;
    constexpr FrameRate(int64_t frames = 60, int64_t seconds = 1) : num(frames), den(seconds) {}
};

struct FixedStepShow {
    FrameRate rate;
    int64_t next_frame = 0;  // the frame fixed_step_render draws next
};

// Milliseconds of the show at the start of frame n: n x den x 1000 / num.
double fixed_step_elapsed_ms(int64_t frame, FrameRate rate);
// The number of frames that start before `seconds` (n x den / num < seconds).
int64_t fixed_step_frames_before(double seconds, FrameRate rate);

// Timer length 243 s, no frames, p = 0, next_frame 0, and the frame
// buffer (when there is one) as the live show starts it: show_start_frame.
void fixed_step_begin(FixedStepShow* show);
// Draws frame next_frame and advances the timer, p and next_frame.
void fixed_step_render(FixedStepShow* show);

using CatchUpProgress = void (*)(int64_t frames_done, int64_t frames_total, void* context);
// Draws every frame not drawn yet that starts before `seconds`; progress,
// when given, is told after each frame. Returns the frames drawn.
int64_t fixed_step_catch_up(FixedStepShow* show, double seconds,
                            CatchUpProgress progress = nullptr, void* context = nullptr);
