// clock.h - the millisecond tick counter (unsigned 32-bit, wraps).
//
// tick_count() reads the system clock unless another source is installed:
// an offline renderer installs a fixed-step source so every frame lands on
// a chosen time.
//
//   set_tick_source(&my_ticks, &state);   // my_ticks(state) -> uint32_t
//   set_tick_source(nullptr, nullptr);    // back to the system clock
#pragma once

#include <cstdint>

using TickSource = uint32_t (*)(void* context);

uint32_t tick_count();
void set_tick_source(TickSource source, void* context);

// A source whose every read returns the current value, then adds step.
struct FixedStepClock {
    uint32_t now_ms = 0;
    uint32_t step_ms = 0;
};
uint32_t fixed_step_ticks(void* fixed_step_clock);

// Leaves the process priority as it is (normal); other classes are ignored.
void set_process_priority(int priority_class);
