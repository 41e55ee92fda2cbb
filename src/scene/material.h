// material.h - one entry of a scene's material list.
//
// The paint part (settings, pictures, flags, level tables, routines) is
// the rasterizer's MaterialPaint; a material adds its name and the bucket
// the scene effect fills. A material owns its name, bucket and tables, not
// its pictures.
//
//   Material m;                      // the defaults of a new material
//   material_set_name(&m, "STEEL");
#pragma once

#include <cstdint>

#include "raster/paint.h"

struct face;

struct Material : MaterialPaint {
    char* name = nullptr;            // owned
    face** bucket_end = nullptr;     // next free place of bucket
    face** bucket = nullptr;         // owned; this frame's faces
    int32_t bucket_size = 0;
};

// Replaces the material's name with a copy of name.
void material_set_name(Material* material, const char* name);

// Frees what the material owns (name, level tables, bucket) and gives it
// the settings of a new material. Its pictures belong to the scene.
void material_release(Material* material);
