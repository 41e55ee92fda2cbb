// effect_files.h - the picture loading that the 2D effects' checked loads
// share: a fresh picture is read and checked first, and only then takes
// the place of the old one, so a failure keeps what the effect had.
//
//   Image fresh;
//   ReadResult read = load_effect_picture("tun.jpg", &fresh, "warmhole", "warmhole error: texture not found");
//   if (read.ok && !sides_fit(fresh)) read = read_failuref(...);
//   if (!read.ok) { image_release(&fresh); return read; }
//   take_picture(&texture, &fresh);
#pragma once

#include "display/image.h"
#include "platform/message.h"

// A 32-bit picture into *fresh. A file that cannot be opened gives, when
// `who` is given, a line naming it ("warmhole: the texture "tun.jpg"
// cannot be opened") and missing_text in place of the loader's message,
// still marked missing.
ReadResult load_effect_picture(const char* file, Image* fresh, const char* who = nullptr,
                               const char* missing_text = nullptr);

// A JPG or PCX picture whose sides are powers of two from 8 to 1024 (the
// textured span routines mask by them) into *image, read as a side
// picture: "WHO error: WHAT not found: FILE" when it cannot be opened,
// "WHO error: FILE is not a JPG or PCX picture with sides of 8, 16, ...
// 1024" (the picture released) when it is not one.
ReadResult load_span_texture(const char* file, Image* image, const char* who, const char* what);

// The old picture released, the fresh one in its place (fresh is left empty).
void take_picture(Image* picture, Image* fresh);

bool power_of_two(int value);

// Case-insensitive name comparison, as the data files are named.
bool same_file_name(const char* a, const char* b);
