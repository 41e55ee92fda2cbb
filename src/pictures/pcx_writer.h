// pcx_writer.h - writes a canvas as a 24-bit PCX file: version 5, three
// planes (red, green, blue) of 8 bits, each row run-length encoded, what
// the PCX loader reads back pixel for pixel.
//
//   std::vector<uint8_t> bytes = encode_pcx(&canvas);
//   write_data_file("wall.pcx", bytes);          // platform/data_file.h
//
// Rows are written as exactly `width` bytes per plane, which is how the
// PCX loader takes them, and the header's bytes per line says so. Other
// readers want an even count there: keep widths even for them.
#pragma once

#include <cstdint>
#include <vector>

struct Canvas;

std::vector<uint8_t> encode_pcx(const Canvas* canvas);
