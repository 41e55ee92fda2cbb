// mg-capture - the offline renderer: plays the show by a fixed-step clock
// and writes what a viewer would see, frame-exactly, however long a frame
// takes to render.
//
// The show is built as the live player builds it (setup_offline_show: the
// loading picture in the frame buffer too), then drawn from its start with
// fixed_step_render (runtime/fixed_step.h): frames before --start are drawn
// and dropped, so every written frame equals the live show's frame with the
// same clock. Outputs hang off the frame loop:
// numbered PNG files, the ffmpeg program (through a pipe), a contact
// sheet, bench figures; the sound is decoded offline for the same span.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "display/display.h"
#include "effect_times.h"
#include "outputs.h"
#include "platform/message.h"
#include "platform/music.h"
#include "runtime/demo_script.h"
#include "runtime/fixed_step.h"
#include "runtime/show.h"
#include "runtime/show_files.h"
#include "sheet.h"
#include "timeline/timeline.h"

namespace {

const char kUsage[] =
    "usage: mg-capture [options] OUTPUT...\n"
    "\n"
    "Plays the Morrowglint show offline by a fixed-step clock (frame n shows\n"
    "the time n / fps) and writes what a viewer would see, frame-exactly,\n"
    "however long a frame takes to render. It always renders from the show's\n"
    "start and writes only from --start on, so a frame equals the live show's\n"
    "frame with the same clock.\n"
    "\n"
    "Outputs (at least one):\n"
    "  --png DIR      numbered PNG frames DIR/frame-000000.png upward, numbered\n"
    "                 from the show's start\n"
    "  --wav FILE     the soundtrack of the same span (44100 Hz stereo, 16-bit)\n"
    "  --video FILE   frames and soundtrack through the ffmpeg program (H.264 and\n"
    "                 AAC; the container by the extension, MP4 for .mp4)\n"
    "  --sheet FILE   one PNG contact sheet of frames at even times across the\n"
    "                 span, each labelled with its time (m:ss.ss)\n"
    "  --bench        render the span without writing it and print figures:\n"
    "                 mean frame time against a plain frame-buffer copy of the\n"
    "                 same run, per section, and the loading time\n"
    "\n"
    "Options:\n"
    "  --data DIR       the data set (default: the working directory)\n"
    "  --show FILE      the show file to play (default: the default show); its\n"
    "                   files are those of the data set\n"
    "  --fps N          frames per second, 1 to 1000 (default 60)\n"
    "  --start S        first second of the show to write (default 0)\n"
    "  --end S          second where writing stops, at most the show's length\n"
    "                   (default: the show's end)\n"
    "  --scale K        enlarge PNG and video frames K times, nearest neighbour\n"
    "                   (1 to 16, default 1)\n"
    "  --sheet-count N  cells of the contact sheet (1 to 400, default 48)\n"
    "  --json           with --bench: one JSON object on standard output with\n"
    "                   frames, fps, mean_frame_us, copy_us, loading_s and\n"
    "                   sections (index, frames, mean_frame_us, max_frame_us)\n"
    "  -h, --help       this text\n"
    "\n"
    "A progress line goes to standard error when it is a terminal.\n"
    "Exit status: 0 on success, 1 with a message on any failure (a missing\n"
    "data file among them), 2 for a bad command line.\n";

struct Options {
    std::string data_dir = ".";
    int fps = 60;
    double start = 0.0;
    double end = -1.0;  // the show's end
    std::string show_file;
    int scale = 1;
    int sheet_count = 48;
    std::string png_dir, wav_path, video_path, sheet_path;
    bool bench = false;
    bool json = false;
};

// A bad command line: what is wrong, on one line, and where the options are.
[[noreturn]] void usage_error(const std::string& text) {
    std::fprintf(stderr, "mg-capture: %s (mg-capture --help lists the options)\n", text.c_str());
    std::exit(2);
}

[[noreturn]] void fail(const std::string& text) { message_and_exit(("mg-capture: " + text).c_str()); }

double number_argument(int argc, char** argv, int* i, const char* name, double low, double high) {
    char* end = nullptr;
    const char* text = *i + 1 < argc ? argv[*i + 1] : "";
    const double v = std::strtod(text, &end);
    if (!*text || *end || !(v >= low && v <= high)) {
        char range[64];
        std::snprintf(range, sizeof range, " needs a number from %g to %g", low, high);
        usage_error(name + std::string(range) + (*text ? std::string(", not ") + text : std::string()));
    }
    ++*i;
    return v;
}

int whole_argument(int argc, char** argv, int* i, const char* name, int low, int high) {
    const double v = number_argument(argc, argv, i, name, low, high);
    if (v != static_cast<int>(v)) usage_error(std::string(name) + " needs a whole number, not " + argv[*i]);
    return static_cast<int>(v);
}

std::string text_argument(int argc, char** argv, int* i, const char* name) {
    if (*i + 1 >= argc || !*argv[*i + 1]) usage_error(std::string(name) + " needs a value");
    return argv[++*i];
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (a == "--data") {
            o.data_dir = text_argument(argc, argv, &i, "--data");
        } else if (a == "--fps") {
            o.fps = whole_argument(argc, argv, &i, "--fps", 1, 1000);
        } else if (a == "--start") {
            o.start = number_argument(argc, argv, &i, "--start", 0.0, 1e6);
        } else if (a == "--end") {
            o.end = number_argument(argc, argv, &i, "--end", 0.0, 1e6);
        } else if (a == "--show") {
            o.show_file = text_argument(argc, argv, &i, "--show");
        } else if (a == "--scale") {
            o.scale = whole_argument(argc, argv, &i, "--scale", 1, 16);
        } else if (a == "--sheet-count") {
            o.sheet_count = whole_argument(argc, argv, &i, "--sheet-count", 1, 400);
        } else if (a == "--png") {
            o.png_dir = text_argument(argc, argv, &i, "--png");
        } else if (a == "--wav") {
            o.wav_path = text_argument(argc, argv, &i, "--wav");
        } else if (a == "--video") {
            o.video_path = text_argument(argc, argv, &i, "--video");
        } else if (a == "--sheet") {
            o.sheet_path = text_argument(argc, argv, &i, "--sheet");
        } else if (a == "--bench") {
            o.bench = true;
        } else if (a == "--json") {
            o.json = true;
        } else {
            usage_error("unknown argument " + a);
        }
    }
    if (o.png_dir.empty() && o.wav_path.empty() && o.video_path.empty() && o.sheet_path.empty() && !o.bench)
        usage_error("nothing to write: give --png, --wav, --video, --sheet or --bench");
    if (o.json && !o.bench) usage_error("--json goes with --bench");
    if (o.end >= 0 && !(o.start < o.end)) usage_error("--start must lie before --end");
    return o;
}

// Output paths are taken relative to where the tool was started, before
// it moves into the data directory.
void make_absolute(std::string* path) {
    if (!path->empty()) *path = std::filesystem::absolute(*path).lexically_normal().string();
}

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The progress line, at most four times a second, on a terminal only.
struct Progress {
    bool shown = isatty(STDERR_FILENO);
    double started = now_seconds();
    double last = 0.0;
    int64_t total = 0;
};

void progress_update(Progress* p, int64_t done, const char* stage) {
    if (!p->shown) return;
    const double now = now_seconds();
    if (done < p->total && now - p->last < 0.25) return;
    p->last = now;
    const double elapsed = std::max(now - p->started, 1e-9);
    const double rate = done / elapsed;
    const double left = rate > 0 ? (p->total - done) / rate : 0.0;
    std::fprintf(stderr, "\rmg-capture: %sframe %lld/%lld (%3.0f%%), %.0f frames/s, %d:%02d left   ", stage,
                 static_cast<long long>(done), static_cast<long long>(p->total),
                 p->total ? 100.0 * done / p->total : 100.0, rate, static_cast<int>(left) / 60,
                 static_cast<int>(left) % 60);
    std::fflush(stderr);
}

void progress_end(Progress* p) {
    if (p->shown) std::fputc('\n', stderr);
}

void catch_up_progress(int64_t done, int64_t, void* context) {
    progress_update(static_cast<Progress*>(context), done, "catching up, ");
}

struct SectionFigures {
    int64_t frames = 0;
    double total_us = 0.0;
    double max_us = 0.0;
};

// The floor: a plain copy of a 320 x 240 frame buffer, measured in this run.
double measure_copy_us(const Canvas* frame) {
    std::vector<uint32_t> copy(size_t(frame->size));
    const int reps = 2000;
    static volatile uint32_t sink = 0;  // a copy that is read cannot be left out
    const double t0 = now_seconds();
    for (int i = 0; i < reps; ++i) {
        std::memcpy(copy.data(), frame->pixels, copy.size() * sizeof(uint32_t));
        sink = sink + copy[(size_t(i) * 7919) % copy.size()];
    }
    return (now_seconds() - t0) * 1e6 / reps;
}

void print_figures(const Options& o, int64_t frames, double total_us, double copy_us, double loading_s,
                   const SectionFigures* sections) {
    const double mean = frames ? total_us / frames : 0.0;
    if (o.json) {
        std::printf("{\"frames\": %lld, \"fps\": %d, \"mean_frame_us\": %.2f, \"copy_us\": %.3f, "
                    "\"loading_s\": %.4f, \"sections\": [",
                    static_cast<long long>(frames), o.fps, mean, copy_us, loading_s);
        for (int s = 0; s < g_timeline.section_count; ++s) {
            const SectionFigures& f = sections[s];
            std::printf("%s{\"index\": %d, \"frames\": %lld, \"mean_frame_us\": %.2f, \"max_frame_us\": %.2f}",
                        s ? ", " : "", s, static_cast<long long>(f.frames), f.frames ? f.total_us / f.frames : 0.0,
                        f.max_us);
        }
        std::printf("]}\n");
        return;
    }
    std::printf("frames %lld at %d fps, mean frame %.1f us, copy floor %.2f us (%.1fx), loading %.3f s\n",
                static_cast<long long>(frames), o.fps, mean, copy_us, copy_us > 0 ? mean / copy_us : 0.0,
                loading_s);
    for (int s = 0; s < g_timeline.section_count; ++s) {
        const SectionFigures& f = sections[s];
        const double m = f.frames ? f.total_us / f.frames : 0.0;
        std::printf("section %d: %6lld frames, mean %8.1f us (%5.1fx), max %8.1f us\n", s,
                    static_cast<long long>(f.frames), m, copy_us > 0 ? m / copy_us : 0.0, f.max_us);
    }
    std::printf("effects (the rest of a frame is the clear):\n");
    effect_times_print(stdout, frames);
}

struct WavSinkContext {
    WavWriter* wav;
};

void wav_sink(const int16_t* frames, int count, void* context) {
    wav_write(static_cast<WavSinkContext*>(context)->wav, frames, count);
}

// The soundtrack of frames [first, last) into path; false when the data
// set has no module (the caller decides whether that matters).
bool write_soundtrack(const std::string& path, int64_t first, int64_t last, int fps, bool required) {
    constexpr int kFrequency = 44100;
    const int64_t first_sample = first * kFrequency / fps;
    const int64_t last_sample = last * kFrequency / fps;
    WavWriter wav;
    std::string error;
    if (!wav_open(&wav, path, kFrequency, &error)) fail(error);
    WavSinkContext context{&wav};
    if (!music_render_file(show_to_play().module, kFrequency, first_sample, last_sample - first_sample, wav_sink,
                           &context, &error)) {
        wav_close(&wav, &error);
        std::remove(path.c_str());
        if (required) fail(error);
        std::fprintf(stderr, "mg-capture: %s; the video has no sound\n", error.c_str());
        return false;
    }
    if (!wav_close(&wav, &error)) fail(error);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    for (std::string* path : {&o.png_dir, &o.wav_path, &o.video_path, &o.sheet_path}) make_absolute(path);
    std::signal(SIGPIPE, SIG_IGN);  // a dying ffmpeg shows as a failed write

    if (!o.video_path.empty() && find_ffmpeg().empty()) {
        std::string error;
        VideoPipe none;
        video_open(&none, o.video_path, 1, 1, 1, "", &error);
        fail(error);
    }
    if (!o.png_dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.png_dir, ec);
        if (ec) fail("cannot make the directory " + o.png_dir + " (" + ec.message() + ")");
    }
    // The show file is named from here, its files are the data set's.
    std::string show_text;
    if (!o.show_file.empty()) {
        const ReadResult read = read_show_bytes(o.show_file.c_str(), &show_text);
        if (!read.ok) fail(read.message);
    }
    if (::chdir(o.data_dir.c_str()) != 0)
        fail("cannot enter the data directory " + o.data_dir + " (" + std::strerror(errno) + ")");
    if (!o.show_file.empty()) {
        const ReadResult read = play_show_text(show_text, o.show_file.c_str());
        if (!read.ok) fail(read.message);
    }
    const double show_seconds = show_to_play().seconds;
    if (o.end < 0) o.end = show_seconds;
    if (o.end > show_seconds || o.start >= o.end) {
        char text[160];
        std::snprintf(text, sizeof text, "--start %g and --end %g must lie in the show's %g seconds, start before end",
                      o.start, o.end, show_seconds);
        usage_error(text);
    }

    FixedStepShow show{o.fps};
    const int64_t first = fixed_step_frames_before(o.start, o.fps);
    const int64_t last = fixed_step_frames_before(o.end, o.fps);
    if (first >= last) usage_error("the span from --start to --end holds no frame at this --fps");

    // The soundtrack first: it is quick, and the video needs it whole.
    if (!o.wav_path.empty()) write_soundtrack(o.wav_path, first, last, o.fps, true);
    std::string video_sound;
    if (!o.video_path.empty()) {
        char pattern[] = "/tmp/mg-capture-XXXXXX";
        const int fd = ::mkstemp(pattern);
        if (fd < 0) fail("cannot make a temporary file for the video's sound");
        ::close(fd);
        video_sound = pattern;
        if (!write_soundtrack(video_sound, first, last, o.fps, false)) {
            std::remove(video_sound.c_str());
            video_sound.clear();
        }
    }

    const double load_start = now_seconds();
    setup_offline_show();
    Canvas* frame = g_display.frame_buffer;
    if (o.bench && !o.json) effect_times_install(&g_timeline);
    const double loading_s = now_seconds() - load_start;

    std::string error;
    ScaledFrame scaled;
    scaled_frame_init(&scaled, frame->width, frame->height, o.scale);
    VideoPipe video;
    if (!o.video_path.empty() &&
        !video_open(&video, o.video_path, frame->width * o.scale, frame->height * o.scale, o.fps, video_sound,
                    &error))
        fail(error);
    ContactSheet sheet;
    if (!o.sheet_path.empty())
        sheet_init(&sheet, o.sheet_count, frame->width, frame->height, double(first) / o.fps,
                   double(last) / o.fps, o.fps);

    fixed_step_begin(&show);
    Progress catch_up;
    catch_up.total = first;
    fixed_step_catch_up(&show, o.start, catch_up_progress, &catch_up);
    if (first > 0) progress_end(&catch_up);

    Progress progress;
    progress.total = last - first;
    SectionFigures sections[kMaxShowSections];
    double total_us = 0.0;
    while (show.next_frame < last) {
        const int64_t n = show.next_frame;
        const double p = g_position;
        const double t0 = now_seconds();
        fixed_step_render(&show);
        const double us = (now_seconds() - t0) * 1e6;
        total_us += us;
        SectionFigures& f = sections[section_of(p)];
        f.frames += 1;
        f.total_us += us;
        f.max_us = std::max(f.max_us, us);

        if (!o.png_dir.empty() || !o.video_path.empty()) {
            const Canvas* out = scaled_frame_fill(&scaled, frame);
            if (!o.png_dir.empty() && !write_png_frame(out, o.png_dir, n, &error)) fail(error);
            if (!o.video_path.empty() && !video_write(&video, out, &error)) fail(error);
        }
        if (!o.sheet_path.empty() && sheet_wants(&sheet, n)) sheet_add(&sheet, frame, n);
        progress_update(&progress, n + 1 - first, o.bench ? "bench, " : "");
    }
    progress_end(&progress);

    if (!o.video_path.empty()) {
        const bool ok = video_close(&video, &error);
        if (!video_sound.empty()) std::remove(video_sound.c_str());
        if (!ok) fail(error);
    }
    if (!o.sheet_path.empty() && !sheet_write(&sheet, o.sheet_path, &error)) fail(error);
    // Freed for the leak checker: the show's own data stays to the end.
    canvas_release(&sheet.canvas);
    if (scaled.scale > 1) canvas_release(&scaled.canvas);
    if (o.bench) print_figures(o, last - first, total_us, measure_copy_us(frame), loading_s, sections);
    return 0;
}
