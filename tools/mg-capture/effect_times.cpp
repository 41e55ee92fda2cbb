/*
 * Measures the time spent in each timeline entry by putting timed_operation in place of its
 * operation. Installing saves the original operation in g_entries; during the run the wrapper
 * finds its record by effect, calls the saved operation and adds up time and calls; printing reads
 * the same records. Install once per built timeline: a second pass would save the wrapper as its
 * own target and recurse without end.
 */
#include "effect_times.h"

#include <chrono>

#include "runtime/show.h"

namespace {

struct EntryTimes {
    const DemoEffect* effect = nullptr;
    DispatchOperation operation = nullptr;
    const char* name = nullptr;
    int64_t calls = 0;
    double total_us = 0.0;
};

EntryTimes g_entries[kMaxDispatchEntries];
int g_count = 0;

// An effect without a record is not run at all.
void timed_operation(DemoEffect* effect, double p) {
    // Entries are few: finding this one by its effect costs next to nothing.
    for (int i = 0; i < g_count; ++i) {
        EntryTimes& e = g_entries[i];
        if (e.effect != effect) continue;
        const auto t0 = std::chrono::steady_clock::now();
        e.operation(effect, p);
        e.total_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        e.calls += 1;
        return;
    }
}

}  // namespace

void effect_times_install(Timeline* timeline) {
    g_count = timeline->count;
    for (int i = 0; i < timeline->count; ++i) {
        DispatchEntry& entry = timeline->entries[i];
        EntryTimes& e = g_entries[i];
        const int index = show_index_of(entry.effect);
        e = EntryTimes{entry.effect, entry.operation, index < 0 ? nullptr : show_effect_name(entry.effect), 0, 0.0};
        entry.operation = timed_operation;
    }
}

void effect_times_print(FILE* out, int64_t frames) {
    for (int i = 0; i < g_count; ++i) {
        const EntryTimes& e = g_entries[i];
        // Skipping entries that never ran also avoids dividing by zero calls.
        if (e.calls == 0) continue;
        char label[32];
        if (!e.name) std::snprintf(label, sizeof label, "entry %d", i + 1);
        std::fprintf(out, "  %-20s %6lld calls, mean %8.1f us, %7.1f us per frame of the run\n",
                     e.name ? e.name : label, static_cast<long long>(e.calls), e.total_us / e.calls,
                     frames ? e.total_us / frames : 0.0);
    }
}
