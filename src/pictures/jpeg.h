// jpeg.h - reads a JPEG file into an Image of 32-bit Canvas pixels.
//
//   Image picture;
//   if (load_jpeg(&picture, "feat1.jpg", 2) != 0) message_and_exit("...");
//   Canvas* view = image_canvas(&picture);
//
// Returns 0 when the picture was read and -1 when the file cannot be opened
// (the Image is then untouched; the caller words the message). The file is
// found through open_data_file(), so "FEAT1.JPG" also opens "feat1.jpg";
// the Image keeps the name exactly as passed (at most 35 characters).
//
// The format argument is accepted for symmetry with load_pcx() and not
// used: the result is always format 2, pixels 0x00RRGGBB with the fourth
// byte 0. Grayscale files are converted to RGB by the library.
//
// Data the library cannot decode, and data that ends before the picture
// does, end the load through message_and_exit with "JPG loader error: NAME:"
// and libjpeg's own message; the decoder and the file are released first,
// and the Image is untouched. Other corrupt-data warnings keep the picture:
// the first is printed on standard error with the file's name.
//
// decode_jpeg does the same from bytes already in memory (the fuzz target
// uses it); `name` is stored as the picture's name and used in messages.
#pragma once

#include <cstddef>
#include <cstdint>

struct Image;

int load_jpeg(Image* image, const char* path, int format);
void decode_jpeg(Image* image, const char* name, const uint8_t* bytes, size_t length);
