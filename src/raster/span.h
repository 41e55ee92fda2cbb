// span.h - the 68 span routines.
//
// A span routine paints the current row of the triangle being walked: the
// columns from the rounded-up left x to the rounded-up right x (exclusive),
// clipped to the target, each depth-tested (w + depth_bias as a float's bit
// pattern, signed, strictly greater wins) and, where it passes, painted by
// the routine's own formula. Everything comes from raster_state; a span
// keeps nothing between calls. The triangle routine of the active material
// calls it:
//
//   raster_state.span_routine = span_tex_t50_ladd;   // normally use_material
//   tri_tex_rgb(&a, &b, &c);
//
// Names: span_, the surface (flat, rgb, tex, env, or texenv and the maps
// mix), the level part (t50, tlev), the light part (ladd, lsub, l50, l3ds).
// span_tex_glow adds the texel to the destination and never writes depth
// (sprites).
//
// span_tex paints four pixels at a time with SSE2 where it can;
// span_tex_plain is the same member one pixel at a time, for comparison.
#pragma once

void span_flat();
void span_rgb();
void span_tex_glow();

void span_tex();
void span_tex_plain();
void span_tex_t50();
void span_tex_tlev();
void span_tex_ladd();
void span_tex_lsub();
void span_tex_l50();
void span_tex_l3ds();
void span_tex_t50_ladd();
void span_tex_t50_lsub();
void span_tex_t50_l50();
void span_tex_t50_l3ds();
void span_tex_tlev_ladd();
void span_tex_tlev_lsub();
void span_tex_tlev_l50();
void span_tex_tlev_l3ds();

void span_env();
void span_env_t50();
void span_env_tlev();
void span_env_ladd();
void span_env_lsub();
void span_env_l50();
void span_env_l3ds();
void span_env_t50_ladd();
void span_env_t50_lsub();
void span_env_t50_l50();
void span_env_t50_l3ds();
void span_env_tlev_ladd();
void span_env_tlev_lsub();
void span_env_tlev_l50();
void span_env_tlev_l3ds();

void span_texenv_add();
void span_texenv_texsubenv();
void span_texenv_envsubtex();
void span_texenv_alphablend();
void span_texenv_blend50();
void span_texenv_add_t50();
void span_texenv_texsubenv_t50();
void span_texenv_envsubtex_t50();
void span_texenv_blend50_t50();
void span_texenv_alphablend_t50();
void span_texenv_add_tlev();
void span_texenv_texsubenv_tlev();
void span_texenv_envsubtex_tlev();
void span_texenv_blend50_tlev();
void span_texenv_alphablend_tlev();

void span_texenv_add_ladd();
void span_texenv_texsubenv_ladd();
void span_texenv_envsubtex_ladd();
void span_texenv_alphablend_ladd();
void span_texenv_blend50_ladd();
void span_texenv_add_lsub();
void span_texenv_texsubenv_lsub();
void span_texenv_envsubtex_lsub();
void span_texenv_alphablend_lsub();
void span_texenv_blend50_lsub();
void span_texenv_add_l50();
void span_texenv_texsubenv_l50();
void span_texenv_envsubtex_l50();
void span_texenv_alphablend_l50();
void span_texenv_blend50_l50();
void span_texenv_add_l3ds();
void span_texenv_texsubenv_l3ds();
void span_texenv_envsubtex_l3ds();
void span_texenv_alphablend_l3ds();
void span_texenv_blend50_l3ds();
