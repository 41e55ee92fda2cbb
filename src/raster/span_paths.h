// span_paths.h - the switch between the spans' two paths.
//
// Where the SSE2 paths are built (platform/sse2.h) a span member paints
// four pixels a round with SSE2 where its formula allows (no level or
// alpha table) and the run's w steps are exact; the rest of the run goes one pixel at a time through the same
// four-pixel stages in one lane, and every run elsewhere through the
// one-pixel formula. With the switch off every member takes the one-pixel
// formula, which is how they are compared:
//
//   span_four_pixel_paths = false;   // the plain path, as on other CPUs
//   span_tex_ladd();
//   span_four_pixel_paths = true;
#pragma once

extern bool span_four_pixel_paths;
