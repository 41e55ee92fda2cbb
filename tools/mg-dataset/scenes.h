// scenes.h - the show's seven scenes "SCENA1" to "SCENA7": scene files,
// side files and their textures, made by our own code (scene_build.h).
//
//   write_scenes(&out);   // SCENA1.3DS, SCENA1.QZM, ..., the textures
//
// Each scene's frame count gives about thirty frames of animation per
// second of its section of the show.
#pragma once

struct Output;

// Scene files, side files and textures that write_scenes() writes.
constexpr int kSceneFileCount = 41;

void write_scenes(Output* out);
