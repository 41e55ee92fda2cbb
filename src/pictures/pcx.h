// pcx.h - reads a PCX picture (run-length encoded, 8 bits per plane) into
// an Image.
//
//   Image texture;
//   const ReadResult read = load_pcx(&texture, "wall.pcx", IMAGE_CANVAS32);
//   if (!read.ok) ...   // read.message: what the show prints
//
// load_pcx returns ok when the file was read, and a failure when it cannot
// be opened ("PCX loader error: file not found!", `missing` set) or is
// refused; the Image is then untouched. The file is found through open_data_file(),
// so "WALL.PCX" also opens "wall.pcx"; the Image keeps the name as passed
// (at most 35 characters).
//
// Three planes (red, green, blue) give IMAGE_CANVAS32: 32-bit Canvas pixels
// 0x00RRGGBB. One plane is an indexed picture with the 256-colour palette
// of the file's last 768 bytes, after its 0x0C marker; `palette` keeps it
// with components shifted down to 0..63. Asked for IMAGE_CANVAS32 it is expanded through the palette as
// stored in the file (0..255) to 32-bit pixels; asked for any other format
// it stays IMAGE_INDEXED8, one index per pixel. The fourth byte of every 32-bit
// pixel is 0.
//
// The header's coordinates give the size; rows are taken as exactly
// `width` bytes per plane; the rows of an indexed picture end where its
// palette starts. A file that ends before the last row is refused ("PCX
// loader error: NAME: the file ends in row Y of H"). Headers the loader cannot
// read (an encoding byte other than 1, bits per pixel other than 8, a plane
// count other than 1 or 3, x_max below x_min or y_max below y_min, rows
// wider than 1024 pixels, no room for the palette, no 0x0C marker before
// the palette of an indexed picture, a size whose rows the file is too
// short to hold even at the best run-length packing) are refused with a
// "PCX loader error: NAME: ..." message before any pixel is allocated; so
// is a name longer than 35 characters (image_check_name).
//
// decode_pcx does the same from bytes already in memory (the fuzz target
// and the inspector use it); `name` is stored as the picture's name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/message.h"

struct Image;

ReadResult load_pcx(Image* image, const char* path, int format);
ReadResult decode_pcx(Image* image, const char* name, const uint8_t* bytes, size_t length, int format);

constexpr int kPcxHeaderSize = 128;
constexpr int kPcxPaletteSize = 768;
constexpr int kPcxRowCapacity = 1024;  // bytes of one decoded plane row
constexpr uint8_t kPcxPaletteMarker = 0x0C;  // the byte before the 256-colour palette
