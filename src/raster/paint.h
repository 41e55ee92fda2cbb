// paint.h - the paint part of a material, as the rasterizer reads it.
//
// The materials reader fills the settings and picture indices, the side
// files the pictures, select_paint() the flags, tables and routines;
// use_material() loads them into the raster state. A scene's Material
// holds this record and adds its name and face bucket.
//
//   MaterialPaint& paint = scene.materials[i];
//   select_paint(&paint, light_count);
//   use_material(&paint);
#pragma once

#include <cstdint>

struct Image;
struct screen_vertex;

// Paint routines: a triangle routine walks one triangle of projected
// vertices and calls the current span routine for each of its rows.
using TriangleRoutine = void (*)(screen_vertex* a, screen_vertex* b, screen_vertex* c);
using SpanRoutine = void (*)();

// paint_flags bits.
constexpr uint32_t PAINT_FLAT = 1;  // the built-in flat material
constexpr uint32_t PAINT_LIT = 2;
constexpr uint32_t PAINT_TEXTURE = 4;
constexpr uint32_t PAINT_ENVMAP = 8;
constexpr uint32_t PAINT_LEVEL = 16;

// mapsmixtype values.
constexpr int32_t MAPSMIX_ADD = 0;
constexpr int32_t MAPSMIX_TEXSUBENV = 1;
constexpr int32_t MAPSMIX_ENVSUBTEX = 2;
constexpr int32_t MAPSMIX_BLEND50 = 256;
constexpr int32_t MAPSMIX_ALPHABLEND = 257;

// lightmixtype values.
constexpr int32_t LIGHTMIX_ADD = 0;
constexpr int32_t LIGHTMIX_SUB = 5;
constexpr int32_t LIGHTMIX_NONE = 6;
constexpr int32_t LIGHTMIX_BLEND3DS = 7;
constexpr int32_t LIGHTMIX_BLEND50 = 256;

// trasparency 256: half and half.
constexpr int32_t TRASPARENCY_BLEND50 = 256;

struct MaterialPaint {
    int32_t trasparency = 0;         // 0 opaque, 1..255 a level, 256 half and half
    int32_t mapsmixtype = MAPSMIX_BLEND50;
    int32_t alphamixfactor = 0;
    int32_t lightmixtype = LIGHTMIX_BLEND50;
    uint32_t paint_flags = 0;
    uint8_t* trasparency_table = nullptr;  // owned by the material, 256 bytes
    uint8_t* alpha_table = nullptr;        // owned by the material, 256 bytes
    TriangleRoutine triangle_routine = nullptr;
    SpanRoutine span_routine = nullptr;
    int32_t texture_index = -1;
    int32_t envmap_index = -1;
    Image* texture = nullptr;        // not owned
    Image* envmap = nullptr;         // not owned
};
