/*
 * Serves tick reads through one replaceable function pointer and its context, which start out as
 * the steady system clock.
 */
#include "platform/clock.h"

#include <chrono>

namespace {

uint32_t system_ticks(void*) {
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps about every 49.7 days.
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TickSource g_source = system_ticks;
void* g_context = nullptr;

}  // namespace

uint32_t tick_count() { return g_source(g_context); }

void set_tick_source(TickSource source, void* context) {
    g_source = source ? source : system_ticks;
    // The system clock takes no context, so a stale one is dropped.
    g_context = source ? context : nullptr;
}

uint32_t fixed_step_ticks(void* context) {
    auto* clock = static_cast<FixedStepClock*>(context);
    const uint32_t now = clock->now_ms;
    clock->now_ms += clock->step_ms;
    return now;
}

void set_process_priority(int) {}
