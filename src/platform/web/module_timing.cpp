#include "platform/module_timing.h"

// The page plays modules through the browser's own player and has no
// decoder to read their timing with.
struct ModuleTiming {
    int bar_count = 0;
};

ReadResult open_module_timing(const char* file_name, ModuleTiming** timing) {
    *timing = nullptr;
    return read_failuref("%s: the page cannot read a module's bars and rows; give the times in seconds", file_name);
}

void close_module_timing(ModuleTiming* timing) { delete timing; }
int module_bar_count(const ModuleTiming* timing) { return timing ? timing->bar_count : 0; }
int module_bar_rows(const ModuleTiming*, int) { return 0; }
double module_length_seconds(const ModuleTiming*) { return 0; }
bool module_seconds_at(const ModuleTiming*, int, int, double*) { return false; }
