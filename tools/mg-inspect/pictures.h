// pictures.h - the inspector's picture kind: JPEG and PCX files.
//
//   Report r;
//   std::string error;
//   if (!inspect_picture("wall.pcx", PictureType::pcx, "out.ppm", &r, &error)) ...
//
// Loads the file as the show does (32-bit pixels, data file lookup) and
// reports size, width_log2, height_log2, format and a CRC-32 of the stored
// pixel bytes (blue, green, red, 0 per pixel). With a PPM path it also
// writes the picture there as a binary PPM (P6).
//
// The name is loaded from the file's own directory, so that only the base
// name counts against the 35 characters a picture name may hold.
#pragma once

#include <cstdint>
#include <string>

#include "report.h"

enum class PictureType { jpeg, pcx };

bool inspect_picture(const std::string& path, PictureType type, const std::string& ppm_path,
                     Report* report, std::string* error);

// CRC-32 (the zlib polynomial) of bytes.
uint32_t crc32_of(const uint8_t* bytes, size_t count);
