// triangle.h - the eight triangle routines.
//
// Each sorts its three projected vertices by height, sets up the two active
// edges and the per-pixel gradients in raster_state.edges and walks the
// rows from top to bottom, calling raster_state.span_routine once per row.
// They differ only in the values they interpolate besides x and w:
//
//   tri_flat        none              tri_tex_rgb     u v r g b
//   tri_rgb         r g b             tri_env_rgb     eu ev r g b
//   tri_tex         u v               tri_texenv      u v eu ev
//   tri_env         eu ev             tri_texenv_rgb  u v eu ev r g b
//
//   use_material(&material);               // loads the span routine
//   tri_tex_rgb(&a.screen, &b.screen, &c.screen);
//
// Rows are those whose centre line lies at or below a section's top y
// (rint(y + 0.5)), so triangles sharing an edge paint its rows once.
// Nothing outside rows 0 to height - 1 is painted.
#pragma once

struct screen_vertex;

void tri_flat(screen_vertex* a, screen_vertex* b, screen_vertex* c);
void tri_rgb(screen_vertex* a, screen_vertex* b, screen_vertex* c);
void tri_tex(screen_vertex* a, screen_vertex* b, screen_vertex* c);
void tri_env(screen_vertex* a, screen_vertex* b, screen_vertex* c);
void tri_tex_rgb(screen_vertex* a, screen_vertex* b, screen_vertex* c);
void tri_env_rgb(screen_vertex* a, screen_vertex* b, screen_vertex* c);
void tri_texenv(screen_vertex* a, screen_vertex* b, screen_vertex* c);
void tri_texenv_rgb(screen_vertex* a, screen_vertex* b, screen_vertex* c);
