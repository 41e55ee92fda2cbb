// yuv.h - frames for the video encoders that take Y'CbCr 4:2:0: the
// matrix of BT.709 (HD sizes) or BT.601 (smaller), limited range (Y' 16
// to 235, Cb and Cr 16 to 240), each chroma sample from the mean of a
// 2 x 2 block. The planes lie one after another: Y' (width x height),
// then Cb and Cr ((width + 1) / 2 x (height + 1) / 2 each).
//
//   std::vector<uint8_t> planes(yuv420_bytes(1920, 1080));
//   rgb_to_yuv420(canvas, YuvMatrix::bt709, planes.data());
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/canvas.h"

enum class YuvMatrix { bt601, bt709 };

// BT.709 from 720 rows up (the HD sizes), BT.601 below.
YuvMatrix yuv_matrix_for_height(int height);
size_t yuv420_bytes(int width, int height);
void rgb_to_yuv420(const Canvas* rgb, YuvMatrix matrix, uint8_t* planes);

// The same planes for a frame of width x height that holds `source`
// enlarged k times at (x, y) on black, made from the source's pixels
// alone: each 2 x 2 block lies in one enlarged pixel when k, x and y are
// even (yuv420_blocks_fit), so every value is converted once.
bool yuv420_blocks_fit(int k, int x, int y);
void blocks_to_yuv420(const Canvas* source, int width, int height, int x, int y, int k, YuvMatrix matrix,
                      uint8_t* planes);
