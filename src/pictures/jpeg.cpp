#include "pictures/jpeg.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include <jpeglib.h>

#include "display/image.h"
#include "platform/data_file.h"
#include "runtime/message.h"

static_assert(JPEG_LIB_VERSION == 62, "the loader is written for the libjpeg 6b interface");

namespace {

// Samples red, green, blue become the bytes blue, green, red, 0.
void store_row(const JSAMPLE* samples, int width, uint8_t* out) {
    for (int i = 0; i < width; ++i, samples += 3, out += 4) {
        out[0] = samples[2];
        out[1] = samples[1];
        out[2] = samples[0];
        out[3] = 0;
    }
}

[[noreturn]] void refuse(const char* path, const char* what) {
    const std::string text = std::string("JPG loader error: ") + path + ": " + what;
    message_and_exit(text.c_str());
}

}  // namespace

int load_jpeg(Image* image, const char* path, int format) {
    (void)format;  // always 32-bit
    FILE* file = open_data_file(path);
    if (!file) return -1;

    jpeg_decompress_struct decoder;
    jpeg_error_mgr errors;
    decoder.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decoder);
    jpeg_stdio_src(&decoder, file);
    jpeg_read_header(&decoder, TRUE);
    // Left alone, a grayscale file comes out with one sample per pixel.
    if (decoder.jpeg_color_space == JCS_GRAYSCALE) decoder.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoder);

    const int width = static_cast<int>(decoder.output_width);
    const int height = static_cast<int>(decoder.output_height);
    if (decoder.output_components != 3) refuse(path, "only colour and grayscale pictures are read");
    if (static_cast<int64_t>(width) * height > std::numeric_limits<int>::max() / 4)
        refuse(path, "picture too large");

    auto* data = new uint8_t[static_cast<size_t>(width) * height * 4]();
    image_attach_pixels(image, path, width, height, IMAGE_CANVAS32, data);
    delete[] image->palette;
    image->palette = nullptr;

    JSAMPARRAY row = (*decoder.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoder),
                                                 JPOOL_IMAGE, decoder.output_width * 3, 1);
    uint8_t* out = data;
    while (decoder.output_scanline < decoder.output_height) {
        if (jpeg_read_scanlines(&decoder, row, 1) != 1) break;  // a stdio source never suspends
        store_row(row[0], width, out);
        out += static_cast<size_t>(width) * 4;
    }

    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    std::fclose(file);
    return 0;
}
