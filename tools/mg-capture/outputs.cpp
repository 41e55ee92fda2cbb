/*
 * Builds the numbered paths of PNG frames, streams 16-bit stereo samples into a WAV file and makes
 * temporary files. A WavWriter goes through wav_open, wav_write calls and wav_close, in that
 * order. The WAV header stands first but depends on the length, so it is written with a size of
 * zero and written again at the end.
 */
#include "outputs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "display/png_file.h"

// Six digits keep the names in frame order up to 999999; larger numbers just grow longer, and the
// buffer holds any int64_t.
std::string png_frame_path(const std::string& dir, int64_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(frame));
    return dir + name;
}

bool write_png_frame(const Canvas* canvas, const std::string& dir, int64_t frame, std::string* error) {
    return write_png(canvas, png_frame_path(dir, frame), error);
}

namespace {

void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put_u16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void wav_header(uint8_t* h, int frequency, uint32_t data_bytes) {
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes: 44 - 8 = 36 bytes of header, plus the samples.
    put_u32(h + 4, 36 + data_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_u32(h + 16, 16);
    put_u16(h + 20, 1);  // PCM
    put_u16(h + 22, 2);  // stereo
    put_u32(h + 24, uint32_t(frequency));
    // Bytes per second: a frame is two 16-bit samples, 4 bytes, so 44100 Hz gives 176400.
    put_u32(h + 28, uint32_t(frequency) * 4);
    put_u16(h + 32, 4);
    put_u16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put_u32(h + 40, data_bytes);
}

}  // namespace

bool wav_open(WavWriter* w, const std::string& path, int frequency, std::string* error) {
    w->file = std::fopen(path.c_str(), "wb");
    w->path = path;
    w->frames = 0;
    w->frequency = frequency;
    w->error_number = 0;
    if (!w->file) {
        *error = "cannot write " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    uint8_t header[44];
    wav_header(header, frequency, 0);
    std::fwrite(header, 1, sizeof header, w->file);
    return true;
}

void wav_write(WavWriter* w, const int16_t* frames, int count) {
    // The file is little-endian, as the machines this runs on.
    if (std::fwrite(frames, 4, size_t(count), w->file) != size_t(count) && !w->error_number)
        w->error_number = errno;
    w->frames += count;
}

bool wav_close(WavWriter* w, std::string* error) {
    if (!w->file) return false;
    uint8_t header[44];
    wav_header(header, w->frequency, uint32_t(w->frames * 4));
    // The stream's error flag stays set after a short write, so a failure in wav_write also fails
    // the close, with the errno kept from then.
    const bool ok = std::fseek(w->file, 0, SEEK_SET) == 0 &&
                    std::fwrite(header, 1, sizeof header, w->file) == sizeof header &&
                    !std::ferror(w->file);
    const bool closed = std::fclose(w->file) == 0;
    w->file = nullptr;
    if (!w->error_number && (!ok || !closed)) w->error_number = errno;
    if (!ok || !closed) *error = "cannot write " + w->path + " (" + std::strerror(w->error_number) + ")";
    return ok && closed;
}

std::string temporary_file(const char* stem) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "-XXXXXX";
    // mkstemp replaces the six X in place, so pattern then holds the real path.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return "";
    ::close(fd);
    return pattern;
}
