// scene_textures.h - the pictures the seven scenes name in their side
// files: textures, environment maps and sprites, painted by our own code,
// written as JPEG (libjpeg's compressor) or PCX (pictures/pcx_writer.h).
//
//   write_scene_textures(&out);          // every file of the table, once
//
// Sizes are powers of two, as the span routines need; "efx.jpg" (the
// tunnel draws into it) and "efxzucca.jpg" (the water draws into it) are
// 256x256 like the pictures the effects draw from.
#pragma once

struct Output;

constexpr int kSceneTextureCount = 22;

void write_scene_textures(Output* out);
