/*
 * Converts between a module's bars and rows and its time in seconds. open_module_timing reads and
 * parses the file once into a ModuleSong; the queries then only read that, until
 * close_module_timing frees it. The lookups take their row counts from module_bar_rows, whose 0
 * for a bar out of range lets them refuse it without a check of their own.
 */
#include "platform/module_timing.h"

#include <cstdint>
#include <vector>

#include "platform/data_file.h"
#include "platform/module_song.h"

// The page plays modules through the browser's own player: the times come
// from the module's own structure (platform/module_song.h).
struct ModuleTiming {
    ModuleSong song;
};

ReadResult open_module_timing(const char* file_name, ModuleTiming** timing) {
    *timing = nullptr;
    std::vector<uint8_t> content;
    if (!read_data_file(file_name, &content)) return read_failuref("%s: cannot read the module", file_name);
    ModuleTiming* t = new ModuleTiming;
    const ReadResult r = read_module_song(file_name, content.data(), content.size(), &t->song);
    if (!r.ok) {
        delete t;
        return r;
    }
    *timing = t;
    return r;
}

void close_module_timing(ModuleTiming* timing) { delete timing; }
int module_bar_count(const ModuleTiming* timing) { return timing->song.bar_count; }

int module_bar_rows(const ModuleTiming* timing, int bar) {
    return bar < 0 || bar >= timing->song.bar_count ? 0 : timing->song.bar_rows[bar];
}

double module_length_seconds(const ModuleTiming* timing) { return timing->song.length; }

// A row equal to the bar's count is accepted as its end: in a bar of 64 rows, row 64 gives the
// start of the next bar that has rows. That inner call asks for row 0, so it goes no deeper.
bool module_seconds_at(const ModuleTiming* timing, int bar, int row, double* seconds) {
    const int rows = module_bar_rows(timing, bar);
    if (rows <= 0 || row < 0 || row > rows) return false;
    if (row == rows) {
        // The end of the bar: the next one's start, or the song's end.
        for (int next = bar + 1; next < timing->song.bar_count; ++next)
            if (module_bar_rows(timing, next) > 0) return module_seconds_at(timing, next, 0, seconds);
        *seconds = timing->song.length;
        return true;
    }
    const double at = song_row_seconds(timing->song, bar, row);
    if (at < 0) return false;
    *seconds = at;
    return true;
}

bool module_place_at(const ModuleTiming* timing, double seconds, int* bar, int* row) {
    // Written as a negation so that NaN is refused too.
    if (!(seconds >= 0.0 && seconds < timing->song.length)) return false;
    // The row that starts last at or before the time.
    double best = -1;
    for (int b = 0; b < timing->song.bar_count; ++b)
        for (int r = 0; r < module_bar_rows(timing, b); ++r) {
            // Every row is looked at, so the times need not rise with bar and row. Among equal
            // times the first place found stays.
            const double at = song_row_seconds(timing->song, b, r);
            if (at >= 0 && at <= seconds && at > best) best = at, *bar = b, *row = r;
        }
    return best >= 0;
}
