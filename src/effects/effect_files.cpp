/*
 * Loads pictures for effects into a separate Image, checks them, and releases those that fail a
 * check here. A caller fills a fresh Image, tests it further if needed, and then lets take_picture
 * move its pixels into the effect.
 */
#include "effects/effect_files.h"

#include <strings.h>

#include "assets/side_files.h"
#include "pictures/jpeg.h"

namespace {

// n & (n - 1) clears the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves 64.
bool span_texture_side(int n) { return n >= 8 && n <= 1024 && (n & (n - 1)) == 0; }

}  // namespace

ReadResult load_effect_picture(const char* file, Image* fresh, const char* who, const char* missing_text) {
    ReadResult read = load_jpeg(fresh, file, IMAGE_CANVAS32);
    if (read.ok && !image_canvas(fresh)) read = read_failuref("%s: the picture has no pixels", file);
    if (read.missing && who) {
        read = read_failure_about(read_failure(missing_text), "%s: the texture \"%s\" cannot be opened", who, file);
        read.missing = true;
    }
    if (!read.ok) image_release(fresh);
    return read;
}

ReadResult load_span_texture(const char* file, Image* image, const char* who, const char* what) {
    bool read = false;
    ReadResult r = load_side_picture(image, file, &read);
    if (r.missing) return read_failuref("%s error: %s not found: %s", who, what, file);
    if (!r.ok) return r;
    if (!read || !span_texture_side(image->width) || !span_texture_side(image->height)) {
        image_release(image);
        return read_failuref("%s error: %s is not a JPG or PCX picture with sides of 8, 16, ... 1024", who, file);
    }
    return r;
}

// Emptying fresh leaves one owner, so releasing fresh later cannot free the pixels that picture
// now holds.
void take_picture(Image* picture, Image* fresh) {
    image_release(picture);
    *picture = *fresh;
    *fresh = Image{};
}

bool power_of_two(int v) { return v > 0 && (v & (v - 1)) == 0; }

bool same_file_name(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }
