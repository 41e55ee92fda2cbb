// mg-capture over the small stand-in data set: command line, failures,
// frames that do not depend on where the capture starts, the soundtrack's
// span, bench figures, the contact sheet and the video.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/fixed_step.h"
#include "support/directories.h"
#include "support/show_data.h"
#include "tool_run.h"

namespace {

std::vector<char> captured_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

bool have(const char* program) { return run_tool("command", std::string("-v ") + program, false).status == 0; }

// ffprobe's answer for the first video (or audio) stream, one value a line.
std::vector<std::string> probe(const std::string& file, const std::string& entries, const char* stream = "v:0") {
    const ToolRun r = run_tool("ffprobe", std::string("-v error -select_streams ") + stream + " -show_entries " +
                                              entries + " -of csv=p=0 " + file,
                               false);
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Frame k of a picture or video file as width x height RGB bytes, by ffmpeg.
std::vector<uint8_t> decoded_rgb(const std::string& file, int k = 0) {
    const ToolRun r = run_tool("ffmpeg",
                               "-v error -i " + file + " -vf 'select=eq(n\\," + std::to_string(k) +
                                   ")' -sws_flags bicubic+accurate_rnd+full_chroma_int -frames:v 1"
                                   " -f rawvideo -pix_fmt rgb24 pipe:1",
                               false);
    return std::vector<uint8_t>(r.out.begin(), r.out.end());
}

std::string frame_name(int64_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06lld.png", static_cast<long long>(n));
    return name;
}

// The files of a folder, for "nothing was left".
std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

uint32_t be32(const std::vector<char>& b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

class Capture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new TempDirectory;
        ASSERT_TRUE(write_show_data(data_->path()));
    }
    static void TearDownTestSuite() {
        delete data_;
        data_ = nullptr;
    }
    ToolRun capture(const std::string& arguments, const std::string& prefix = "") {
        return run_tool(capture_path(), "--data " + data_->path() + " " + arguments, true, prefix);
    }
    static TempDirectory* data_;
    TempDirectory out_;
};
TempDirectory* Capture::data_ = nullptr;

}  // namespace

TEST(CaptureCommandLine, HelpAndBadCommandLines) {
    ToolRun help = run_tool(capture_path(), "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: mg-capture"), std::string::npos);
    EXPECT_NE(help.out.find("--sheet FILE"), std::string::npos);
    const char* bad[] = {
        "",                           // nothing to write
        "--bench --fps 0",            //
        "--bench --fps 1001",         //
        "--bench --fps 29.97.1",      //
        "--bench --fps 30000/0",      //
        "--bench --size 1920",        //
        "--bench --size 8x8",         //
        "--bench --scale 2 --size 640x480",      // two frame sizes
        "--bench --filter smooth",               // without --size
        "--bench --size 640x480 --filter soft",  //
        "--bench --quality 20",                  // without --video
        "--video v.avi",                         // no such format
        "--video v.mp4 --lossless",              // lossless is .mkv
        "--video v.mp4 --quality 52",            //
        "--video v.webm --quality 64",           //
        "--video v.webm --preset fastest",       //
        "--video v.mkv --lossless --quality 3",  // nothing to choose
        "--video v.mkv --lossless --preset fast",  //
        "--video v.mp4 --size 641x480",          // 4:2:0 needs even sides
        "--bench --size 200x150",                // too small to be pixel-sharp
        "--bench --end 243.5",        // beyond the show
        "--bench --start 10 --end 5", //
        "--bench --scale 0",          //
        "--png",                      // no value
        "--json",                     // without --bench
        "--bench --frobnicate",       //
    };
    for (const char* arguments : bad) {
        const ToolRun r = run_tool(capture_path(), arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        // One line: what is wrong and where the options are, not the usage.
        EXPECT_EQ(r.out.find("usage:"), std::string::npos) << arguments;
        EXPECT_NE(r.out.find("(mg-capture --help lists the options)\n"), std::string::npos) << arguments;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
}

TEST_F(Capture, FailuresEndWithAMessageAndCodeOne) {
    TempDirectory empty;
    ToolRun r = run_tool(capture_path(), "--data " + empty.path() + " --bench");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("qwave2D error: texture not found"), std::string::npos) << r.out;

    r = run_tool(capture_path(), "--data " + empty.path() + "/none --bench");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("mg-capture: cannot enter the data directory"), std::string::npos) << r.out;

    r = capture("--video " + out_.file("v.mp4") + " --end 0.1", "PATH=/nonexistent ");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("ffmpeg program, which is not installed (Debian package ffmpeg)"), std::string::npos)
        << r.out;
}

TEST_F(Capture, FramesDoNotDependOnWhereTheCaptureStarts) {
    // From the start, and from 11 s on after the catch-up: the same frames
    // under the same numbers (tunnel, wave and water move per drawn frame).
    ASSERT_EQ(capture("--fps 20 --end 12 --png " + out_.file("all")).status, 0);
    const ToolRun late = capture("--fps 20 --start 11 --end 12 --png " + out_.file("late"));
    ASSERT_EQ(late.status, 0) << late.out;
    EXPECT_FALSE(exists(out_.file("late/frame-000219.png")));
    for (int n : {220, 230, 239}) {
        const std::string name = frame_name(n);
        const std::vector<char> a = captured_bytes(out_.file("all") + name);
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, captured_bytes(out_.file("late") + name)) << name;
    }
    EXPECT_FALSE(exists(out_.file("late/frame-000240.png")));
    // A 320 x 240 picture, 2 x 2 larger with --scale 2.
    ASSERT_EQ(capture("--fps 20 --start 11.9 --end 12 --scale 2 --png " + out_.file("big")).status, 0);
    const std::vector<char> big = captured_bytes(out_.file("big/frame-000238.png"));
    ASSERT_GT(big.size(), 24u);
    EXPECT_EQ(be32(big, 16), 640u);
    EXPECT_EQ(be32(big, 20), 480u);
}

TEST_F(Capture, SoundtrackHoldsExactlyTheSpan) {
    // From the first sample of the span's first frame to the first sample
    // of the frame after it: 44100 a second at 60 fps; at 29.97 frame 30
    // starts at sample 30 x 1001 x 44100 / 30000 = 44144.1, frame 60 at 88288.2.
    struct Case {
        const char* fps;
        size_t whole, first_sample, part;
    };
    for (const Case& c : {Case{"60", 2 * 44100, 44100, 44100}, Case{"29.97", 88288, 44144, 88288 - 44144}}) {
        const std::string fps = std::string(" --fps ") + c.fps;
        ASSERT_EQ(capture("--wav " + out_.file("whole.wav") + " --end 2" + fps).status, 0);
        ASSERT_EQ(capture("--wav " + out_.file("part.wav") + " --start 1 --end 2" + fps).status, 0);
        const std::vector<char> whole = captured_bytes(out_.file("whole.wav"));
        const std::vector<char> part = captured_bytes(out_.file("part.wav"));
        ASSERT_EQ(whole.size(), 44u + c.whole * 4) << c.fps;
        ASSERT_EQ(part.size(), 44u + c.part * 4) << c.fps;
        EXPECT_EQ(std::string(part.begin(), part.begin() + 4), "RIFF");
        EXPECT_TRUE(std::equal(part.begin() + 44, part.end(), whole.begin() + 44 + c.first_sample * 4)) << c.fps;
        bool sound = false;
        for (size_t i = 44; i < part.size() && !sound; ++i) sound = part[i] != 0;
        EXPECT_TRUE(sound);
    }
}

TEST_F(Capture, BenchFiguresAsOneJsonObject) {
    const ToolRun r = capture("--bench --json --fps 5", "");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* key : {"{\"frames\": 1215, \"fps\": 5, ", "\"mean_frame_us\": ", "\"copy_us\": ",
                            "\"loading_s\": ", "\"sections\": [{\"index\": 0, \"frames\": ",
                            "{\"index\": 7, \"frames\": ", "\"max_frame_us\": "})
        EXPECT_NE(r.out.find(key), std::string::npos) << key << " in " << r.out;
    size_t sections = 0;
    for (size_t at = r.out.find("\"index\""); at != std::string::npos; at = r.out.find("\"index\"", at + 1))
        ++sections;
    EXPECT_EQ(sections, 8u);

    const ToolRun ntsc = capture("--bench --json --fps 29.97 --start 100 --end 101", "");
    EXPECT_NE(ntsc.out.find("{\"frames\": 29, \"fps\": 29.97002997, \"frame_rate\": \"30000/1001\", "),
              std::string::npos)
        << ntsc.out;
}

TEST_F(Capture, BenchCountsEffectsOverTheWrittenSpanLikeSections) {
    // Ten frames of scene 5: the intro's wave and scene 1 have not run in
    // them, though the catch-up drew them.
    const ToolRun r = capture("--bench --fps 10 --start 100 --end 101", "");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("section 5:     10 frames"), std::string::npos) << r.out;
    const size_t table = r.out.find("effects over the same frames");
    ASSERT_NE(table, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("scene5                   10 calls", table), std::string::npos) << r.out;
    for (const char* absent : {"logo_wave", "scene1 "})
        EXPECT_EQ(r.out.find(absent, table), std::string::npos) << r.out;
}

TEST_F(Capture, ContactSheetOfEvenTimes) {
    const ToolRun r = capture("--fps 10 --sheet " + out_.file("sheet.png") + " --sheet-count 12 --end 24");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<char> png = captured_bytes(out_.file("sheet.png"));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(be32(png, 16), 8u * 160);        // eight half-size cells a row
    EXPECT_EQ(be32(png, 20), 2u * (120 + 16)); // two rows, each with its label band
}

TEST_F(Capture, FrameRatesGiveExactFrameTimesAndTheStreamsRate) {
    if (!have("ffmpeg") || !have("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    // Frame n of the show is written as PNG n, and as the video's frame
    // n - first at (n - first) x den / num s exactly in the MP4's time base.
    struct Case {
        const char* fps;
        int64_t num, den;
    };
    const Case cases[] = {{"24", 24, 1},         {"25", 25, 1},          {"50", 50, 1},
                          {"29.97", 30000, 1001}, {"23.976", 24000, 1001}, {"60000/1001", 60000, 1001}};
    for (const Case& c : cases) {
        const FrameRate rate{c.num, c.den};
        const int64_t first = fixed_step_frames_before(2.0, rate);
        const int64_t end = fixed_step_frames_before(2.3, rate);
        const std::string video = out_.file(std::string("rate-") + std::to_string(c.num) + ".mp4");
        const std::string pngs = out_.file(std::string("rate-") + std::to_string(c.num));
        const ToolRun r = capture(std::string("--fps ") + c.fps + " --start 2 --end 2.3 --preset ultrafast --video " +
                                  video + " --png " + pngs);
        ASSERT_EQ(r.status, 0) << c.fps << ": " << r.out;
        EXPECT_FALSE(exists(pngs + frame_name(first - 1))) << c.fps;
        EXPECT_TRUE(exists(pngs + frame_name(first))) << c.fps;
        EXPECT_TRUE(exists(pngs + frame_name(end - 1))) << c.fps;
        EXPECT_FALSE(exists(pngs + frame_name(end))) << c.fps;

        const std::vector<std::string> stream = probe(video, "stream=r_frame_rate,time_base");
        ASSERT_EQ(stream.size(), 1u) << c.fps;
        EXPECT_EQ(stream[0].substr(0, stream[0].find(',')), std::to_string(c.num) + "/" + std::to_string(c.den));
        const int64_t ticks = std::atoll(stream[0].substr(stream[0].find("/", stream[0].find(',')) + 1).c_str());
        const std::vector<std::string> pts = probe(video, "frame=pts");
        ASSERT_EQ(int64_t(pts.size()), end - first) << c.fps;
        for (int64_t k : {int64_t(0), (end - first) / 2, end - first - 1})
            EXPECT_EQ(std::atoll(pts[size_t(k)].c_str()) * c.num, k * c.den * ticks) << c.fps << " frame " << k;
    }
}

TEST_F(Capture, SizesPutThePictureOnBlackByTheFactorChosen) {
    if (!have("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    // One frame of the intro (its picture covers the whole 320 x 240).
    const std::string one = " --fps 50 --start 5 --end 5.02 --png ";
    ASSERT_EQ(capture(one + out_.file("size-1")).status, 0);
    const std::vector<uint8_t> source = decoded_rgb(out_.file("size-1") + frame_name(250));
    ASSERT_EQ(source.size(), 320u * 240 * 3);
    struct Case {
        const char* options;
        int width, height, factor, x, y, w, h;  // factor 0: smooth
    };
    const Case cases[] = {
        {"--size 1920x1080", 1920, 1080, 4, 320, 60, 1280, 960},
        {"--size 1280x720", 1280, 720, 3, 160, 0, 960, 720},
        {"--scale 2", 640, 480, 2, 0, 0, 640, 480},
        {"--size 640x360 --filter smooth", 640, 360, 0, 80, 0, 480, 360},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string dir = out_.file("size-" + std::to_string(index++));
        const ToolRun r = capture(std::string(c.options) + one + dir);
        ASSERT_EQ(r.status, 0) << c.options << ": " << r.out;
        const std::vector<uint8_t> out = decoded_rgb(dir + frame_name(250));
        ASSERT_EQ(out.size(), size_t(c.width) * c.height * 3) << c.options;
        bool bars = true, blocks = true, edges = true;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* p = &out[(size_t(y) * c.width + x) * 3];
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                if (!inside) {
                    bars = bars && p[0] == 0 && p[1] == 0 && p[2] == 0;
                } else if (c.factor) {
                    const uint8_t* s = &source[(size_t((y - c.y) / c.factor) * 320 + (x - c.x) / c.factor) * 3];
                    blocks = blocks && p[0] == s[0] && p[1] == s[1] && p[2] == s[2];
                }
            }
        // The picture reaches its rectangle's corners (nothing shifted).
        for (const auto& [x, y] : {std::pair{c.x, c.y}, std::pair{c.x + c.w - 1, c.y + c.h - 1}}) {
            const uint8_t* p = &out[(size_t(y) * c.width + x) * 3];
            edges = edges && (p[0] | p[1] | p[2]) != 0;
        }
        EXPECT_TRUE(bars) << c.options;
        EXPECT_TRUE(blocks) << c.options;
        EXPECT_TRUE(edges) << c.options;
    }
}

TEST_F(Capture, ContainersCarryTheirCodecsAndColourTags) {
    if (!have("ffmpeg") || !have("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    struct Case {
        const char* file;
        const char* options;
        const char* video;  // codec, pixel format, range, colour space, as ffprobe says them
        const char* audio;
    };
    const Case cases[] = {
        {"c.mp4", "", "h264,yuv420p,tv,smpte170m", "aac"},
        {"c.mov", "", "h264,yuv420p,tv,smpte170m", "aac"},
        {"c.mkv", "", "h264,yuv420p,tv,smpte170m", "aac"},
        {"c.webm", "", "vp9,yuv420p,tv,smpte170m", "opus"},
        {"lossless.mkv", "--lossless", "ffv1,bgr0,pc,gbr", "flac"},
        {"hd.mp4", "--size 1280x720", "h264,yuv420p,tv,bt709", "aac"},
    };
    // PNG frames of the same span beside each video (FILE-png).
    const std::string span = " --fps 25 --start 3 --end 3.2 ";
    for (const Case& c : cases) {
        const std::string lossy = *c.options ? "" : "--preset ultrafast ";
        const std::string file = out_.file(c.file);
        const ToolRun r =
            capture(std::string(c.options) + " " + lossy + span + "--video " + file + " --png " + file + "-png");
        ASSERT_EQ(r.status, 0) << c.file << ": " << r.out;
        EXPECT_FALSE(exists(out_.file(c.file) + ".part"));
        const std::vector<std::string> v =
            probe(out_.file(c.file), "stream=codec_name,pix_fmt,color_space,color_range");
        ASSERT_EQ(v.size(), 1u) << c.file;
        EXPECT_EQ(v[0], c.video) << c.file;
        const std::vector<std::string> a = probe(out_.file(c.file), "stream=codec_name,sample_rate", "a:0");
        ASSERT_EQ(a.size(), 1u) << c.file;
        EXPECT_EQ(a[0], std::string(c.audio) + ",48000") << c.file;
    }
    // Lossless: the video's frames are the PNG frames, bit for bit and in
    // their order (frame k of the video is frame 75 + k of the show).
    for (int k = 0; k < 5; ++k) {
        const std::vector<uint8_t> png = decoded_rgb(out_.file("lossless.mkv-png") + frame_name(75 + k));
        ASSERT_EQ(png.size(), 320u * 240 * 3);
        EXPECT_EQ(decoded_rgb(out_.file("lossless.mkv"), k), png) << "frame " << k;
    }
    // Lossy: decoded by the tags, the colours come back: the mean of each
    // channel within a level (with another matrix than the one tagged,
    // red and blue are off by two and more).
    for (const char* file : {"c.mp4", "c.webm"}) {
        const std::vector<uint8_t> png = decoded_rgb(out_.file(file) + "-png" + frame_name(77));
        const std::vector<uint8_t> video = decoded_rgb(out_.file(file), 2);
        ASSERT_EQ(video.size(), png.size()) << file;
        for (size_t channel = 0; channel < 3; ++channel) {
            double sum = 0.0;
            for (size_t i = channel; i < png.size(); i += 3) sum += int(video[i]) - int(png[i]);
            EXPECT_LT(std::abs(sum / (png.size() / 3)), 1.0) << file << " channel " << channel;
        }
    }
}

namespace {

// A stand-in for ffmpeg in front of the real one: `body` runs for an
// encode (the output is the last argument, in $last); the list of
// encoders comes from the real program, less the lines `drop` names.
std::string fake_ffmpeg(const std::string& dir, const std::string& drop, const std::string& body) {
    const std::string real = run_tool("command", "-v ffmpeg", false).out;
    const std::string path = dir + "/ffmpeg";
    std::ofstream script(path);
    script << "#!/bin/sh\n"
           << "case \" $* \" in *\" -encoders \"*) " << real.substr(0, real.find('\n')) << " \"$@\" | grep -v '"
           << (drop.empty() ? "^$" : drop) << "'; exit 0;; esac\n"
           << "for last; do :; done\n"
           << body << "\n";
    script.close();
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return "PATH=" + dir + ":$PATH ";
}

}  // namespace

TEST_F(Capture, FailedEncodesLeaveNothingAndSayWhichStepFailed) {
    if (!have("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    struct Case {
        const char* name;
        const char* options;
        const char* drop;  // encoders the stand-in ffmpeg lacks
        const char* body;  // what it does instead of encoding ("": the real ffmpeg)
        const char* limit; // the shell's file size limit, in its blocks ("": none)
        const char* says;
    };
    const Case cases[] = {
        {"no VP9", "--preset ultrafast --video OUT/v.webm", "libvpx-vp9", "", "",
         "a .webm video needs ffmpeg's libvpx-vp9 encoder (VP9)"},
        {"stops reading", "--preset ultrafast --video OUT/v.mp4", "",
         "head -c 300000 > /dev/null; printf partial > \"$last\"; echo 'Conversion failed!' >&2; exit 1", "",
         "failed while encoding frame"},
        {"fails at the end", "--preset ultrafast --video OUT/v.mp4", "",
         "cat > /dev/null; printf partial > \"$last\"; echo 'Error writing trailer' >&2; exit 1", "",
         "failed while finishing the file: ffmpeg ended with status 1 (ffmpeg: Error writing trailer)"},
        {"no folder", "--video OUT/none/v.mp4", "", "", "", "the folder OUT/none for the video does not exist"},
        {"full disk", "--lossless --scale 2 --video OUT/v.mkv", "", "", "ulimit -f 600; ", "failed while"},
    };
    for (const Case& c : cases) {
        TempDirectory out, tmp, bin;
        auto place = [&](std::string text) {
            for (size_t at; (at = text.find("OUT")) != std::string::npos;) text.replace(at, 3, out.path());
            return text;
        };
        // What was there before stays when an encode fails.
        { std::ofstream(out.file("v.mp4")) << "kept"; }
        std::string prefix = std::string(c.limit) + "TMPDIR=" + tmp.path() + " ";
        if (*c.drop || *c.body) prefix += fake_ffmpeg(bin.path(), c.drop, *c.body ? c.body : "exec ffmpeg \"$@\"");
        const ToolRun r = capture(place(c.options) + " --fps 25 --start 1 --end 2", prefix);
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.out;
        EXPECT_NE(r.out.find(place(c.says)), std::string::npos) << c.name << ": " << r.out;
        EXPECT_EQ(files_in(out.path()), std::vector<std::string>{"v.mp4"}) << c.name;
        EXPECT_EQ(captured_bytes(out.file("v.mp4")), std::vector<char>({'k', 'e', 'p', 't'})) << c.name;
        EXPECT_TRUE(files_in(tmp.path()).empty()) << c.name;  // the sound went too
    }
}

TEST_F(Capture, AnInterruptedVideoIsRemoved) {
    if (!have("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    // Ctrl-C (SIGINT) once ffmpeg has begun writing: the whole show at 10
    // fps would take a while; waits up to a minute for the file to appear.
    TempDirectory tmp;
    const std::string video = out_.file("i.mp4");
    const std::string script = out_.file("interrupt.sh");
    std::ofstream(script) << "TMPDIR=" << tmp.path() << " " << capture_path() << " --data " << data_->path()
                          << " --fps 10 --preset ultrafast --video " << video << " 2>&1 & pid=$!\n"
                          << "n=0\n"
                          << "while [ ! -s " << video << ".part ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\n"
                          << "[ $n -lt 1200 ] || echo \"gave up waiting for " << video << ".part\"\n"
                          << "kill -INT $pid\n"
                          << "wait $pid\n"
                          << "echo \"status $?\"\n";
    const ToolRun r = run_tool("sh", script);
    EXPECT_NE(r.out.find("mg-capture: interrupted; the unfinished video was removed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("status 1"), std::string::npos) << r.out;
    EXPECT_FALSE(exists(video));
    EXPECT_FALSE(exists(video + ".part"));
    EXPECT_TRUE(files_in(tmp.path()).empty());
}
