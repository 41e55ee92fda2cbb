// paint_select.h - chooses a material's paint routines and level tables.
//
// select_paint() is a pure function of the material's settings and the
// scene's light count (omni + spot lights): it sets paint_flags, builds the
// 256-byte level tables the material's span routine may read, and stores
// the triangle and span routines. The scene set-up calls it once per
// material of the materials file, never for the built-in "FLAT" and "RGB".
//
//   select_paint(&scene.materials[i], scene.omni_count + scene.spot_count);
//
// Settings outside their lists (the reader never stores any) are treated as
// the defaults: lightmixtype BLEND50, mapsmixtype BLEND50, and any
// trasparency other than 0 and 256 as a level.
#pragma once

#include <cstdint>

struct MaterialPaint;

void select_paint(MaterialPaint* material, int light_count);

// A new 256-byte table, entry i = floor(level * i / 255) stored in 8 bits.
uint8_t* make_level_table(int32_t level);
