// mg-capture over the small stand-in data set: command line, failures,
// frames that do not depend on where the capture starts, the soundtrack's
// span, bench figures, the contact sheet and the video.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/directories.h"
#include "support/show_data.h"
#include "tool_run.h"

namespace {

std::vector<char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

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
        "--bench --fps 2.5",          //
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
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", n);
        const std::vector<char> a = file_bytes(out_.file("all") + name);
        ASSERT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, file_bytes(out_.file("late") + name)) << name;
    }
    EXPECT_FALSE(exists(out_.file("late/frame-000240.png")));
    // A 320 x 240 picture, 2 x 2 larger with --scale 2.
    ASSERT_EQ(capture("--fps 20 --start 11.9 --end 12 --scale 2 --png " + out_.file("big")).status, 0);
    const std::vector<char> big = file_bytes(out_.file("big/frame-000238.png"));
    ASSERT_GT(big.size(), 24u);
    EXPECT_EQ(be32(big, 16), 640u);
    EXPECT_EQ(be32(big, 20), 480u);
}

TEST_F(Capture, SoundtrackHoldsExactlyTheSpan) {
    ASSERT_EQ(capture("--wav " + out_.file("whole.wav") + " --end 2").status, 0);
    ASSERT_EQ(capture("--wav " + out_.file("part.wav") + " --start 1 --end 2").status, 0);
    const std::vector<char> whole = file_bytes(out_.file("whole.wav"));
    const std::vector<char> part = file_bytes(out_.file("part.wav"));
    ASSERT_EQ(whole.size(), 44u + 2 * 44100 * 4);
    ASSERT_EQ(part.size(), 44u + 44100 * 4);
    EXPECT_EQ(std::string(part.begin(), part.begin() + 4), "RIFF");
    EXPECT_TRUE(std::equal(part.begin() + 44, part.end(), whole.begin() + 44 + 44100 * 4));
    bool sound = false;
    for (size_t i = 44; i < part.size() && !sound; ++i) sound = part[i] != 0;
    EXPECT_TRUE(sound);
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
}

TEST_F(Capture, ContactSheetOfEvenTimes) {
    const ToolRun r = capture("--fps 10 --sheet " + out_.file("sheet.png") + " --sheet-count 12 --end 24");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<char> png = file_bytes(out_.file("sheet.png"));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(be32(png, 16), 8u * 160);        // eight half-size cells a row
    EXPECT_EQ(be32(png, 20), 2u * (120 + 16)); // two rows, each with its label band
}

TEST_F(Capture, VideoThroughFfmpeg) {
    if (run_tool("command", "-v ffmpeg", false).status != 0) GTEST_SKIP() << "ffmpeg is not installed";
    const ToolRun r = capture("--fps 20 --start 1 --end 1.5 --video " + out_.file("v.mp4"));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<char> mp4 = file_bytes(out_.file("v.mp4"));
    ASSERT_GT(mp4.size(), 1000u);
    EXPECT_EQ(std::string(mp4.begin() + 4, mp4.begin() + 8), "ftyp");
    if (run_tool("command", "-v ffprobe", false).status == 0) {
        const ToolRun probe = run_tool("ffprobe", "-v error -show_entries stream=codec_name,nb_frames -of csv=p=0 " +
                                                      out_.file("v.mp4"));
        EXPECT_NE(probe.out.find("h264,10"), std::string::npos) << probe.out;
        EXPECT_NE(probe.out.find("aac"), std::string::npos) << probe.out;
    }
}
