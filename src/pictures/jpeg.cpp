#include "pictures/jpeg.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>  // the message codes

#include "display/image.h"
#include "platform/data_file.h"
#include "platform/message.h"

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

// libjpeg's error manager with a way back into load_jpeg: a fatal error (or
// data that ends early) jumps out of the library so that the decoder and the
// file are released before the loader reports the failure.
struct JpegErrors {
    jpeg_error_mgr library;  // first: libjpeg hands back a pointer to it
    std::jmp_buf escape;
    const char* path;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void leave_with_message(j_common_ptr decoder) {
    auto* errors = reinterpret_cast<JpegErrors*>(decoder->err);
    (*decoder->err->format_message)(decoder, errors->message);
    std::longjmp(errors->escape, 1);
}

// Warnings (level -1) about corrupt data keep the picture: many good files
// carry such bytes. The first is shown with the file's name, the rest only
// counted. Data that ends early is not a warning here: libjpeg would fill
// the rest of the picture with grey and call it a success.
void on_message(j_common_ptr decoder, int level) {
    if (level >= 0) return;  // trace output
    if (decoder->err->msg_code == JWRN_JPEG_EOF) leave_with_message(decoder);
    if (decoder->err->num_warnings++ > 0) return;
    char text[JMSG_LENGTH_MAX];
    (*decoder->err->format_message)(decoder, text);
    const auto* errors = reinterpret_cast<const JpegErrors*>(decoder->err);
    std::fprintf(stderr, "JPG loader warning: %s: %s\n", errors->path, text);
}

struct Decoded {
    int width = 0;
    int height = 0;
    uint8_t* pixels = nullptr;  // owned by the caller once set
    char refusal[96] = {};      // a refusal's text, when decode makes one
};

// Header to last scan line. Returns null, or why the picture is refused.
// libjpeg's own errors leave through errors->escape, so nothing here may
// need a destructor.
const char* decode(jpeg_decompress_struct* decoder, FILE* file, Decoded* out) {
    jpeg_stdio_src(decoder, file);
    jpeg_read_header(decoder, TRUE);
    // The size the header claims is refused before the decompressor
    // starts: for a progressive file it allocates the coefficients of the
    // whole picture there, gigabytes for a header of a few bytes.
    if (decoder->image_width > uint32_t(kJpegMaxSide) || decoder->image_height > uint32_t(kJpegMaxSide)) {
        std::snprintf(out->refusal, sizeof out->refusal, "the header claims %ux%u pixels; at most %dx%d are read",
                      decoder->image_width, decoder->image_height, kJpegMaxSide, kJpegMaxSide);
        return out->refusal;
    }
    decoder->mem->max_memory_to_use = kJpegMaxLibraryMemory;
    // Left alone, a grayscale file comes out with one sample per pixel.
    if (decoder->jpeg_color_space == JCS_GRAYSCALE) decoder->out_color_space = JCS_RGB;
    jpeg_start_decompress(decoder);

    const int width = static_cast<int>(decoder->output_width);
    const int height = static_cast<int>(decoder->output_height);
    if (decoder->output_components != 3) return "only colour and grayscale pictures are read";

    out->width = width;
    out->height = height;
    out->pixels = new uint8_t[static_cast<size_t>(width) * height * 4]();
    JSAMPARRAY row = (*decoder->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(decoder), JPOOL_IMAGE,
                                                  decoder->output_width * 3, 1);
    uint8_t* at = out->pixels;
    while (decoder->output_scanline < decoder->output_height) {
        if (jpeg_read_scanlines(decoder, row, 1) != 1) break;  // a stdio source never suspends
        store_row(row[0], width, at);
        at += static_cast<size_t>(width) * 4;
    }
    jpeg_finish_decompress(decoder);
    return nullptr;
}

}  // namespace

namespace {

// The file is closed here, whatever the outcome.
ReadResult read_jpeg(Image* image, const char* name, FILE* file) {
    jpeg_decompress_struct decoder;
    JpegErrors errors;
    decoder.err = jpeg_std_error(&errors.library);
    errors.library.error_exit = leave_with_message;
    errors.library.emit_message = on_message;
    errors.path = name;
    errors.message[0] = '\0';
    Decoded decoded;
    const char* refusal = nullptr;
    jpeg_create_decompress(&decoder);
    if (setjmp(errors.escape) == 0)
        refusal = decode(&decoder, file, &decoded);
    else
        refusal = errors.message;
    jpeg_destroy_decompress(&decoder);
    std::fclose(file);

    if (refusal) {
        delete[] decoded.pixels;
        return read_failuref("JPG loader error: %s: %s", name, refusal);
    }
    const ReadResult name_fits = image_check_name(name);
    if (!name_fits.ok) {
        delete[] decoded.pixels;
        return name_fits;
    }
    image_attach_pixels(image, name, decoded.width, decoded.height, IMAGE_CANVAS32, decoded.pixels);
    delete[] image->palette;
    image->palette = nullptr;
    return ReadResult{};
}

}  // namespace

ReadResult load_jpeg(Image* image, const char* path, int format) {
    (void)format;  // always 32-bit
    FILE* file = open_data_file(path);
    if (!file) {
        ReadResult missing = read_failure("JPG loader error: file not found!");
        missing.missing = true;
        return missing;
    }
    return read_jpeg(image, path, file);
}

ReadResult decode_jpeg(Image* image, const char* name, const uint8_t* bytes, size_t length) {
    // A stream over the bytes keeps the decoder on the same stdio source
    // as the files; an empty input is a one-byte stream read to its end.
    static const uint8_t kNothing = 0;
    FILE* stream = length > 0 ? fmemopen(const_cast<uint8_t*>(bytes), length, "rb")
                              : fmemopen(const_cast<uint8_t*>(&kNothing), 1, "rb");
    if (!stream) return read_failuref("JPG loader error: %s: out of memory", name);
    if (length == 0) std::fgetc(stream);
    return read_jpeg(image, name, stream);
}
