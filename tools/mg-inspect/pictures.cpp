/*
 * Loads a JPEG or PCX file, fills a Report with its measures and a checksum, and on request writes
 * the pixels out as a PPM. inspect_picture holds the picture in an OwnedImage, so each return
 * frees it. The checksum and write_ppm read the same stored buffer, so both see the pixels as the
 * reader left them.
 */
#include "pictures.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "in_directory.h"
#include "owned.h"
#include "display/image.h"
#include "pictures/jpeg.h"
#include "pictures/pcx.h"

namespace {

// Expects four bytes per pixel and rows without padding: at a width of 320, row 2 starts at byte 2
// * 320 * 4 = 2560. PPM wants red first, hence the swap of bytes 0 and 2.
bool write_ppm(const Image& picture, const std::string& path, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *error = "cannot write " + path;
        return false;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", picture.width, picture.height);
    std::string row(static_cast<size_t>(picture.width) * 3, '\0');
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* p = picture.data + static_cast<size_t>(y) * picture.width * 4;
        for (int x = 0; x < picture.width; ++x, p += 4) {
            row[x * 3] = static_cast<char>(p[2]);
            row[x * 3 + 1] = static_cast<char>(p[1]);
            row[x * 3 + 2] = static_cast<char>(p[0]);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    if (std::fclose(f) != 0) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

uint32_t crc32_of(const uint8_t* bytes, size_t count) {
    static uint32_t table[256];
    // Entry 0 is 0 even in a filled table, so entry 1 tells whether it has been built.
    if (!table[1]) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    }
    // Starting from all ones makes leading zero bytes count; with count 0 the result is 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

bool inspect_picture(const std::string& path, PictureType type, const std::string& ppm_path,
                     Report* report, std::string* error) {
    OwnedImage owned;
    Image& picture = owned.image;
    ReadResult read;
    {
        // The directory object ends with this block, before write_ppm opens ppm_path.
        const InDirectoryOf in(path);
        read = type == PictureType::jpeg ? load_jpeg(&picture, in.base().c_str(), IMAGE_CANVAS32)
                                         : load_pcx(&picture, in.base().c_str(), IMAGE_CANVAS32);
    }
    if (!read.ok) {
        *error = read.missing ? "cannot open" : read.message;
        return false;
    }
    const size_t bytes = static_cast<size_t>(picture.size) * (picture.format == IMAGE_CANVAS32 ? 4 : 1);
    char checksum[16];
    std::snprintf(checksum, sizeof checksum, "%08x", crc32_of(picture.data, bytes));

    report->file = path;
    report->add("kind", "picture");
    report->add("type", type == PictureType::jpeg ? "jpeg" : "pcx");
    report->add("width", picture.width);
    report->add("height", picture.height);
    report->add("width_log2", picture.width_log2);
    report->add("height_log2", picture.height_log2);
    report->add("format", picture.format);
    if (picture.palette) report->add_json("palette", "256 colours", "256");
    report->add("crc32", checksum);
    if (!ppm_path.empty() && !write_ppm(picture, ppm_path, error)) return false;
    return true;
}
