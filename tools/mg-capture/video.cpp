/*
 * Encodes raw frames to a video by running ffmpeg as a child process and writing the frames to its
 * standard input. A table ties each extension to a container and codecs; the problem and check
 * functions test the user's choices against it before anything starts. video_start then builds the
 * command line and spawns ffmpeg, video_write feeds it one frame at a time, and video_finish
 * closes the pipe, waits and renames the partial file. Failures in video_write and video_finish
 * gather ffmpeg's own messages and then call video_abandon, which leaves no child or descriptor
 * behind in the VideoEncoder.
 */
#include "video.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "frame_rate.h"
#include "outputs.h"

extern char** environ;

namespace {

// encoder_arguments tells the codecs apart by the addresses of these objects, so a format must
// point at them and not at copies.
const VideoCodec kH264{"H.264", "libx264", true, 18, 51, "veryfast"};
const VideoCodec kVp9{"VP9", "libvpx-vp9", true, 31, 63, "veryfast"};
// The -1 and nullptr make video_quality_problem and video_preset_problem refuse any setting for
// this codec.
const VideoCodec kFfv1{"FFV1", "ffv1", false, -1, -1, nullptr};
const AudioCodec kAac{"AAC", "aac", "192k"};
const AudioCodec kOpus{"Opus", "libopus", "160k"};
const AudioCodec kFlac{"FLAC", "flac", nullptr};

// Extensions are in lower case with the dot, as video_format_for compares them. An extension may
// stand twice, once for each value of lossless.
const VideoFormat kFormats[] = {
    {".mp4", false, "mp4", &kH264, &kAac},       //
    {".mov", false, "mov", &kH264, &kAac},       //
    {".mkv", false, "matroska", &kH264, &kAac},  //
    {".mkv", true, "matroska", &kFfv1, &kFlac},  //
    {".webm", false, "webm", &kVp9, &kOpus},     //
};

// VP9's deadline and cpu-used for each preset name, in kVideoPresets' order.
struct Vp9Speed {
    const char* deadline;
    const char* cpu_used;
};
// Indexed by preset_index, so it needs one entry for each name in kVideoPresets: "veryfast" is
// index 2 and gives good with cpu-used 5.
const Vp9Speed kVp9Speeds[] = {{"realtime", "8"}, {"realtime", "7"}, {"good", "5"},
                               {"good", "4"},     {"good", "3"},     {"good", "2"},
                               {"good", "1"},     {"good", "0"},     {"best", "0"}};

std::string lower(std::string s) {
    // The cast matters: tolower is undefined for a negative char, which a byte of a non-ASCII name
    // can be.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int preset_index(const std::string& preset) {
    for (int i = 0; i < kVideoPresetCount; ++i)
        if (preset == kVideoPresets[i]) return i;
    return -1;
}

// The last lines ffmpeg wrote to its standard error, on one line.
std::string last_messages(int fd) {
    if (fd < 0) return "";
    std::string text;
    char buffer[4096];
    // Only the last 4096 bytes are read, however much ffmpeg wrote. The descriptor shares its file
    // offset with ffmpeg's standard error, so this seek belongs after the child has ended.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, std::max<off_t>(0, size - off_t(sizeof buffer)), SEEK_SET);
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    // The last three lines at most, joined.
    size_t from = text.size();
    // Each pass steps back to the previous newline. With lines a, b, c and d it stops at the one
    // after a, leaving "b c d"; with fewer than three newlines it reaches npos and the whole text
    // stays.
    for (int lines = 0; lines < 3 && from != std::string::npos && from > 0; ++lines)
        from = text.rfind('\n', from - 1);
    text = text.substr(from == std::string::npos ? 0 : from + 1);
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// status is the raw value from waitpid, not an exit code, so it has to go through the W macros.
std::string exit_text(int status) {
    if (WIFEXITED(status)) return "ffmpeg ended with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("ffmpeg was stopped by signal ") + strsignal(WTERMSIG(status));
    return "ffmpeg ended";
}

// Starts the program with standard input, output and error on the given
// descriptors (-1: left as they are), in its own process group so that
// a Ctrl-C at the terminal reaches mg-capture alone.
int spawn(const std::vector<std::string>& arguments, int in, int out, int err, pid_t* child) {
    // argv needs writable strings, so the arguments are copied; args must not change after this,
    // as argv points into its strings.
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 stay open across exec even when the original descriptor is marked
    // close-on-exec, so the child gets just the ends meant for it.
    if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
    if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
    if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    // Group 0 means a new group with the child's own process id.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    // A signal ignored in this process would stay ignored in the child across exec, so these two
    // are put back to their default action.
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // posix_spawn does not search PATH, so the first argument must be a path, as find_ffmpeg
    // returns. It returns the error number itself, which is why callers pass rc and not errno to
    // strerror.
    const int rc = posix_spawn(child, args[0].c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

// A file without a name for a child's messages.
int message_file() {
    const std::string path = temporary_file("mg-capture-messages");
    if (path.empty()) return -1;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ::unlink(path.c_str());
    return fd;
}

// Reads v->messages, so video_write and video_finish call this before video_abandon, which closes
// that descriptor and removes the partial file.
std::string failure(const VideoEncoder* v, const std::string& step, const std::string& detail) {
    std::string text = "the video " + v->path + " failed while " + step + ": " + detail;
    const std::string said = last_messages(v->messages);
    if (!said.empty()) text += " (ffmpeg: " + said + ")";
    return text + "; the partial file was removed";
}

std::vector<std::string> encoder_arguments(const VideoSettings& s) {
    const VideoFormat* f = s.format;
    const VideoCodec* c = f->video;
    std::vector<std::string> a = {"-c:v", c->encoder};
    // Stays empty for a codec without presets, whose branch below does not use it.
    const std::string preset = s.preset.empty() && c->preset_default ? c->preset_default : s.preset;
    const std::string quality = std::to_string(s.quality >= 0 ? s.quality : c->quality_default);
    if (c == &kH264) {
        a.insert(a.end(), {"-preset", preset, "-crf", quality});
    } else if (c == &kVp9) {
        // The preset must have passed video_preset_problem: an unknown name gives index -1, which
        // is no entry of the table.
        const Vp9Speed& speed = kVp9Speeds[preset_index(preset)];
        // For VP9 a bitrate of 0 makes -crf a constant quality instead of a cap on quality under a
        // target bitrate.
        a.insert(a.end(), {"-crf", quality, "-b:v", "0", "-deadline", speed.deadline, "-cpu-used", speed.cpu_used,
                           "-row-mt", "1"});
    } else {
        // A group size of 1 makes every frame a key frame, and slicecrc stores a checksum with
        // each slice.
        a.insert(a.end(), {"-level", "3", "-g", "1", "-slices", "4", "-slicecrc", "1"});
    }
    // The tags say what the frames are: Y'CbCr of the matrix they were
    // made with, limited range; or RGB with the sRGB curve, full range.
    if (c->yuv) {
        const char* m = video_matrix(s.height) == YuvMatrix::bt709 ? "bt709" : "smpte170m";
        a.insert(a.end(), {"-colorspace", m, "-color_primaries", m, "-color_trc", m, "-color_range", "tv"});
    } else {
        a.insert(a.end(), {"-colorspace", "rgb", "-color_primaries", "bt709", "-color_trc", "iec61966-2-1",
                           "-color_range", "pc"});
    }
    return a;
}

}  // namespace

// The order is shared with kVp9Speeds. The extern declarations in the header give these constants
// external linkage, which a const at namespace scope would otherwise lack.
const char* const kVideoPresets[] = {"ultrafast", "superfast", "veryfast", "faster",  "fast",
                                     "medium",    "slow",      "slower",   "veryslow"};
const int kVideoPresetCount = int(std::size(kVideoPresets));

const VideoFormat* video_format_for(const std::string& path, bool lossless, std::string* error) {
    const std::string extension = lower(std::filesystem::path(path).extension().string());
    // Tells two failures apart: clip.avi matches no entry, while clip.webm with lossless matches
    // the extension but not the flag.
    bool known = false;
    for (const VideoFormat& f : kFormats) {
        if (extension != f.extension) continue;
        known = true;
        if (f.lossless == lossless) return &f;
    }
    if (!known)
        *error = "--video " + path + ": the extension chooses the format: .mp4, .mov or .mkv (H.264 and AAC), "
                 ".webm (VP9 and Opus), .mkv with --lossless (FFV1 and FLAC)";
    else
        *error = "--lossless goes with a .mkv video (FFV1 and FLAC)";
    return nullptr;
}

std::string video_preset_problem(const VideoFormat* format, const std::string& preset) {
    if (!format->video->preset_default)
        return std::string("--preset: a ") + format->video->name + " video has no speed setting";
    // An empty preset is a problem here, although VideoSettings takes it as the default, so call
    // this only for a preset that was given.
    if (preset_index(preset) >= 0) return "";
    std::string names;
    for (int i = 0; i < kVideoPresetCount; ++i) names += std::string(i ? ", " : "") + kVideoPresets[i];
    return "--preset needs one of " + names;
}

std::string video_quality_problem(const VideoFormat* format, int quality) {
    const VideoCodec* c = format->video;
    if (c->quality_default < 0) return std::string("--quality: a ") + c->name + " video is lossless";
    // Both ends are allowed: H.264 takes 0 to 51. The -1 that means "default" in VideoSettings is
    // refused here.
    if (quality < 0 || quality > c->quality_worst)
        return std::string("--quality for ") + c->name + " needs a whole number from 0 (best) to " +
               std::to_string(c->quality_worst) + " (default " + std::to_string(c->quality_default) + ")";
    return "";
}

std::string find_ffmpeg() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The test is <= so that an empty entry at the end counts too: "/bin:" has size 5, and after
    // "/bin" start is 5, which gives "./ffmpeg". After the last entry start is size + 1 and the
    // loop ends.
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

// The checks go from cheap to costly, and the first that fails sets the error. ffmpeg is run only
// once the folder has passed.
bool video_check(const VideoFormat* format, const std::string& path, std::string* error) {
    const std::string program = find_ffmpeg();
    if (program.empty()) {
        *error = "--video needs the ffmpeg program, which is not installed (Debian package ffmpeg); "
                 "--png and --wav write the frames and the sound without it";
        return false;
    }
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // With an error code, is_directory returns false on failure instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        *error = "the folder " + folder.string() + " for the video does not exist";
        return false;
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        *error = "the folder " + folder.string() + " for the video cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    // The list of encoders ffmpeg was built with.
    int fds[2];
    if (::pipe(fds) != 0) {
        *error = std::string("cannot make a pipe to ffmpeg: ") + std::strerror(errno);
        return false;
    }
    const int null = ::open("/dev/null", O_WRONLY);
    pid_t child = -1;
    const int rc = spawn({program, "-hide_banner", "-encoders"}, -1, fds[1], null, &child);
    ::close(fds[1]);
    // The parent's write end had to be closed after the spawn, or the read below would never see
    // the end of the list.
    if (null >= 0) ::close(null);
    std::string list;
    if (rc == 0) {
        char buffer[4096];
        ssize_t n;
        // The list is read to its end before waitpid: ffmpeg could block on a full pipe and never
        // exit if the wait came first.
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) list.append(buffer, size_t(n));
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    ::close(fds[0]);
    if (rc != 0) {
        *error = "cannot start " + program + ": " + std::strerror(rc);
        return false;
    }
    for (const auto& [encoder, name] : {std::pair{format->video->encoder, format->video->name},
                                        std::pair{format->audio->encoder, format->audio->name}}) {
        // The spaces on both sides match a whole word, so "aac" is not found inside a longer name
        // such as "libfdk_aac".
        if (list.find(std::string(" ") + encoder + " ") == std::string::npos) {
            *error = std::string("a ") + format->extension + " video needs ffmpeg's " + encoder + " encoder (" +
                     name + "), which " + program + " does not have";
            return false;
        }
    }
    return true;
}

size_t video_frame_bytes(const VideoFormat* format, int width, int height) {
    // The cast makes the whole product size_t. A 1920 x 1080 bgr0 frame takes 8294400 bytes.
    return format->video->yuv ? yuv420_bytes(width, height) : size_t(width) * height * 4;
}

// encoder_arguments tags the stream from this same function, so frames converted with another
// matrix would show wrong colours.
YuvMatrix video_matrix(int height) { return yuv_matrix_for_height(height); }

// The order of the arguments matters to ffmpeg: options before an -i describe that input, and
// those after the last input describe the output. The pipe is input 0 and the sound, if there is
// one, input 1, which the -map options rely on. The -y lets it overwrite a partial file left from
// before.
bool video_start(VideoEncoder* v, const VideoSettings& s, std::string* error) {
    v->path = s.path;
    v->partial = s.path + ".part";
    v->frames = s.frames;
    v->written = 0;
    const std::string program = find_ffmpeg();
    const VideoFormat* f = s.format;
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    // The input's rate is the exact fraction, so the stream carries it.
    std::vector<std::string> args = {program, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                     "-f", "rawvideo", "-pixel_format", f->video->yuv ? "yuv420p" : "bgr0",
                                     "-video_size", size, "-framerate", frame_rate_text(s.rate), "-i", "pipe:0"};
    if (!s.sound_wav.empty()) args.insert(args.end(), {"-i", s.sound_wav});
    args.insert(args.end(), {"-map", "0:v"});
    if (!s.sound_wav.empty()) {
        args.insert(args.end(), {"-map", "1:a", "-c:a", f->audio->encoder});
        if (f->audio->bitrate) args.insert(args.end(), {"-b:a", f->audio->bitrate});
    }
    const std::vector<std::string> encoder = encoder_arguments(s);
    args.insert(args.end(), encoder.begin(), encoder.end());
    // faststart moves the index to the front of the file, so playback can begin before all of it
    // is loaded. std::string makes this compare the text and not the pointers.
    if (std::string(f->muxer) == "mp4" || std::string(f->muxer) == "mov")
        args.insert(args.end(), {"-movflags", "+faststart"});
    // The muxer has to be named, as ffmpeg cannot tell the container from a name ending in
    // ".part".
    args.insert(args.end(), {"-f", f->muxer, v->partial});

    v->messages = message_file();
    int fds[2];
    if (::pipe(fds) != 0) {
        *error = failure(v, "starting ffmpeg", std::string("cannot make a pipe: ") + std::strerror(errno));
        return false;
    }
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    // The write end is marked close-on-exec because a copy inside ffmpeg would hold its own input
    // open, and closing ours would not end the stream. Our read end is closed after the spawn, so
    // that a write fails once ffmpeg is gone instead of blocking.
    const int rc = spawn(args, fds[0], -1, v->messages, &v->child);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        // After a failed spawn the value in child is unspecified; -1 keeps video_abandon from
        // signalling it.
        v->child = -1;
        *error = failure(v, "starting ffmpeg", "cannot start " + program + ": " + std::strerror(rc));
        return false;
    }
    v->fd = fds[1];
    return true;
}

bool video_write(VideoEncoder* v, const void* frame, size_t bytes, std::string* error) {
    const uint8_t* at = static_cast<const uint8_t*>(frame);
    // A pipe may take only part of a frame at a time, so the loop goes on from where the last
    // write stopped, and blocks while ffmpeg is busy.
    while (bytes > 0) {
        const ssize_t n = ::write(v->fd, at, bytes);
        if (n < 0 && errno == EINTR) continue;
        // A closed pipe gets here only if this process ignores or handles SIGPIPE, whose default
        // action would end it at the write.
        if (n <= 0) {
            // ffmpeg stopped reading: it has ended, or is about to.
            ::close(v->fd);
            v->fd = -1;
            int status = 0;
            ::waitpid(v->child, &status, 0);
            // The child has been reaped and its id may be used again, so video_abandon must not
            // signal it.
            v->child = -1;
            *error = failure(v,
                             "encoding frame " + std::to_string(v->written + 1) + " of " + std::to_string(v->frames),
                             exit_text(status));
            video_abandon(v);
            return false;
        }
        at += n;
        bytes -= size_t(n);
    }
    // Counts whole frames only, so the message above names the frame in progress as written + 1.
    v->written += 1;
    return true;
}

bool video_finish(VideoEncoder* v, std::string* error) {
    // Closing the pipe is what tells ffmpeg that the frames have ended; waiting before it would
    // hang.
    if (v->fd >= 0) ::close(v->fd);
    v->fd = -1;
    int status = 0;
    // A failed wait becomes -1, which is not a normal exit, so the failure branch below runs.
    if (v->child > 0 && ::waitpid(v->child, &status, 0) < 0) status = -1;
    v->child = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = failure(v, "finishing the file", exit_text(status));
        video_abandon(v);
        return false;
    }
    // Both names are in the same folder, so the rename replaces an older file in one step, and
    // only after ffmpeg has succeeded.
    if (std::rename(v->partial.c_str(), v->path.c_str()) != 0) {
        *error = failure(v, "putting the finished file in place", std::strerror(errno));
        video_abandon(v);
        return false;
    }
    if (v->messages >= 0) ::close(v->messages);
    v->messages = -1;
    return true;
}

void video_abandon(VideoEncoder* v) {
    if (v->fd >= 0) ::close(v->fd);
    v->fd = -1;
    // The test also guards kill: an id of -1 would signal every process this one may signal.
    // Waiting afterwards means ffmpeg no longer writes when the partial file is removed.
    if (v->child > 0) {
        ::kill(v->child, SIGTERM);
        int status = 0;
        ::waitpid(v->child, &status, 0);
    }
    v->child = -1;
    if (!v->partial.empty()) std::remove(v->partial.c_str());
    if (v->messages >= 0) ::close(v->messages);
    // Descriptors and child are all -1 now, so a second call does not close or signal anything
    // again.
    v->messages = -1;
}
