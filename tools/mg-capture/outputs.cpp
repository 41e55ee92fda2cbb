#include "outputs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "display/png_file.h"

extern char** environ;

void scaled_frame_init(ScaledFrame* s, int width, int height, int scale) {
    s->scale = scale;
    if (scale > 1) canvas_allocate(&s->canvas, width * scale, height * scale);
}

const Canvas* scaled_frame_fill(ScaledFrame* s, const Canvas* source) {
    if (s->scale <= 1) return source;
    const int k = s->scale;
    for (int y = 0; y < source->height; ++y) {
        const uint32_t* in = source->pixels + source->rows[y];
        uint32_t* out = s->canvas.pixels + s->canvas.rows[y * k];
        for (int x = 0; x < source->width; ++x)
            for (int i = 0; i < k; ++i) out[x * k + i] = in[x];
        for (int i = 1; i < k; ++i)
            std::memcpy(out + size_t(i) * s->canvas.width, out, sizeof(uint32_t) * s->canvas.width);
    }
    return &s->canvas;
}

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
    put_u32(h + 4, 36 + data_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_u32(h + 16, 16);
    put_u16(h + 20, 1);  // PCM
    put_u16(h + 22, 2);  // stereo
    put_u32(h + 24, uint32_t(frequency));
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
    std::fwrite(frames, 4, size_t(count), w->file);
    w->frames += count;
}

bool wav_close(WavWriter* w, std::string* error) {
    if (!w->file) return false;
    uint8_t header[44];
    wav_header(header, w->frequency, uint32_t(w->frames * 4));
    const bool ok = std::fseek(w->file, 0, SEEK_SET) == 0 &&
                    std::fwrite(header, 1, sizeof header, w->file) == sizeof header &&
                    !std::ferror(w->file);
    const bool closed = std::fclose(w->file) == 0;
    w->file = nullptr;
    if (!ok || !closed) *error = "cannot write " + w->path;
    return ok && closed;
}

std::string find_ffmpeg() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/ffmpeg";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

bool video_open(VideoPipe* v, const std::string& path, int width, int height, int fps,
                const std::string& sound_wav, std::string* error) {
    const std::string program = find_ffmpeg();
    if (program.empty()) {
        *error = "--video needs the ffmpeg program, which is not installed (Debian package ffmpeg); "
                 "--png and --wav write the frames and the sound without it";
        return false;
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string rate = std::to_string(fps);
    // Memory order of a pixel is blue, green, red, unused: ffmpeg's bgr0.
    std::vector<std::string> args = {program, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                     "-f", "rawvideo", "-pixel_format", "bgr0", "-video_size", size,
                                     "-framerate", rate, "-i", "pipe:0"};
    if (!sound_wav.empty()) args.insert(args.end(), {"-i", sound_wav});
    args.insert(args.end(), {"-map", "0:v"});
    if (!sound_wav.empty()) args.insert(args.end(), {"-map", "1:a", "-c:a", "aac", "-b:a", "192k"});
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "16", "-pix_fmt", "yuv420p",
                             "-movflags", "+faststart", path});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe(fds) != 0) {
        *error = std::string("cannot make a pipe to ffmpeg: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const int rc = posix_spawn(&v->child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        *error = "cannot start " + program + ": " + std::strerror(rc);
        return false;
    }
    v->fd = fds[1];
    v->path = path;
    return true;
}

bool video_write(VideoPipe* v, const Canvas* canvas, std::string* error) {
    const uint8_t* bytes = canvas->bytes;
    size_t left = size_t(canvas->size) * 4;
    while (left > 0) {
        const ssize_t n = ::write(v->fd, bytes, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = "ffmpeg stopped taking frames for " + v->path;
            return false;
        }
        bytes += n;
        left -= size_t(n);
    }
    return true;
}

bool video_close(VideoPipe* v, std::string* error) {
    if (v->fd >= 0) ::close(v->fd);
    v->fd = -1;
    int status = 0;
    if (v->child > 0 && ::waitpid(v->child, &status, 0) < 0) status = -1;
    v->child = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "ffmpeg could not write " + v->path;
        return false;
    }
    return true;
}
