#include "platform/module_timing.h"

#include <cstdint>
#include <vector>

#include "platform/data_file.h"

// The page plays modules through the browser's own player and has no
// decoder to read their timing with: a file that can be read has no
// known bars (bar count -1).
struct ModuleTiming {
    int bar_count = -1;
};

ReadResult open_module_timing(const char* file_name, ModuleTiming** timing) {
    *timing = nullptr;
    std::vector<uint8_t> content;
    if (!read_data_file(file_name, &content)) return read_failuref("%s: cannot read the module", file_name);
    *timing = new ModuleTiming;
    return ReadResult{};
}

void close_module_timing(ModuleTiming* timing) { delete timing; }
int module_bar_count(const ModuleTiming* timing) { return timing->bar_count; }
int module_bar_rows(const ModuleTiming*, int) { return 0; }
double module_length_seconds(const ModuleTiming*) { return 0; }
bool module_seconds_at(const ModuleTiming*, int, int, double*) { return false; }
bool module_place_at(const ModuleTiming*, double, int*, int*) { return false; }
