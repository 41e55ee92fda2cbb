/*
 * Answers time questions about a module by letting libopenmpt seek in it. open_module_timing loads
 * the file and caches the bar count and length; the caller owns the result until
 * close_module_timing. module_seconds_at maps a place to a time, and module_place_at inverts it by
 * searching over such calls. These seeks move the one module behind the const pointer, so calls on
 * the same timing must not overlap.
 */
#include "platform/module_timing.h"

#include <libopenmpt/libopenmpt.h>

#include <cstdint>
#include <vector>

#include "platform/data_file.h"

struct ModuleTiming {
    openmpt_module* module = nullptr;
    int bar_count = 0;
    double length = 0;
};

ReadResult open_module_timing(const char* file_name, ModuleTiming** timing) {
    *timing = nullptr;
    std::vector<uint8_t> content;
    if (!read_data_file(file_name, &content)) return read_failuref("%s: cannot read the module", file_name);
    int code = 0;
    const char* message = nullptr;
    // libopenmpt does not need the bytes after loading, so content may go out of scope on return.
    openmpt_module* module = openmpt_module_create_from_memory2(content.data(), content.size(), nullptr, nullptr,
                                                                nullptr, nullptr, &code, &message, nullptr);
    if (!module) {
        const ReadResult refused = read_failuref("%s: not a module libopenmpt can play (%s)", file_name,
                                                 message ? message : "unknown format");
        // The text was formatted into refused above, so the library's string can be released now.
        openmpt_free_string(message);
        return refused;
    }
    openmpt_free_string(message);
    ModuleTiming* t = new ModuleTiming;
    t->module = module;
    t->bar_count = openmpt_module_get_num_orders(module);
    t->length = openmpt_module_get_duration_seconds(module);
    *timing = t;
    return ReadResult{};
}

void close_module_timing(ModuleTiming* timing) {
    if (!timing) return;
    openmpt_module_destroy(timing->module);
    delete timing;
}

int module_bar_count(const ModuleTiming* timing) { return timing->bar_count; }

int module_bar_rows(const ModuleTiming* timing, int bar) {
    if (bar < 0 || bar >= timing->bar_count) return 0;
    const int32_t pattern = openmpt_module_get_order_pattern(timing->module, bar);
    // Order entries that name no existing pattern count as 0 rows, which makes the bar one without
    // a time.
    if (pattern < 0 || pattern >= openmpt_module_get_num_patterns(timing->module)) return 0;
    return openmpt_module_get_pattern_num_rows(timing->module, pattern);
}

double module_length_seconds(const ModuleTiming* timing) { return timing->length; }

bool module_seconds_at(const ModuleTiming* timing, int bar, int row, double* seconds) {
    const int rows = module_bar_rows(timing, bar);
    if (rows <= 0 || row < 0 || row > rows) return false;
    // Recurses one level at most, as the next bar is asked for row 0 and has rows. If the song
    // never reaches that bar, the answer is false; the song's length is used only when no later
    // bar has rows.
    if (row == rows) {
        // The end of the bar: the next one's start, or the song's end.
        for (int next = bar + 1; next < timing->bar_count; ++next)
            if (module_bar_rows(timing, next) > 0) return module_seconds_at(timing, next, 0, seconds);
        *seconds = timing->length;
        return true;
    }
    // Seeking plays the song in the library's head up to the place; a
    // place it never reaches leaves the position elsewhere.
    openmpt_module* m = timing->module;
    const double at = openmpt_module_set_position_order_row(m, bar, row);
    // Comparing the place reached with the one asked for is what detects rows the song jumps over.
    if (openmpt_module_get_current_order(m) != bar || openmpt_module_get_current_row(m) != row || at < 0) return false;
    *seconds = at;
    return true;
}

bool module_place_at(const ModuleTiming* timing, double seconds, int* bar, int* row) {
    // Written as a negated range so that NaN is refused too.
    if (!(seconds >= 0.0 && seconds < timing->length)) return false;
    // The last bar, then the last row of it, that starts at or before the
    // time (the song's places follow each other in time).
    int found_bar = -1;
    double at = 0;
    // Runs through all bars without stopping early, since a bar without a time may lie between two
    // that have one.
    for (int b = 0; b < timing->bar_count; ++b)
        if (module_seconds_at(timing, b, 0, &at) && at <= seconds) found_bar = b;
    if (found_bar < 0) return false;
    int low = 0, high = module_bar_rows(timing, found_bar) - 1;
    while (low < high) {
        // Rounds up so that low = middle always advances: with low 4 and high 5 it tries 5, where
        // rounding down would try 4 for ever. Row 0 is known to fit, and a row without a time
        // counts as too late. A 64-row bar takes six seeks.
        const int middle = (low + high + 1) / 2;
        if (module_seconds_at(timing, found_bar, middle, &at) && at <= seconds)
            low = middle;
        else
            high = middle - 1;
    }
    *bar = found_bar;
    *row = low;
    return true;
}
