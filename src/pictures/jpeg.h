// jpeg.h - reads a JPEG file into an Image of 32-bit Canvas pixels.
//
//   Image picture;
//   exit_on_failure(load_jpeg(&picture, "feat1.jpg", IMAGE_CANVAS32));   // the show
//   Canvas* view = image_canvas(&picture);
//
// Returns ok when the picture was read, and a failure when the file cannot
// be opened ("JPG loader error: file not found!" with `missing` set: callers
// with a message of their own word it), is refused, or its name is longer
// than 35 characters (image_check_name); the Image is then untouched. The file is
// found through open_data_file(), so "FEAT1.JPG" also opens "feat1.jpg";
// the Image keeps the name exactly as passed (at most 35 characters).
//
// The format argument is accepted for symmetry with load_pcx() and not
// used: the result is always IMAGE_CANVAS32, pixels 0x00RRGGBB with the fourth
// byte 0. Grayscale files are converted to RGB by the library.
//
// Data the library cannot decode, and data that ends before the picture
// does, are refused with "JPG loader error: NAME:" and libjpeg's own
// message; the decoder, the file and the pixels are released first. Other corrupt-data warnings keep the picture:
// the first is printed on standard error with the file's name.
//
// Memory is bounded before decoding: a header claiming more than
// kJpegMaxSide pixels in either direction is refused ("JPG loader error:
// NAME: the header claims WxH pixels; ..."), and libjpeg's own memory
// (the coefficients of a progressive file) is held to kJpegMaxLibraryMemory;
// a file that needs more is refused with libjpeg's message. 4096 is almost
// thirteen times the 320-pixel frame: no picture or texture of the engine
// comes near it, and it holds the pixels of any picture read to 64 MB.
//
// decode_jpeg does the same from bytes already in memory (the fuzz target
// uses it); `name` is stored as the picture's name and used in messages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/message.h"

struct Image;

constexpr int kJpegMaxSide = 4096;
// Room for the coefficients of a progressive 4096x4096 file at full colour
// resolution (3 x 2 bytes a pixel), and the library's tables.
constexpr long kJpegMaxLibraryMemory = 112L * 1024 * 1024;

ReadResult load_jpeg(Image* image, const char* path, int format);
ReadResult decode_jpeg(Image* image, const char* name, const uint8_t* bytes, size_t length);
