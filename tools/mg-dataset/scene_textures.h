// scene_textures.h - the pictures the seven scenes name in their side
// files: textures, environment maps and sprites, painted by our own code,
// written as JPEG (libjpeg's compressor) or PCX (encode_pcx below).
//
//   write_scene_textures(&out);          // every file of the table, once
//
// Sizes are powers of two, as the span routines need; "efx.jpg" (the
// tunnel draws into it) and "efxzucca.jpg" (the water draws into it) are
// 256x256 like the pictures the effects draw from.
#pragma once

#include <cstdint>
#include <vector>

struct Canvas;
struct Output;

constexpr int kSceneTextureCount = 14;

void write_scene_textures(Output* out);

// A 24-bit PCX file (version 5, three planes, run-length encoded) of the
// canvas; the width must be even (rows of whole 16-bit words).
std::vector<uint8_t> encode_pcx(const Canvas* canvas);
