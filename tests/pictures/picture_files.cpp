/*
 * Reads and writes whole files through C stdio and compares a decoded picture with a reference
 * pixel by pixel. read_ppm fills the Ppm that count_pixel_differences takes as its reference.
 * Failure comes back as false, -1 or an empty vector.
 */
#include "pictures/picture_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "display/image.h"

bool read_ppm(const std::string& path, Ppm* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    int maxval = 0;
    // The one fgetc takes the single whitespace byte that ends the header. A trailing space in the
    // scanf format would also swallow leading pixel bytes that look like whitespace.
    const bool header = std::fscanf(f, "P6 %d %d %d", &out->width, &out->height, &maxval) == 3 &&
                        maxval == 255 && std::fgetc(f) != EOF;
    bool ok = false;
    if (header) {
        out->rgb.resize(static_cast<size_t>(out->width) * out->height * 3);
        ok = std::fread(out->rgb.data(), 1, out->rgb.size(), f) == out->rgb.size();
    }
    std::fclose(f);
    return ok;
}

long count_pixel_differences(const Image& image, const Ppm& reference) {
    if (image.width != reference.width || image.height != reference.height || !image.data) return -1;
    long differing = 0;
    for (int i = 0; i < image.size; ++i) {
        const uint8_t* p = image.data + i * 4;
        const uint8_t* r = reference.rgb.data() + i * 3;
        // The picture stores blue, green, red and the reference red, green, blue, so indices 0 and
        // 2 cross over.
        if (p[0] != r[2] || p[1] != r[1] || p[2] != r[0] || p[3] != 0) ++differing;
    }
    return differing;
}

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and data that fails to flush on closing counts
    // as a failure too.
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}
