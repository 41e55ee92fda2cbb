// output.cpp - folder checks, JPEG encoding and progress of mg-dataset.
#include "output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "display/canvas.h"
#include "platform/message.h"

namespace {

[[noreturn]] void fail(const std::string& text) { message_and_exit(("mg-dataset: " + text).c_str()); }

void make_dirs(const std::string& dir) {
    // Starting at 1 keeps a leading slash from giving an empty part. For "build/data" the cuts
    // fall at 5 and 10, so "build" is made before "build/data", as mkdir creates one level only.
    for (size_t at = 1; at <= dir.size(); ++at) {
        if (at != dir.size() && dir[at] != '/') continue;
        const std::string part = dir.substr(0, at);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            fail("cannot create folder " + part + ": " + std::strerror(errno));
    }
    struct stat st{};
    // EEXIST is also what mkdir reports when a plain file has the name, so only this check tells a
    // folder from a file.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) fail(dir + " is not a folder");
}

std::string path_in(const Output* out, const char* name) { return out->dir + "/" + name; }

}  // namespace

Output open_output(const std::string& dir, int files_expected) {
    Output out;
    out.dir = dir.empty() ? "." : dir;
    while (out.dir.size() > 1 && out.dir.back() == '/') out.dir.pop_back();
    out.files_expected = files_expected;
    out.started = std::chrono::steady_clock::now();
    make_dirs(out.dir);
    // Creating a file in a folder takes both write and search permission on it.
    if (::access(out.dir.c_str(), W_OK | X_OK) != 0)
        fail("cannot write into " + out.dir + ": " + std::strerror(errno));
    return out;
}

std::vector<uint8_t> encode_jpeg(const Canvas* canvas, int quality) {
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    // This handler ends the process on a libjpeg error, so the calls below return no status to
    // test. It must be in place before the encoder is created.
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    // Null and 0 make libjpeg allocate and grow the buffer itself; it then belongs to this
    // function, which frees it below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = static_cast<JDIMENSION>(canvas->width);
    encoder.image_height = static_cast<JDIMENSION>(canvas->height);
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space and overwrite the other settings, so this call
    // stands after the former and before the latter.
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, quality, TRUE);
    encoder.dct_method = JDCT_ISLOW;
    encoder.optimize_coding = TRUE;
    jpeg_start_compress(&encoder, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(canvas->width) * 3);
    for (int y = 0; y < canvas->height; ++y) {
        const uint32_t* src = canvas->pixels + canvas->rows[y];
        for (int x = 0; x < canvas->width; ++x) {
            // Pixels are 0xRRGGBB and the cast keeps the low 8 bits: 0xFF8040 gives FF, 80, 40.
            row[x * 3 + 0] = static_cast<JSAMPLE>(src[x] >> 16);
            row[x * 3 + 1] = static_cast<JSAMPLE>(src[x] >> 8);
            row[x * 3 + 2] = static_cast<JSAMPLE>(src[x]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    // The last bytes are flushed here, so buffer and size are final only after this call.
    jpeg_finish_compress(&encoder);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&encoder);
    std::free(buffer);
    return bytes;
}

void write_jpeg(Output* out, const char* name, const Canvas* canvas) {
    write_bytes(out, name, encode_jpeg(canvas, kJpegQuality));
}

void write_bytes(Output* out, const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = path_in(out, name);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) fail("cannot write " + path + ": " + std::strerror(errno));
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the test, so the file is closed even after a short write, and errors
    // in flushing buffered data are caught too.
    if (std::fclose(f) != 0 || !wrote) fail("cannot write " + path + ": " + std::strerror(errno));
    ++out->files_written;
    out->bytes_written += bytes.size();
    report_progress(out);
}

void report_progress(Output* out) {
    const auto elapsed = std::chrono::steady_clock::now() - out->started;
    // Once the line has been shown, each later call redraws it.
    if (!out->progress_shown && elapsed < std::chrono::seconds(1)) return;
    out->progress_shown = true;
    std::fprintf(stderr, "\rmg-dataset: %d/%d files", out->files_written, out->files_expected);
    std::fflush(stderr);
}

void finish_output(Output* out) {
    // A run that never showed the line ends silently.
    if (out->progress_shown) {
        std::fprintf(stderr, "\rmg-dataset: %d/%d files, %llu bytes in %s\n", out->files_written,
                     out->files_expected, static_cast<unsigned long long>(out->bytes_written),
                     out->dir.c_str());
    }
}
