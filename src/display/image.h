// image.h - a picture loaded from a file, with a Canvas view of its pixels.
//
// A new Image is empty (IMAGE_CANVAS32, no pixels). The picture loaders fill it;
// image_attach_pixels() is the one way they hand it its pixel block:
//
//   Image img;                               // empty
//   image_attach_pixels(&img, "a.jpg", w, h, IMAGE_CANVAS32, data);  // takes ownership
//   Canvas* view = image_canvas(&img);       // null unless complete
#pragma once

#include <cstdint>

#include "display/canvas.h"
#include "platform/message.h"

enum ImageFormat : uint8_t {
    IMAGE_INDEXED8 = 0,  // one palette index per pixel
    IMAGE_RGB24 = 1,     // three bytes per pixel
    IMAGE_CANVAS32 = 2,  // 32-bit Canvas pixels
};

constexpr int kImageNameCapacity = 36;  // 35 characters and the terminator

struct Image {
    int width = 0;
    int height = 0;
    int width_log2 = 0;
    int height_log2 = 0;
    int size = 0;
    char name[kImageNameCapacity] = {};
    uint8_t* data = nullptr;      // owned
    uint8_t* palette = nullptr;   // owned; 768 bytes, indexed pictures only
    uint8_t format = IMAGE_CANVAS32;
    Canvas canvas;                // view of data; owns nothing but its row table
};

// Index of the lowest set bit of value among bits 0 to 15, 16 when none is.
int lowest_set_bit16(int value);

// True when image is set and holds pixels. A side file that names a
// picture no loader reads keeps an empty Image in its place; nothing is
// ever painted from one.
bool image_has_pixels(const Image* image);

// The embedded canvas when the picture is complete, else null.
Canvas* image_canvas(Image* image);

// ok when name fits an Image (at most 35 characters), else the failure
// "Picture name longer than 35 characters: NAME". The loaders check it
// before they decode.
ReadResult image_check_name(const char* name);

// Stores name, sizes, log2 fields and format, takes ownership of data and
// builds the canvas view. The name must be at most 35 characters (else the
// program ends with the message of image_check_name).
void image_attach_pixels(Image* image, const char* name, int width, int height,
                         uint8_t format, uint8_t* data);

// Frees what a loader gave the Image (pixels, palette, row table) and makes
// it empty again. The show keeps its pictures to the end; tools and tests
// that load many release them.
void image_release(Image* image);
