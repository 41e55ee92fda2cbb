// routine_names.h - the paint routines by name, both ways.
//
// Tools and tests name the routines as the engine does ("tri_tex_rgb",
// "span_texenv_blend50_l3ds"). The tables list all 8 triangle routines and
// all 68 span routines in a fixed order.
//
//   SpanRoutine s = find_span_routine("span_tex_l50");   // null if unknown
//   const char* n = span_routine_name(material.span_routine);  // null if unknown
#pragma once

#include "raster/paint.h"

constexpr int kTriangleRoutineCount = 8;
constexpr int kSpanRoutineCount = 68;

struct TriangleRoutineName {
    const char* name;
    TriangleRoutine routine;
};

struct SpanRoutineName {
    const char* name;
    SpanRoutine routine;
};

extern const TriangleRoutineName kTriangleRoutineNames[kTriangleRoutineCount];
extern const SpanRoutineName kSpanRoutineNames[kSpanRoutineCount];

const char* triangle_routine_name(TriangleRoutine routine);
const char* span_routine_name(SpanRoutine routine);
TriangleRoutine find_triangle_routine(const char* name);
SpanRoutine find_span_routine(const char* name);
