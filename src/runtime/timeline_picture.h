// timeline_picture.h - the picture of a show's timeline: one row per
// instance in layer order, its window as a bar over the section bands,
// a time axis below (docs/show-timeline.png).
//
//   TimelineRow rows[kMaxShowEntries];
//   ... rows[i] = {name, start, end} (positions) ...
//   Canvas picture{};
//   draw_timeline_picture(table.sections, table.section_count, table.seconds, rows, n, &picture);
//   ... write_png(&picture, ...); canvas_release(&picture);
//
// The canvas is allocated here to the size the rows need. Bars take the
// colour of the section their window starts in.
#pragma once

#include "display/canvas.h"
#include "timeline/timeline.h"

struct TimelineRow {
    const char* name;
    double start, end;  // positions of the show
};

void draw_timeline_picture(const ShowSection* sections, int section_count, double seconds, const TimelineRow* rows,
                           int row_count, Canvas* picture);
