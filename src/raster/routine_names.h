// routine_names.h - the paint routines by name, both ways, with their rows.
//
// Tools and tests name the routines as the engine does ("tri_tex_rgb",
// "span_texenv_blend50_l3ds"). The tables hold all 8 triangle routines and
// all 68 span routines in the order of paint_members.h, each with its parts.
//
//   SpanRoutine s = find_span_routine("span_tex_l50");   // null if unknown
//   const char* n = span_routine_name(material.span_routine);  // null if unknown
//   for (const SpanMember& m : kSpanMembers) if (m.recipe.level == LevelMix::t50) ...
#pragma once

#include <iterator>

#include "raster/paint.h"
#include "raster/paint_members.h"
#include "raster/span.h"
#include "raster/triangle.h"

struct TriangleMember {
    const char* name;
    TriangleRoutine routine;
    TriangleValues values;
};

struct SpanMember {
    const char* name;
    SpanRoutine routine;
    SpanRecipe recipe;
};

inline constexpr TriangleMember kTriangleMembers[] = {
#define MG_TRIANGLE_ROW(name, texture, envmap, colour) {#name, name, {texture, envmap, colour}},
    MG_TRIANGLE_MEMBERS(MG_TRIANGLE_ROW)
#undef MG_TRIANGLE_ROW
};

inline constexpr SpanMember kSpanMembers[] = {
#define MG_SPAN_ROW(name, ...) {#name, name, MG_SPAN_RECIPE(__VA_ARGS__)},
    MG_SPAN_MEMBERS(MG_SPAN_ROW)
#undef MG_SPAN_ROW
};

constexpr int kTriangleRoutineCount = int(std::size(kTriangleMembers));
constexpr int kSpanRoutineCount = int(std::size(kSpanMembers));
static_assert(kTriangleRoutineCount == 8 && kSpanRoutineCount == 68);

const char* triangle_routine_name(TriangleRoutine routine);
const char* span_routine_name(SpanRoutine routine);
TriangleRoutine find_triangle_routine(const char* name);
SpanRoutine find_span_routine(const char* name);
