#include "raster/routine_names.h"

#include <cstring>

#include "raster/span.h"
#include "raster/triangle.h"

#define ROUTINE(name) {#name, name}

const TriangleRoutineName kTriangleRoutineNames[kTriangleRoutineCount] = {
    ROUTINE(tri_flat),    ROUTINE(tri_rgb),     ROUTINE(tri_tex),    ROUTINE(tri_env),
    ROUTINE(tri_tex_rgb), ROUTINE(tri_env_rgb), ROUTINE(tri_texenv), ROUTINE(tri_texenv_rgb),
};

const SpanRoutineName kSpanRoutineNames[kSpanRoutineCount] = {
    ROUTINE(span_flat),
    ROUTINE(span_rgb),
    ROUTINE(span_tex_glow),
    ROUTINE(span_tex),
    ROUTINE(span_tex_t50),
    ROUTINE(span_tex_tlev),
    ROUTINE(span_tex_ladd),
    ROUTINE(span_tex_lsub),
    ROUTINE(span_tex_l50),
    ROUTINE(span_tex_l3ds),
    ROUTINE(span_tex_t50_ladd),
    ROUTINE(span_tex_t50_lsub),
    ROUTINE(span_tex_t50_l50),
    ROUTINE(span_tex_t50_l3ds),
    ROUTINE(span_tex_tlev_ladd),
    ROUTINE(span_tex_tlev_lsub),
    ROUTINE(span_tex_tlev_l50),
    ROUTINE(span_tex_tlev_l3ds),
    ROUTINE(span_env),
    ROUTINE(span_env_t50),
    ROUTINE(span_env_tlev),
    ROUTINE(span_env_ladd),
    ROUTINE(span_env_lsub),
    ROUTINE(span_env_l50),
    ROUTINE(span_env_l3ds),
    ROUTINE(span_env_t50_ladd),
    ROUTINE(span_env_t50_lsub),
    ROUTINE(span_env_t50_l50),
    ROUTINE(span_env_t50_l3ds),
    ROUTINE(span_env_tlev_ladd),
    ROUTINE(span_env_tlev_lsub),
    ROUTINE(span_env_tlev_l50),
    ROUTINE(span_env_tlev_l3ds),
    ROUTINE(span_texenv_add),
    ROUTINE(span_texenv_texsubenv),
    ROUTINE(span_texenv_envsubtex),
    ROUTINE(span_texenv_alphablend),
    ROUTINE(span_texenv_blend50),
    ROUTINE(span_texenv_add_t50),
    ROUTINE(span_texenv_texsubenv_t50),
    ROUTINE(span_texenv_envsubtex_t50),
    ROUTINE(span_texenv_blend50_t50),
    ROUTINE(span_texenv_alphablend_t50),
    ROUTINE(span_texenv_add_tlev),
    ROUTINE(span_texenv_texsubenv_tlev),
    ROUTINE(span_texenv_envsubtex_tlev),
    ROUTINE(span_texenv_blend50_tlev),
    ROUTINE(span_texenv_alphablend_tlev),
    ROUTINE(span_texenv_add_ladd),
    ROUTINE(span_texenv_texsubenv_ladd),
    ROUTINE(span_texenv_envsubtex_ladd),
    ROUTINE(span_texenv_alphablend_ladd),
    ROUTINE(span_texenv_blend50_ladd),
    ROUTINE(span_texenv_add_lsub),
    ROUTINE(span_texenv_texsubenv_lsub),
    ROUTINE(span_texenv_envsubtex_lsub),
    ROUTINE(span_texenv_alphablend_lsub),
    ROUTINE(span_texenv_blend50_lsub),
    ROUTINE(span_texenv_add_l50),
    ROUTINE(span_texenv_texsubenv_l50),
    ROUTINE(span_texenv_envsubtex_l50),
    ROUTINE(span_texenv_alphablend_l50),
    ROUTINE(span_texenv_blend50_l50),
    ROUTINE(span_texenv_add_l3ds),
    ROUTINE(span_texenv_texsubenv_l3ds),
    ROUTINE(span_texenv_envsubtex_l3ds),
    ROUTINE(span_texenv_alphablend_l3ds),
    ROUTINE(span_texenv_blend50_l3ds),
};

#undef ROUTINE

namespace {

template <class Entry, int N, class Routine>
const char* name_of(const Entry (&table)[N], Routine routine) {
    if (routine == nullptr) return nullptr;
    for (const Entry& e : table)
        if (e.routine == routine) return e.name;
    return nullptr;
}

template <class Entry, int N>
decltype(Entry::routine) routine_of(const Entry (&table)[N], const char* name) {
    for (const Entry& e : table)
        if (std::strcmp(e.name, name) == 0) return e.routine;
    return nullptr;
}

}  // namespace

const char* triangle_routine_name(TriangleRoutine r) { return name_of(kTriangleRoutineNames, r); }
const char* span_routine_name(SpanRoutine r) { return name_of(kSpanRoutineNames, r); }
TriangleRoutine find_triangle_routine(const char* n) { return routine_of(kTriangleRoutineNames, n); }
SpanRoutine find_span_routine(const char* n) { return routine_of(kSpanRoutineNames, n); }
