// picture_files.h - helpers of the picture tests: reference decodes, working
// directories and small files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/directories.h"

struct Image;

// A binary PPM (P6, maxval 255): width, height and RGB triples.
struct Ppm {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};
bool read_ppm(const std::string& path, Ppm* out);

// Counts the pixels of a loaded 32-bit picture that differ from the
// reference (colour bytes or a fourth byte other than 0); -1 on a size
// mismatch.
long count_pixel_differences(const Image& image, const Ppm& reference);

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_bytes(const std::string& path);  // empty when it cannot be read
