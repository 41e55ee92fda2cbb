// mg-capture - the offline renderer: plays the show by a fixed-step clock
// and writes what a viewer would see, frame-exactly, however long a frame
// takes to render.
//
// The show is built as the live player builds it (setup_offline_show: the
// loading picture in the frame buffer too), then drawn from its start with
// fixed_step_render (runtime/fixed_step.h): frames before --start are drawn
// and dropped, so every written frame equals the live show's frame with the
// same clock. Written frames go to writer threads (writer.h) that frame
// them (framing.h) and feed the PNG files and the ffmpeg program (video.h)
// while the next frames render; the contact sheet and the bench figures
// stay in the render loop. The sound is decoded offline for the same span,
// sample-exact.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "display/display.h"
#include "effect_times.h"
#include "frame_rate.h"
#include "framing.h"
#include "outputs.h"
#include "platform/message.h"
#include "platform/music.h"
#include "runtime/bench_figures.h"
#include "runtime/demo_script.h"
#include "runtime/fixed_step.h"
#include "runtime/show.h"
#include "runtime/show_files.h"
#include "sheet.h"
#include "timeline/settings.h"
#include "timeline/timeline.h"
#include "video.h"
#include "writer.h"

namespace {

// The ranges and defaults in this text are typed by hand and repeat those in Options and
// kOptionRules, so a change there needs the same change here.
const char kUsage[] =
    "usage: mg-capture [options] OUTPUT...\n"
    "\n"
    "Plays the Morrowglint show offline by a fixed-step clock (frame n shows\n"
    "the time n x den / num at a rate of num / den frames a second) and writes\n"
    "what a viewer would see, frame-exactly, however long a frame takes to\n"
    "render. It always renders from the show's start and writes only from\n"
    "--start on, so a frame equals the live show's frame with the same clock.\n"
    "\n"
    "Outputs (at least one):\n"
    "  --png DIR      numbered PNG frames DIR/frame-000000.png upward, numbered\n"
    "                 from the show's start\n"
    "  --wav FILE     the soundtrack of the same span (44100 Hz stereo, 16-bit)\n"
    "  --video FILE   frames and soundtrack through the ffmpeg program; the\n"
    "                 extension chooses the container and codecs: .mp4, .mov,\n"
    "                 .mkv H.264 and AAC; .webm VP9 and Opus; .mkv with\n"
    "                 --lossless FFV1 and FLAC (sound at 48000 Hz)\n"
    "  --sheet FILE   one PNG contact sheet of frames at even times across the\n"
    "                 span, each labelled with its time (m:ss.ss)\n"
    "  --bench        render the span without writing it and print figures:\n"
    "                 mean frame time against a plain frame-buffer copy of the\n"
    "                 same run, per section and per effect, and the loading time\n"
    "\n"
    "Options:\n"
    "  --data DIR       the data set (default: the working directory)\n"
    "  --show FILE      the show file to play (default: the default show); its\n"
    "                   files are those of the data set\n"
    "  --fps RATE       frames per second from 1 to 1000 (default 60): a whole\n"
    "                   number, a decimal or a fraction: 25, 12.5, 30000/1001;\n"
    "                   29.97, 23.976, 59.94 mean 30000/1001, 24000/1001, 60000/1001\n"
    "  --start S        first second of the show to write (default 0)\n"
    "  --end S          second where writing stops, at most the show's length\n"
    "                   (default: the show's end)\n"
    "  --size WxH       PNG and video frames of that size, the picture centred on\n"
    "                   black: enlarged by the largest whole factor that fits\n"
    "                   (1920x1080: 4 times, 1280 x 960)\n"
    "  --filter F       with --size: sharp (the default, whole factors, each pixel\n"
    "                   a block) or smooth (the picture fills the height, resampled\n"
    "                   with a three-lobe Lanczos filter)\n"
    "  --scale K        PNG and video frames K times larger, each pixel a K x K\n"
    "                   block (1 to 16, default 1)\n"
    "  --quality Q      with --video: lower is better, as x264's and VP9's CRF:\n"
    "                   H.264 0 to 51 (default 18), VP9 0 to 63 (default 31)\n"
    "  --preset P       with --video: the encoder's speed, ultrafast, superfast,\n"
    "                   veryfast (default), faster, fast, medium, slow, slower,\n"
    "                   veryslow\n"
    "  --lossless       with a .mkv video: FFV1 (RGB) and FLAC, every pixel kept\n"
    "  --sheet-count N  cells of the contact sheet (1 to 400, default 48)\n"
    "  --json           with --bench: one JSON object on standard output with\n"
    "                   frames, fps, frame_rate, mean_frame_us, copy_us,\n"
    "                   loading_s and sections (index, frames, mean_frame_us,\n"
    "                   max_frame_us)\n"
    "  -h, --help       this text\n"
    "\n"
    "A progress line goes to standard error when it is a terminal. A video is\n"
    "written as FILE.part and renamed when ffmpeg is done; a failure removes it.\n"
    "Exit status: 0 on success, 1 with a message on any failure (a missing\n"
    "data file among them), 2 for a bad command line.\n";

// Filled by the rules in kOptionRules, starting from these defaults. Values that cannot be given
// (a negative end or quality, a zero scale or size, an empty path) stand for "not given", which
// check_options and main test for.
struct Options {
    std::string data_dir = ".";
    FrameRate rate{60};
    double start = 0.0;
    double end = -1.0;  // the show's end
    std::string show_file;
    int scale = 0;                 // 0: not given
    int size_w = 0, size_h = 0;    // 0: not given
    ScaleFilter filter = ScaleFilter::sharp;
    // Needed because sharp is also the default: the value of `filter` alone cannot show that
    // --filter was given without --size.
    bool filter_given = false;
    int sheet_count = 48;
    std::string png_dir, wav_path, video_path, sheet_path;
    int quality = -1;              // -1: the codec's default
    std::string preset;            // "": the codec's default
    bool lossless = false;
    bool bench = false;
    bool json = false;
};

// A bad command line: what is wrong, on one line, and where the options are.
[[noreturn]] void usage_error(const std::string& text) {
    std::fprintf(stderr, "mg-capture: %s (mg-capture --help lists the options)\n", text.c_str());
    std::exit(2);
}

// For failures other than a bad command line, which goes through usage_error and its exit status
// 2. Nothing is cleaned up here; once temporary files or threads exist, fail_cleanly has to be
// used.
[[noreturn]] void fail(const std::string& text) { message_and_exit(("mg-capture: " + text).c_str()); }

double number_value(const char* name, const char* text, double low, double high) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // The whole text must be read, so "12x" fails on the x left at `end`. Writing the range test
    // as a negated "inside" also refuses NaN, for which both comparisons are false.
    if (!*text || *end || !(v >= low && v <= high)) {
        char range[64];
        std::snprintf(range, sizeof range, " needs a number from %g to %g", low, high);
        usage_error(name + std::string(range) + (*text ? std::string(", not ") + text : std::string()));
    }
    return v;
}

// Goes through number_value, so "16.0" and "1e1" count as whole numbers. The range check comes
// first, which keeps the cast to int within range.
int whole_value(const char* name, const char* text, int low, int high) {
    const double v = number_value(name, text, low, high);
    if (v != static_cast<int>(v)) usage_error(std::string(name) + " needs a whole number, not " + text);
    return static_cast<int>(v);
}

// parse_frame_rate's problem text is set in the middle of a sentence, after "needs", so it has to
// read as a description of what is wanted.
FrameRate rate_value(const char* name, const char* text) {
    FrameRate rate;
    std::string problem;
    if (!parse_frame_rate(text, &rate, &problem))
        usage_error(std::string(name) + " needs " + problem + ", not " + text);
    return rate;
}

void size_value(const char* name, const char* text, int* w, int* h) {
    // `rest` catches trailing text: "1920x1080" fills three fields, "1920x1080p" four and "1920x"
    // two, and only three is accepted.
    char x = 0, rest = 0;
    if (std::sscanf(text, "%d%c%d%c", w, &x, h, &rest) != 3 || (x != 'x' && x != 'X') || *w < kFrameSideLow ||
        *h < kFrameSideLow || *w > kFrameSideHigh || *h > kFrameSideHigh)
        usage_error(std::string(name) + " needs WIDTHxHEIGHT, each from " + std::to_string(kFrameSideLow) + " to " +
                    std::to_string(kFrameSideHigh) + ", as 1920x1080, not " + text);
}

// Every option: its name, whether a value follows, and what it sets.
struct OptionRule {
    const char* name;
    bool takes_value;
    // A plain function pointer, so the lambdas in the table can capture nothing; the option's name
    // is passed in for use in error messages.
    void (*apply)(Options* o, const char* name, const char* value);
};

// Each rule overwrites its field, so an option given twice keeps the last value. Rules look at one
// option alone; combinations wait for check_options, as the options may come in any order.
const OptionRule kOptionRules[] = {
    {"--data", true, [](Options* o, const char*, const char* v) { o->data_dir = v; }},
    {"--fps", true, [](Options* o, const char* n, const char* v) { o->rate = rate_value(n, v); }},
    // The show's length is known once its file is read: the span is checked then.
    {"--start", true, [](Options* o, const char* n, const char* v) { o->start = number_value(n, v, 0.0, 1e6); }},
    {"--end", true, [](Options* o, const char* n, const char* v) { o->end = number_value(n, v, 0.0, 1e6); }},
    {"--show", true, [](Options* o, const char*, const char* v) { o->show_file = v; }},
    {"--size", true, [](Options* o, const char* n, const char* v) { size_value(n, v, &o->size_w, &o->size_h); }},
    {"--filter", true,
     [](Options* o, const char* n, const char* v) {
         const std::string f = v;
         if (f != "sharp" && f != "smooth") usage_error(std::string(n) + " needs sharp or smooth, not " + f);
         o->filter = f == "smooth" ? ScaleFilter::smooth : ScaleFilter::sharp;
         o->filter_given = true;
     }},
    {"--scale", true, [](Options* o, const char* n, const char* v) { o->scale = whole_value(n, v, 1, 16); }},
    {"--quality", true, [](Options* o, const char* n, const char* v) { o->quality = whole_value(n, v, 0, 63); }},
    {"--preset", true, [](Options* o, const char*, const char* v) { o->preset = v; }},
    {"--lossless", false, [](Options* o, const char*, const char*) { o->lossless = true; }},
    {"--sheet-count", true,
     [](Options* o, const char* n, const char* v) { o->sheet_count = whole_value(n, v, 1, 400); }},
    {"--png", true, [](Options* o, const char*, const char* v) { o->png_dir = v; }},
    {"--wav", true, [](Options* o, const char*, const char* v) { o->wav_path = v; }},
    {"--video", true, [](Options* o, const char*, const char* v) { o->video_path = v; }},
    {"--sheet", true, [](Options* o, const char*, const char* v) { o->sheet_path = v; }},
    {"--bench", false, [](Options* o, const char*, const char*) { o->bench = true; }},
    {"--json", false, [](Options* o, const char*, const char*) { o->json = true; }},
};

// What the options say together; the video's format once the path is known.
void check_options(const Options& o, const VideoFormat** format) {
    if (o.png_dir.empty() && o.wav_path.empty() && o.video_path.empty() && o.sheet_path.empty() && !o.bench)
        usage_error("nothing to write: give --png, --wav, --video, --sheet or --bench");
    if (o.json && !o.bench) usage_error("--json goes with --bench");
    // An end that was not given is still -1 and is skipped here; main repeats the comparison once
    // the show's length is known.
    if (o.end >= 0 && !(o.start < o.end)) usage_error("--start must lie before --end");
    if (o.scale && o.size_w) usage_error("--scale and --size both choose the frame size: give one");
    if (o.filter_given && !o.size_w) usage_error("--filter goes with --size");
    // On this early return *format keeps the null that main gave it, and main takes a null format
    // to mean that no video is wanted.
    if (o.video_path.empty()) {
        if (o.quality >= 0 || !o.preset.empty() || o.lossless)
            usage_error("--quality, --preset and --lossless go with --video");
        return;
    }
    std::string problem;
    *format = video_format_for(o.video_path, o.lossless, &problem);
    if (!*format) usage_error(problem);
    // The problem functions return an empty string when the value suits the format. The assignment
    // inside the condition keeps the text for usage_error.
    if (o.quality >= 0 && !(problem = video_quality_problem(*format, o.quality)).empty()) usage_error(problem);
    if (!o.preset.empty() && !(problem = video_preset_problem(*format, o.preset)).empty()) usage_error(problem);
    if ((*format)->video->yuv && o.size_w && (o.size_w % 2 || o.size_h % 2))
        usage_error(std::string("--size: a ") + (*format)->video->name + " video needs an even width and height");
}

// Arguments are taken left to right, so --help wins over anything after it, but an error before it
// is reported first.
Options parse(int argc, char** argv, const VideoFormat** format) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        const OptionRule* rule = nullptr;
        // Names must match in full: "--fps=25" is an unknown argument, not a rate.
        for (const OptionRule& r : kOptionRules)
            if (a == r.name) rule = &r;
        if (!rule) usage_error("unknown argument " + a);
        const char* value = "";
        if (rule->takes_value) {
            // An empty value is refused because an empty string in Options means "not given". Any
            // other text is taken as the value, even one that looks like an option: "--png
            // --bench" names a directory "--bench".
            if (i + 1 >= argc || !*argv[i + 1]) usage_error(a + " needs a value");
            value = argv[++i];
        }
        rule->apply(&o, rule->name, value);
    }
    check_options(o, format);
    return o;
}

// Output paths are taken relative to where the tool was started, before
// it moves into the data directory.
void make_absolute(std::string* path) {
    // An empty path has to stay empty, since the rest of the program reads that as an output
    // nobody asked for.
    if (!path->empty()) *path = std::filesystem::absolute(*path).lexically_normal().string();
}

// The steady clock has no fixed starting point and does not jump when the system time is set, so
// only differences between two calls mean anything.
double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The progress line, at most four times a second, on a terminal only:
// frames, speed (frames a second, and against the show playing), time left.
struct Progress {
    bool shown = isatty(STDERR_FILENO);
    // The clock starts when the object is made, so a Progress should be created right before the
    // work it measures; main makes one for the catch-up and another for the written span.
    double started = now_seconds();
    double last = 0.0;
    int64_t total = 0;
    double fps = 60.0;
};

void progress_update(Progress* p, int64_t done, const char* stage) {
    if (!p->shown) return;
    const double now = now_seconds();
    // The last update skips the quarter-second limit, so the line ends on the full count rather
    // than on an older one.
    if (done < p->total && now - p->last < 0.25) return;
    p->last = now;
    const double elapsed = std::max(now - p->started, 1e-9);
    // With 300 of 900 frames done in 2 seconds at 60 fps, this is 150 frames a second, shown as
    // 2.50x real time with 0:04 left.
    const double rate = done / elapsed;
    const double left = rate > 0 ? (p->total - done) / rate : 0.0;
    // The carriage return rewrites the same line, and the trailing spaces cover the end of a
    // longer earlier one.
    std::fprintf(stderr, "\rmg-capture: %sframe %lld/%lld (%3.0f%%), %.0f frames/s (%.2fx real time), %d:%02d left   ",
                 stage, static_cast<long long>(done), static_cast<long long>(p->total),
                 p->total ? 100.0 * done / p->total : 100.0, rate, rate / p->fps, static_cast<int>(left) / 60,
                 static_cast<int>(left) % 60);
    std::fflush(stderr);
}

void progress_end(Progress* p) {
    if (p->shown) std::fputc('\n', stderr);
}

// Callback for fixed_step_catch_up; `context` is the Progress that main passes along. The unnamed
// argument is not read, since main has already set the total.
void catch_up_progress(int64_t done, int64_t, void* context) {
    progress_update(static_cast<Progress*>(context), done, "catching up, ");
}

// The floor is a plain copy of the frame buffer, measured in this run.
void print_figures(const Options& o, const BenchFigures& figures, double copy_us, double loading_s) {
    const std::string rate = frame_rate_text(o.rate);
    // With --json nothing else may reach standard output, so the readable figures below are
    // skipped as a whole.
    if (o.json) {
        bench_print_json(stdout, figures, frame_rate_value(o.rate), rate.c_str(), copy_us, loading_s);
        return;
    }
    const int64_t frames = figures.frames;
    // A span or section without frames shows 0 instead of dividing by zero.
    const double mean = frames ? figures.total_us / frames : 0.0;
    std::printf("frames %lld at %s fps, mean frame %.1f us, copy floor %.2f us (%.1fx), loading %.3f s\n",
                static_cast<long long>(frames), rate.c_str(), mean, copy_us, copy_us > 0 ? mean / copy_us : 0.0,
                loading_s);
    for (int s = 0; s < g_timeline.section_count; ++s) {
        const SectionFigures& f = figures.sections[s];
        const double m = f.frames ? f.total_us / f.frames : 0.0;
        std::printf("section %d: %6lld frames, mean %8.1f us (%5.1fx), max %8.1f us\n", s,
                    static_cast<long long>(f.frames), m, copy_us > 0 ? m / copy_us : 0.0, f.max_us);
    }
    // Relies on the effect timers, which main installs only for a bench without --json, the same
    // case that gets this far.
    std::printf("effects over the same frames (the rest of a frame is the clear):\n");
    effect_times_print(stdout, frames);
}

struct WavSinkContext {
    WavWriter* wav;
};

void wav_sink(const int16_t* frames, int count, void* context) {
    wav_write(static_cast<WavSinkContext*>(context)->wav, frames, count);
}

// The soundtrack of frames [first, last) into path, from the first sample
// of frame `first` to the first sample of frame `last`. False with the
// reason when the data set has no module or the file cannot be written
// (nothing is left of it then).
bool write_soundtrack(const std::string& path, int64_t first, int64_t last, FrameRate rate, int frequency,
                      bool* no_module, std::string* error) {
    // Both ends use the same rounding, so the sound of neighbouring spans joins without a gap or a
    // repeated sample. At 30000/1001 and 44100 Hz frame 30 starts at 44144.1, hence at sample
    // 44144.
    const int64_t first_sample = sample_of_frame(first, rate, frequency);
    const int64_t last_sample = sample_of_frame(last, rate, frequency);
    WavWriter wav;
    *no_module = false;
    if (!wav_open(&wav, path, frequency, error)) return false;
    WavSinkContext context{&wav};
    if (!music_render_file(show_to_play().module, frequency, first_sample, last_sample - first_sample, wav_sink, &context,
                           error)) {
        // The close may fail too, but its text goes into `ignored` so that `error` keeps the
        // reason the rendering failed. The flag set below lets main go on with a silent video,
        // while a requested --wav file still ends in a failure.
        std::string ignored;
        wav_close(&wav, &ignored);
        std::remove(path.c_str());
        *no_module = true;
        return false;
    }
    // wav_sink has no way to report a failed write, so such a failure surfaces here at the
    // earliest and the close must be checked.
    if (!wav_close(&wav, error)) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

// A signal handler may write this type without a data race with the code it interrupts. The
// handler does nothing more; main looks at the flag between steps and does the cleaning up in
// ordinary code.
volatile std::sig_atomic_t g_interrupted = 0;

void on_interrupt(int) { g_interrupted = 1; }

// What a failure or an interruption must clean away before it reports.
struct Leftovers {
    std::string sound;            // the video's temporary sound file
    // Set once video_start has succeeded and cleared just before video_finish, so fail_cleanly
    // abandons only an encoder that is still being fed. `writer` follows the same pattern around
    // writer_start and writer_finish.
    VideoEncoder* video = nullptr;
    FrameWriter* writer = nullptr;
};

[[noreturn]] void fail_cleanly(Leftovers* left, const std::string& text) {
    const bool unfinished = left->video != nullptr;  // started, not finished
    // The writer goes first because its threads feed the encoder; abandoning the video before they
    // stop would pull it away from under them.
    if (left->writer) writer_stop(left->writer);
    if (left->video) video_abandon(left->video);
    if (!left->sound.empty()) std::remove(left->sound.c_str());
    fail(text + (g_interrupted && unfinished ? "; the unfinished video was removed" : ""));
}

}  // namespace

// Ordered so that refusals come early: options, layout and video format are checked before the
// show is read, the span before any sound is written, and the sound is made before the slow
// loading and rendering. From the temporary sound file on, failures go through fail_cleanly until
// video and sound are settled.
int main(int argc, char** argv) {
    const VideoFormat* format = nullptr;
    Options o = parse(argc, argv, &format);
    for (std::string* path : {&o.png_dir, &o.wav_path, &o.video_path, &o.sheet_path}) make_absolute(path);
    std::signal(SIGPIPE, SIG_IGN);  // a dying ffmpeg shows as a failed write
    std::signal(SIGXFSZ, SIG_IGN);  // a file over its size limit shows as a failed write
    // Zeroed flags mean no SA_RESTART, so a blocking system call may return early with EINTR when
    // a signal arrives. A second Ctrl-C only sets the same flag again.
    struct sigaction interrupt{};
    interrupt.sa_handler = on_interrupt;
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGTERM, &interrupt, nullptr);

    std::string error;
    // The frame's layout first: a size the picture does not fit is known
    // before anything is written.
    const int source_w = g_settings.buffer_width, source_h = g_settings.buffer_height;
    // Without --scale and --size this is the source at factor 1, which the scaler passes through
    // uncopied; --size replaces it on the next line.
    FrameLayout layout = layout_for_scale(source_w, source_h, o.scale ? o.scale : 1);
    if (o.size_w && !layout_for_size(source_w, source_h, o.size_w, o.size_h, o.filter, &layout, &error))
        usage_error(error);
    if (format && !video_check(format, o.video_path, &error)) fail(error);
    if (!o.png_dir.empty()) {
        std::error_code ec;
        // A directory that already exists is no error here, so a second run writes into the same
        // one.
        std::filesystem::create_directories(o.png_dir, ec);
        if (ec) fail("cannot make the directory " + o.png_dir + " (" + ec.message() + ")");
    }
    // The show file is named from here, its files are the data set's.
    std::string show_text;
    const std::string show_folder = show_folder_of(show_path_from_here(o.show_file));
    if (!o.show_file.empty()) {
        const ReadResult read = read_show_bytes(o.show_file.c_str(), &show_text);
        if (!read.ok) fail(read.message);
    }
    if (::chdir(o.data_dir.c_str()) != 0)
        fail("cannot enter the data directory " + o.data_dir + " (" + std::strerror(errno) + ")");
    if (!o.show_file.empty()) {
        // Has to come before show_to_play is asked for the length below, so that the span is
        // checked against the show that was named.
        const ReadResult read = play_show_text(show_text, o.show_file.c_str(), show_folder.c_str());
        if (!read.ok) fail(read.message);
    }
    const double show_seconds = show_to_play().seconds;
    if (o.end < 0) o.end = show_seconds;
    // Also catches a start beyond the show when --end is absent: --start 500 in a show of 300
    // seconds gets an end of 300 and fails the second test.
    if (o.end > show_seconds || o.start >= o.end) {
        char text[160];
        std::snprintf(text, sizeof text, "--start %g and --end %g must lie in the show's %g seconds, start before end",
                      o.start, o.end, show_seconds);
        usage_error(text);
    }

    FixedStepShow show{o.rate};
    const int64_t first = fixed_step_frames_before(o.start, o.rate);
    const int64_t last = fixed_step_frames_before(o.end, o.rate);
    // A span can be valid in seconds and still fall between two frames: at 10 frames a second,
    // 0.01 to 0.05 lies after frame 0 at 0 s and before frame 1 at 0.1 s. Beyond this line last -
    // first is at least 1.
    if (first >= last) usage_error("the span from --start to --end holds no frame at this --fps");

    // The soundtrack first: it is quick, and the video needs it whole.
    Leftovers left;
    bool no_module = false;
    if (!o.wav_path.empty() && !write_soundtrack(o.wav_path, first, last, o.rate, 44100, &no_module, &error))
        fail(error);
    if (format) {
        left.sound = temporary_file("mg-capture-sound");
        if (left.sound.empty()) fail(std::string("cannot make a temporary file for the video's sound (") +
                                     std::strerror(errno) + ")");
        if (!write_soundtrack(left.sound, first, last, o.rate, kVideoSoundFrequency, &no_module, &error)) {
            if (!no_module)
                fail_cleanly(&left, "the video " + o.video_path + " failed while writing the sound: " + error);
            std::fprintf(stderr, "mg-capture: %s; the video has no sound\n", error.c_str());
            // write_soundtrack has already removed the file. The empty path tells the encoder
            // settings that there is no sound and leaves the clean-up nothing to delete.
            left.sound.clear();
        }
    }

    const double load_start = now_seconds();
    setup_offline_show();
    Canvas* frame = g_display.frame_buffer;
    const double loading_s = now_seconds() - load_start;

    ContactSheet sheet;
    // The sheet's span comes from the frames `first` and `last`, not from --start and --end, which
    // need not fall on a frame.
    if (!o.sheet_path.empty())
        sheet_init(&sheet, o.sheet_count, frame->width, frame->height, fixed_step_elapsed_ms(first, o.rate) / 1000,
                   fixed_step_elapsed_ms(last, o.rate) / 1000, o.rate);

    fixed_step_begin(&show);
    Progress catch_up;
    catch_up.total = first;
    catch_up.fps = frame_rate_value(o.rate);
    fixed_step_catch_up(&show, o.start, catch_up_progress, &catch_up);
    if (first > 0) progress_end(&catch_up);
    // A signal during the catch-up is acted on here, after that call returns and before an encoder
    // or writer thread exists.
    if (g_interrupted) fail_cleanly(&left, "interrupted");
    // The effects are timed over the written span only, as the sections.
    if (o.bench && !o.json) effect_times_install(&g_timeline);

    VideoEncoder video;
    FrameWriter writer;
    // A run with only --bench, --sheet or --wav starts no writer threads, so the loop has nothing
    // to push.
    const bool writing = !o.png_dir.empty() || format;
    if (writing) {
        if (format) {
            VideoSettings settings;
            settings.format = format;
            settings.path = o.video_path;
            settings.width = layout.width;
            settings.height = layout.height;
            settings.rate = o.rate;
            settings.quality = o.quality;
            settings.preset = o.preset;
            settings.sound_wav = left.sound;
            settings.frames = last - first;
            // left.video is set only after this succeeds, so a failed start removes the temporary
            // sound but does not abandon an encoder that never ran.
            if (!video_start(&video, settings, &error)) fail_cleanly(&left, error);
            left.video = &video;
            writer.video = &video;
            writer.video_format = format;
        }
        writer.layout = layout;
        writer.png_dir = o.png_dir;
        // Comes after the encoder has started and the writer's fields are filled, since the
        // threads work from them as soon as they run.
        writer_start(&writer, frame->width, frame->height);
        left.writer = &writer;
    }

    Progress progress;
    progress.total = last - first;
    progress.fps = catch_up.fps;
    BenchFigures figures;
    // The loop never advances next_frame itself; it relies on fixed_step_render to do so. That is
    // why n is read before the render: it names the frame about to be drawn.
    while (show.next_frame < last) {
        const int64_t n = show.next_frame;
        const double p = g_position;
        const double t0 = bench_now_us();
        fixed_step_render(&show);
        // Only the render is timed. Pushing to the writer, the contact sheet and the progress line
        // fall outside the measured interval.
        bench_add(&figures, p, bench_now_us() - t0);

        // left.writer is still set after this break, and writer_finish below is what returns the
        // reason.
        if (writing && !writer_push(&writer, frame, n)) break;  // the writer says why, below
        if (!o.sheet_path.empty() && sheet_wants(&sheet, n)) sheet_add(&sheet, frame, n);
        if (g_interrupted) fail_cleanly(&left, "interrupted");
        // Counts frames the writer threads have finished, which may lag behind those rendered.
        // Without a writer the count is taken from n: with first = 600, frame 600 counts as 1.
        progress_update(&progress, writing ? writer.written.load() : n + 1 - first, o.bench ? "bench, " : "");
    }
    if (writing) {
        // Cleared before the finish so that fail_cleanly does not stop a writer that has already
        // been finished. This must come before video_finish, because the last frames reach the
        // encoder through the writer.
        left.writer = nullptr;
        const bool ok = writer_finish(&writer, &error);
        if (!ok) fail_cleanly(&left, error);
        // A signal that came while the last frames were being written still counts: left.video is
        // set, so the video is abandoned rather than completed.
        if (g_interrupted) fail_cleanly(&left, "interrupted");
        progress_update(&progress, writer.written.load(), "");
    }
    progress_end(&progress);

    if (format) {
        left.video = nullptr;
        const bool ok = video_finish(&video, &error);
        if (!ok) fail_cleanly(&left, error);
    }
    // The encoder reads this file, so it may go only after video_finish.
    if (!left.sound.empty()) std::remove(left.sound.c_str());
    // A plain fail is enough by now: the threads are done, the video is finished and the temporary
    // sound is gone. Outputs already completed stay in place.
    if (!o.sheet_path.empty() && !sheet_write(&sheet, o.sheet_path, &error)) fail(error);
    // Freed for the leak checker: the show's own data stays to the end.
    canvas_release(&sheet.canvas);
    // The copy is measured after the loop, so it does not disturb the frame times it is compared
    // with.
    if (o.bench) print_figures(o, figures, bench_copy_us(frame), loading_s);
    return 0;
}
