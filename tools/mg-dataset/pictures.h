// pictures.h - every picture the show loads by name, as JPEG files.
//
//   write_pictures(&out);
//
// Sizes follow each picture's use in the show: full-screen pictures
// 320x240, the tunnel and scene-4 water textures 256x256, strips as wide
// (or high) as the distance they slide in from off screen.
#pragma once

struct Output;

constexpr int kPictureFileCount = 21;

void write_pictures(Output* out);
