// paint_members.h - the paint routines, one row each: the only list of them.
//
// A span routine is a choice of stages: the surface value m of a channel
// (flat colour, interpolated colour, texture, environment map, or both maps
// mixed), the light mix of m with the channel's light, the level mix with
// the destination, the rule for the fourth byte, and whether a passing
// pixel writes the depth buffer. A triangle routine is the set of values it
// interpolates besides x and w. From these rows come the declarations
// (span.h, triangle.h), the definitions (span.cpp, triangle.cpp), the
// triangle routines with their span inline (triangle_spans.cpp), the
// tables by name (routine_names.h), from which the paint selection and the
// tests take their members.
//
// A row is X(name, ...) with the parts as words of the enums below:
//
//   #define DECLARE(name, ...) void name();
//   MG_SPAN_MEMBERS(DECLARE)
//
// The list is a macro because each name is both a function and its text;
// everything made from it past that is plain C++ over the tables.
#pragma once

#include <cstdint>

enum class SpanSurface : uint8_t { flat, rgb, tex, env, texenv };

// Each value is the word it gives the routine's name, but for the
// _sum_halved, _full_product and _surface_weighted variants: they round or
// weigh another way under their mix's word (word_of).
enum class MapsMix : uint8_t {
    none, add, texsubenv, envsubtex, blend50, blend50_sum_halved, alphablend
};
enum class LightMix : uint8_t {
    none, ladd, lsub, l50, l50_sum_halved, l3ds, l3ds_full_product
};
// glow: the surface added to the destination (sprites).
enum class LevelMix : uint8_t { none, t50, tlev, tlev_surface_weighted, glow };
// The stored pixel's fourth byte: 0, or that of the surface's texel
// (texture or environment map). span_flat stores flat_colour whole.
enum class FourthByte : uint8_t { zero, texel, whole };
enum class DepthWrite : uint8_t { write, test_only };

// The word of a part in the routine's name.
constexpr MapsMix word_of(MapsMix m) { return m == MapsMix::blend50_sum_halved ? MapsMix::blend50 : m; }
constexpr LightMix word_of(LightMix l) {
    if (l == LightMix::l50_sum_halved) return LightMix::l50;
    return l == LightMix::l3ds_full_product ? LightMix::l3ds : l;
}
constexpr LevelMix word_of(LevelMix v) {
    return v == LevelMix::tlev_surface_weighted ? LevelMix::tlev : v;
}

struct SpanRecipe {
    SpanSurface surface;
    MapsMix maps;
    LightMix light;
    LevelMix level;
    FourthByte fourth;
    DepthWrite depth;
};

// The values a triangle routine interpolates: u v, eu ev, r g b.
struct TriangleValues {
    bool texture;
    bool envmap;
    bool colour;
};

// The values a span member reads: the triangle routine that walks its rows
// interpolates them.
constexpr TriangleValues triangle_values_for(const SpanRecipe& r) {
    return {r.surface == SpanSurface::tex || r.surface == SpanSurface::texenv,
            r.surface == SpanSurface::env || r.surface == SpanSurface::texenv,
            r.surface == SpanSurface::rgb || r.light != LightMix::none};
}

// A row's parts as a record.
#define MG_SPAN_RECIPE(surface, maps, light, level, fourth, depth)                       \
    SpanRecipe{SpanSurface::surface, MapsMix::maps, LightMix::light,                    \
               LevelMix::level, FourthByte::fourth, DepthWrite::depth}

// clang-format off
//  name                           surface maps                light              level                  fourth depth
#define MG_SPAN_MEMBERS(X) \
  X(span_flat,                     flat,   none,               none,              none,                  whole, write)     \
  X(span_rgb,                      rgb,    none,               none,              none,                  zero,  write)     \
  /* glow hides nothing painted after it: it tests depth and never writes it. */                                          \
  X(span_tex_glow,                 tex,    none,               none,              glow,                  texel, test_only) \
  X(span_tex,                      tex,    none,               none,              none,                  texel, write)     \
  /* the unlit t50 members write depth, unlike every other level member: intended. */                                     \
  X(span_tex_t50,                  tex,    none,               none,              t50,                   zero,  write)     \
  /* the unlit tlev members weigh the surface by the level, the lit ones the destination: intended. */                    \
  X(span_tex_tlev,                 tex,    none,               none,              tlev_surface_weighted, zero,  test_only) \
  /* ladd on a single map keeps the texel's fourth byte, the other lit members 0: intended. */                            \
  X(span_tex_ladd,                 tex,    none,               ladd,              none,                  texel, write)     \
  X(span_tex_lsub,                 tex,    none,               lsub,              none,                  zero,  write)     \
  X(span_tex_l50,                  tex,    none,               l50,               none,                  zero,  write)     \
  X(span_tex_l3ds,                 tex,    none,               l3ds,              none,                  zero,  write)     \
  X(span_tex_t50_ladd,             tex,    none,               ladd,              t50,                   zero,  test_only) \
  X(span_tex_t50_lsub,             tex,    none,               lsub,              t50,                   zero,  test_only) \
  X(span_tex_t50_l50,              tex,    none,               l50,               t50,                   zero,  test_only) \
  X(span_tex_t50_l3ds,             tex,    none,               l3ds,              t50,                   zero,  test_only) \
  X(span_tex_tlev_ladd,            tex,    none,               ladd,              tlev,                  zero,  test_only) \
  X(span_tex_tlev_lsub,            tex,    none,               lsub,              tlev,                  zero,  test_only) \
  /* tlev with l50 halves the sum, t50 with l50 sums the halves: intended. */                                             \
  X(span_tex_tlev_l50,             tex,    none,               l50_sum_halved,    tlev,                  zero,  test_only) \
  X(span_tex_tlev_l3ds,            tex,    none,               l3ds,              tlev,                  zero,  test_only) \
  X(span_env,                      env,    none,               none,              none,                  texel, write)     \
  X(span_env_t50,                  env,    none,               none,              t50,                   zero,  write)     \
  X(span_env_tlev,                 env,    none,               none,              tlev_surface_weighted, zero,  test_only) \
  X(span_env_ladd,                 env,    none,               ladd,              none,                  texel, write)     \
  X(span_env_lsub,                 env,    none,               lsub,              none,                  zero,  write)     \
  X(span_env_l50,                  env,    none,               l50,               none,                  zero,  write)     \
  X(span_env_l3ds,                 env,    none,               l3ds,              none,                  zero,  write)     \
  X(span_env_t50_ladd,             env,    none,               ladd,              t50,                   zero,  test_only) \
  X(span_env_t50_lsub,             env,    none,               lsub,              t50,                   zero,  test_only) \
  X(span_env_t50_l50,              env,    none,               l50,               t50,                   zero,  test_only) \
  X(span_env_t50_l3ds,             env,    none,               l3ds,              t50,                   zero,  test_only) \
  X(span_env_tlev_ladd,            env,    none,               ladd,              tlev,                  zero,  test_only) \
  X(span_env_tlev_lsub,            env,    none,               lsub,              tlev,                  zero,  test_only) \
  X(span_env_tlev_l50,             env,    none,               l50_sum_halved,    tlev,                  zero,  test_only) \
  X(span_env_tlev_l3ds,            env,    none,               l3ds,              tlev,                  zero,  test_only) \
  X(span_texenv_add,               texenv, add,                none,              none,                  zero,  write)     \
  X(span_texenv_texsubenv,         texenv, texsubenv,          none,              none,                  zero,  write)     \
  X(span_texenv_envsubtex,         texenv, envsubtex,          none,              none,                  zero,  write)     \
  X(span_texenv_alphablend,        texenv, alphablend,         none,              none,                  zero,  write)     \
  X(span_texenv_blend50,           texenv, blend50,            none,              none,                  zero,  write)     \
  X(span_texenv_add_t50,           texenv, add,                none,              t50,                   zero,  test_only) \
  X(span_texenv_texsubenv_t50,     texenv, texsubenv,          none,              t50,                   zero,  test_only) \
  X(span_texenv_envsubtex_t50,     texenv, envsubtex,          none,              t50,                   zero,  test_only) \
  X(span_texenv_blend50_t50,       texenv, blend50,            none,              t50,                   zero,  test_only) \
  X(span_texenv_alphablend_t50,    texenv, alphablend,         none,              t50,                   zero,  test_only) \
  X(span_texenv_add_tlev,          texenv, add,                none,              tlev,                  zero,  test_only) \
  X(span_texenv_texsubenv_tlev,    texenv, texsubenv,          none,              tlev,                  zero,  test_only) \
  X(span_texenv_envsubtex_tlev,    texenv, envsubtex,          none,              tlev,                  zero,  test_only) \
  /* blend50 rounds two ways, by member; each row keeps its own: intended. */                                             \
  X(span_texenv_blend50_tlev,      texenv, blend50_sum_halved, none,              tlev,                  zero,  test_only) \
  X(span_texenv_alphablend_tlev,   texenv, alphablend,         none,              tlev,                  zero,  test_only) \
  X(span_texenv_add_ladd,          texenv, add,                ladd,              none,                  zero,  write)     \
  X(span_texenv_texsubenv_ladd,    texenv, texsubenv,          ladd,              none,                  zero,  write)     \
  X(span_texenv_envsubtex_ladd,    texenv, envsubtex,          ladd,              none,                  zero,  write)     \
  X(span_texenv_alphablend_ladd,   texenv, alphablend,         ladd,              none,                  zero,  write)     \
  X(span_texenv_blend50_ladd,      texenv, blend50,            ladd,              none,                  zero,  write)     \
  X(span_texenv_add_lsub,          texenv, add,                lsub,              none,                  zero,  write)     \
  X(span_texenv_texsubenv_lsub,    texenv, texsubenv,          lsub,              none,                  zero,  write)     \
  X(span_texenv_envsubtex_lsub,    texenv, envsubtex,          lsub,              none,                  zero,  write)     \
  X(span_texenv_alphablend_lsub,   texenv, alphablend,         lsub,              none,                  zero,  write)     \
  X(span_texenv_blend50_lsub,      texenv, blend50_sum_halved, lsub,              none,                  zero,  write)     \
  /* l50 on both maps halves the sum, except after blend50, which sums the halves: intended. */                           \
  X(span_texenv_add_l50,           texenv, add,                l50_sum_halved,    none,                  zero,  write)     \
  X(span_texenv_texsubenv_l50,     texenv, texsubenv,          l50_sum_halved,    none,                  zero,  write)     \
  X(span_texenv_envsubtex_l50,     texenv, envsubtex,          l50_sum_halved,    none,                  zero,  write)     \
  X(span_texenv_alphablend_l50,    texenv, alphablend,         l50_sum_halved,    none,                  zero,  write)     \
  X(span_texenv_blend50_l50,       texenv, blend50,            l50,               none,                  zero,  write)     \
  X(span_texenv_add_l3ds,          texenv, add,                l3ds,              none,                  zero,  write)     \
  X(span_texenv_texsubenv_l3ds,    texenv, texsubenv,          l3ds,              none,                  zero,  write)     \
  X(span_texenv_envsubtex_l3ds,    texenv, envsubtex,          l3ds,              none,                  zero,  write)     \
  X(span_texenv_alphablend_l3ds,   texenv, alphablend,         l3ds,              none,                  zero,  write)     \
  /* the one l3ds member with the full product (m * l2) >> 7: intended. */                                                \
  X(span_texenv_blend50_l3ds,      texenv, blend50_sum_halved, l3ds_full_product, none,                  zero,  write)

//  name             u v    eu ev  r g b
#define MG_TRIANGLE_MEMBERS(X) \
  X(tri_flat,       false, false, false) \
  X(tri_rgb,        false, false, true)  \
  X(tri_tex,        true,  false, false) \
  X(tri_env,        false, true,  false) \
  X(tri_tex_rgb,    true,  false, true)  \
  X(tri_env_rgb,    false, true,  true)  \
  X(tri_texenv,     true,  true,  false) \
  X(tri_texenv_rgb, true,  true,  true)
// clang-format on
