/*
 * Writes a Canvas to disk through libpng, one converted row at a time, and reports failure by
 * returning false with a message in error.
 */
#include "display/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "display/canvas.h"

bool write_png(const Canvas* canvas, const std::string& path, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Made before setjmp, so a jump back from libpng leaves it intact and its destructor still
    // runs on return.
    std::vector<png_byte> row(size_t(canvas->width) * 3);
    // A libpng error in a later call jumps back here, and this branch then frees both structs and
    // closes the file.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        *error = "cannot write the PNG " + path;
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(canvas->width), png_uint_32(canvas->height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < canvas->height; ++y) {
        const uint32_t* px = canvas->pixels + canvas->rows[y];
        for (int x = 0; x < canvas->width; ++x) {
            row[size_t(x) * 3 + 0] = png_byte(px[x] >> 16);
            row[size_t(x) * 3 + 1] = png_byte(px[x] >> 8);
            row[size_t(x) * 3 + 2] = png_byte(px[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can show up this late.
    if (std::fclose(f) != 0) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}
