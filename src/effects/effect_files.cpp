#include "effects/effect_files.h"

#include <strings.h>

#include "pictures/jpeg.h"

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

void take_picture(Image* picture, Image* fresh) {
    image_release(picture);
    *picture = *fresh;
    *fresh = Image{};
}

bool power_of_two(int v) { return v > 0 && (v & (v - 1)) == 0; }

bool same_file_name(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }
