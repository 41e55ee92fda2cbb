// png_file.h - writes a Canvas as an 8-bit RGB PNG file.
//
//   std::string error;
//   if (!write_png(canvas, "frame.png", &error)) ... error names the file
//
// Pixels 0x00RRGGBB; the fourth byte is left out.
#pragma once

#include <string>

struct Canvas;

bool write_png(const Canvas* canvas, const std::string& path, std::string* error);
