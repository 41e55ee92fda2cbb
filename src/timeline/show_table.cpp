/*
 * Builds show entries by value in fixed-size fields and turns their windows into start and end
 * positions. Strings go in through show_copy_name, which cuts a long one to its field, and the
 * builders drop its result, so a caller that must refuse long names has to check them itself.
 */
#include "timeline/show_table.h"

#include <cstdio>
#include <cstring>

bool show_copy_name(char* field, int capacity, const char* text) {
    if (!text) text = "";
    const int written = std::snprintf(field, static_cast<size_t>(capacity), "%s", text);
    // snprintf returns the length the whole text needed, without the terminator: with capacity 32,
    // 31 characters fit, while 32 keep the first 31 and give false.
    return written < capacity;
}

ShowTarget target_frame_buffer() { return ShowTarget{}; }

ShowTarget target_picture(const char* instance) {
    ShowTarget t;
    t.kind = TARGET_PICTURE;
    show_copy_name(t.instance, instance);
    return t;
}

ShowTarget target_texture(const char* instance, const char* picture) {
    ShowTarget t;
    t.kind = TARGET_TEXTURE;
    show_copy_name(t.instance, instance);
    show_copy_name(t.picture, picture);
    return t;
}

ShowEntry show_entry(const char* name, const char* kind, ShowWindow window,
                     std::initializer_list<const char*> files, ShowTarget target,
                     std::initializer_list<ShowParamText> params, const char* operation) {
    ShowEntry e;
    show_copy_name(e.name, name);
    show_copy_name(e.kind, kind);
    e.window = window;
    // Files past kShowEntryFiles are dropped without a sign, as are parameters past
    // kShowEntryParams below.
    for (const char* f : files)
        if (e.file_count < kShowEntryFiles) show_copy_name(e.files[e.file_count++], f);
    e.target = target;
    for (const ShowParamText& p : params) {
        if (e.param_count == kShowEntryParams) break;
        ShowParam& slot = e.params[e.param_count++];
        show_copy_name(slot.name, p.name);
        slot.value = p.value;
    }
    show_copy_name(e.operation, operation);
    return e;
}

double section_lerp(double a, double b, double f) { return a + (b - a) * f; }

void show_window(const ShowTable& table, const ShowWindow& w, double* start, double* end) {
    // Must come before the range check, which would take kWindowPositions (-1) for a bad section.
    if (w.section == kWindowPositions) {
        *start = w.f0;
        *end = w.f1;
        return;
    }
    if (w.section < 0 || w.section >= table.section_count) {
        *start = *end = 2.0;
        return;
    }
    // A section [0.2, 0.6] with fractions 0.5 and 1 gives [0.4, 0.6].
    const ShowSection& s = table.sections[w.section];
    *start = section_lerp(s.start, s.end, w.f0);
    *end = section_lerp(s.start, s.end, w.f1);
}

int show_find_entry(const ShowTable& table, const char* name) {
    for (int i = 0; i < table.entry_count; ++i)
        if (std::strcmp(table.entries[i].name, name) == 0) return i;
    return -1;
}
