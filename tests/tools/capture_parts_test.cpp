// mg-capture's parts on their own: frame rates as fractions, where the
// picture lies in a frame of a given size, the frames made from it, and
// the Y'CbCr the lossy videos are fed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame_rate.h"
#include "framing.h"
#include "support/test_canvas.h"
#include "yuv.h"

TEST(CaptureFrameRate, WholeDecimalAndFractionTexts) {
    struct Case {
        const char* text;
        int64_t num, den;  // 0, 0: refused
    };
    const Case cases[] = {
        {"24", 24, 1},           {"25", 25, 1},          {"30", 30, 1},
        {"50", 50, 1},           {"60", 60, 1},          {"120", 120, 1},
        {"1000", 1000, 1},       {"1", 1, 1},            {"30000/1001", 30000, 1001},
        {"24000/1001", 24000, 1001}, {"60000/1001", 60000, 1001}, {"60/2", 30, 1},
        {"29.97", 30000, 1001},  {"23.976", 24000, 1001}, {"59.94", 60000, 1001},
        {"119.88", 120000, 1001}, {"29.970", 30000, 1001}, {"12.5", 25, 2},
        {"12.50", 25, 2},        {"30.00", 30, 1},        {"29.9", 299, 10},
        {"2997/100", 2997, 100}, {"1.000001", 1000001, 1000000},
        {"0", 0, 0},             {"1001", 0, 0},          {"0.5", 0, 0},
        {"30000/0", 0, 0},       {"/1001", 0, 0},         {"29.97.1", 0, 0},
        {"-25", 0, 0},           {"25fps", 0, 0},         {"", 0, 0},
        {"1.0000001", 0, 0},     {"1/3000000", 0, 0},     {"99999999999999999/1", 0, 0},
    };
    for (const Case& c : cases) {
        FrameRate r;
        std::string error;
        const bool ok = parse_frame_rate(c.text, &r, &error);
        if (c.num == 0) {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        ASSERT_TRUE(ok) << c.text << ": " << error;
        EXPECT_EQ(r.num, c.num) << c.text;
        EXPECT_EQ(r.den, c.den) << c.text;
    }
    EXPECT_EQ(frame_rate_text(FrameRate{30000, 1001}), "30000/1001");
    EXPECT_EQ(frame_rate_text(FrameRate{60}), "60");
}

TEST(CaptureFrameRate, SoundSamplesOfAFrameAreExact) {
    // 48000 x 1001 / 30000 = 1601.6 samples a frame: no frame's start drifts.
    const FrameRate ntsc{30000, 1001};
    EXPECT_EQ(sample_of_frame(0, ntsc, 48000), 0);
    EXPECT_EQ(sample_of_frame(5, ntsc, 48000), 8008);
    EXPECT_EQ(sample_of_frame(7283, ntsc, 48000), 11664452);  // 7283 x 1601.6 = 11664452.8
    EXPECT_EQ(sample_of_frame(14580, FrameRate{60}, 44100), 243 * 44100);
    EXPECT_EQ(sample_of_frame(1, FrameRate{24000, 1001}, 44100), 1839);  // 1839.3375
}

namespace {

struct LayoutCase {
    int width, height;
    ScaleFilter filter;
    int factor, x, y, w, h;  // factor -1: refused
};

}  // namespace

TEST(CaptureFraming, PictureInFramesOfEverySize) {
    const LayoutCase cases[] = {
        {1920, 1080, ScaleFilter::sharp, 4, 320, 60, 1280, 960},
        {1280, 720, ScaleFilter::sharp, 3, 160, 0, 960, 720},
        {2560, 1440, ScaleFilter::sharp, 6, 320, 0, 1920, 1440},
        {3840, 2160, ScaleFilter::sharp, 9, 480, 0, 2880, 2160},
        {640, 480, ScaleFilter::sharp, 2, 0, 0, 640, 480},
        {700, 500, ScaleFilter::sharp, 2, 30, 10, 640, 480},
        {320, 1000, ScaleFilter::sharp, 1, 0, 380, 320, 240},  // tall: bars above and below
        {319, 240, ScaleFilter::sharp, -1, 0, 0, 0, 0},
        {1920, 1080, ScaleFilter::smooth, 0, 240, 0, 1440, 1080},
        {1280, 720, ScaleFilter::smooth, 0, 160, 0, 960, 720},
        {100, 100, ScaleFilter::smooth, 0, 0, 12, 100, 75},  // narrower than 4:3: the full width
        {1000, 750, ScaleFilter::smooth, 0, 0, 0, 1000, 750},
        {161, 120, ScaleFilter::smooth, 0, 0, 0, 160, 120},
    };
    for (const LayoutCase& c : cases) {
        FrameLayout l;
        std::string error;
        const bool ok = layout_for_size(320, 240, c.width, c.height, c.filter, &l, &error);
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) +
                                 (c.filter == ScaleFilter::smooth ? " smooth" : " sharp");
        if (c.factor < 0) {
            EXPECT_FALSE(ok) << name;
            EXPECT_NE(error.find("--filter smooth"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(ok) << name << ": " << error;
        EXPECT_EQ(l.width, c.width) << name;
        EXPECT_EQ(l.height, c.height) << name;
        EXPECT_EQ(l.factor, c.factor) << name;
        EXPECT_EQ(l.x, c.x) << name;
        EXPECT_EQ(l.y, c.y) << name;
        EXPECT_EQ(l.w, c.w) << name;
        EXPECT_EQ(l.h, c.h) << name;
    }
}

namespace {

// A source with a pixel of its own at every place (a checker of two
// colours with a marked corner).
void fill_source(Canvas* c) {
    for (int y = 0; y < c->height; ++y)
        for (int x = 0; x < c->width; ++x)
            c->pixels[c->rows[y] + x] = ((x + y) & 1) ? 0x00C08040u : 0x00204080u;
    c->pixels[0] = 0x00FFFFFF;
}

bool black_outside(const Canvas* out, const FrameLayout& l) {
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x) {
            const bool inside = x >= l.x && x < l.x + l.w && y >= l.y && y < l.y + l.h;
            if (!inside && out->pixels[out->rows[y] + x] != 0) return false;
        }
    return true;
}

}  // namespace

TEST(CaptureFraming, SharpFramesAreBlocksOnBlack) {
    TestCanvas source(320, 240);
    fill_source(&source);
    FrameLayout l;
    std::string error;
    ASSERT_TRUE(layout_for_size(320, 240, 1000, 800, ScaleFilter::sharp, &l, &error));
    ASSERT_EQ(l.factor, 3);
    FrameScaler s;
    frame_scaler_init(&s, 320, 240, l);
    for (int pass = 0; pass < 2; ++pass) {  // the bars stay black frame after frame
        const Canvas* out = frame_scaler_fill(&s, &source);
        ASSERT_EQ(out->width, 1000);
        ASSERT_EQ(out->height, 800);
        EXPECT_TRUE(black_outside(out, l));
        bool blocks = true;
        for (int y = 0; y < l.h && blocks; ++y)
            for (int x = 0; x < l.w && blocks; ++x)
                blocks = out->pixels[out->rows[l.y + y] + l.x + x] == source.pixels[source.rows[y / 3] + x / 3];
        EXPECT_TRUE(blocks);
        fill_source(&source);
    }
    frame_scaler_release(&s);

    // The source itself when nothing is to be done.
    FrameScaler same;
    frame_scaler_init(&same, 320, 240, layout_for_scale(320, 240, 1));
    EXPECT_EQ(frame_scaler_fill(&same, &source), &source);
    frame_scaler_release(&same);
}

TEST(CaptureFraming, SmoothFramesKeepFlatColoursAndEdges) {
    // A flat colour stays that colour (the weights of every sample sum to
    // one), a sharp edge stays where it is and overshoots within bounds.
    TestCanvas source(320, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) source.pixels[source.rows[y] + x] = x < 160 ? 0x00336699u : 0x00FFFFFFu;
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{200, 150}, std::pair{16, 16}}) {
        FrameLayout l;
        std::string error;
        ASSERT_TRUE(layout_for_size(320, 240, width, height, ScaleFilter::smooth, &l, &error));
        FrameScaler s;
        frame_scaler_init(&s, 320, 240, l);
        const Canvas* out = frame_scaler_fill(&s, &source);
        EXPECT_TRUE(black_outside(out, l)) << width;
        const int row = l.y + l.h / 2;
        const uint32_t* r = out->pixels + out->rows[row] + l.x;
        EXPECT_EQ(r[0], 0x00336699u) << width;
        EXPECT_EQ(r[l.w - 1], 0x00FFFFFFu) << width;
        if (l.w >= 100) {
            EXPECT_EQ(r[l.w / 4], 0x00336699u) << width;
            EXPECT_EQ(r[l.w * 3 / 4], 0x00FFFFFFu) << width;
            // The edge: darker than the white half left of the middle,
            // lighter than the blue half right of it.
            EXPECT_LT(r[l.w / 2 - 2] & 0xFF, 0xFFu) << width;
            EXPECT_GT(r[l.w / 2 + 1] & 0xFF, 0x99u) << width;
        }
        for (int x = 0; x < l.w; ++x) EXPECT_EQ(r[x] >> 24, 0u) << width << " at " << x;
        frame_scaler_release(&s);
    }
}

TEST(CaptureFraming, SmoothFramesAreTheSameBytesOnBothPaths) {
    // Random pixels, the unused fourth byte set: the packed path and the
    // plain one agree byte for byte, enlarging and shrinking.
    TestCanvas source(320, 240);
    uint32_t seed = 99;
    for (int i = 0; i < source.size; ++i) source.pixels[i] = seed = seed * 1664525u + 1013904223u;
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{250, 180}, std::pair{999, 750}}) {
        FrameLayout l;
        std::string error;
        ASSERT_TRUE(layout_for_size(320, 240, width, height, ScaleFilter::smooth, &l, &error));
        FrameScaler packed, plain;
        frame_scaler_init(&packed, 320, 240, l);
        frame_scaler_init(&plain, 320, 240, l);
        plain.plain = true;
        const Canvas* a = frame_scaler_fill(&packed, &source);
        const Canvas* b = frame_scaler_fill(&plain, &source);
        EXPECT_EQ(std::memcmp(a->pixels, b->pixels, sizeof(uint32_t) * size_t(a->size)), 0) << width;
        bool unused_clear = true;
        for (int i = 0; i < a->size; ++i) unused_clear = unused_clear && (a->pixels[i] >> 24) == 0;
        EXPECT_TRUE(unused_clear) << width;
        frame_scaler_release(&packed);
        frame_scaler_release(&plain);
    }
}

TEST(CaptureYuv, MatricesAndLimitedRange) {
    struct Case {
        uint32_t rgb;
        YuvMatrix matrix;
        int y, cb, cr;  // BT.709 and BT.601, limited range, rounded
    };
    const Case cases[] = {
        {0x000000, YuvMatrix::bt709, 16, 128, 128},  {0xFFFFFF, YuvMatrix::bt709, 235, 128, 128},
        {0xFF0000, YuvMatrix::bt709, 63, 102, 240},  {0x00FF00, YuvMatrix::bt709, 173, 42, 26},
        {0x0000FF, YuvMatrix::bt709, 32, 240, 118},  {0xFF0000, YuvMatrix::bt601, 81, 90, 240},
        {0x00FF00, YuvMatrix::bt601, 145, 54, 34},   {0x0000FF, YuvMatrix::bt601, 41, 240, 110},
        {0x808080, YuvMatrix::bt601, 126, 128, 128},
    };
    for (const Case& c : cases) {
        TestCanvas rgb(4, 2);
        for (int i = 0; i < rgb.size; ++i) rgb.pixels[i] = c.rgb;
        std::vector<uint8_t> planes(yuv420_bytes(4, 2));
        ASSERT_EQ(planes.size(), 8u + 2 + 2);
        rgb_to_yuv420(&rgb, c.matrix, planes.data());
        EXPECT_EQ(planes[5], c.y) << std::hex << c.rgb;
        EXPECT_EQ(planes[8], c.cb) << std::hex << c.rgb;
        EXPECT_EQ(planes[10], c.cr) << std::hex << c.rgb;
    }
    EXPECT_EQ(yuv_matrix_for_height(720), YuvMatrix::bt709);
    EXPECT_EQ(yuv_matrix_for_height(480), YuvMatrix::bt601);

    // A chroma sample is the mean of its 2 x 2 block; odd sizes repeat
    // the last row and column.
    TestCanvas split(3, 3);
    for (int i = 0; i < split.size; ++i) split.pixels[i] = 0xFFFFFF;
    split.pixels[0] = split.pixels[1] = 0x0000FF;  // two blue of the first block's four
    std::vector<uint8_t> planes(yuv420_bytes(3, 3));
    ASSERT_EQ(planes.size(), 9u + 4 + 4);
    rgb_to_yuv420(&split, YuvMatrix::bt709, planes.data());
    EXPECT_EQ(planes[9], 184);   // Cb of the half-blue block
    EXPECT_EQ(planes[10], 128);  // the white block at the odd edge
}

TEST(CaptureYuv, BlocksGiveTheSamePlanesAsTheEnlargedFrame) {
    // The short way (from the source's pixels) and the long way (enlarge,
    // then convert every pixel) agree byte for byte, bars included.
    TestCanvas source(320, 240);
    uint32_t seed = 7;
    for (int i = 0; i < source.size; ++i) source.pixels[i] = (seed = seed * 1664525u + 1013904223u) >> 8;
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{640, 480}, std::pair{1300, 1000}}) {
        FrameLayout l;
        std::string error;
        ASSERT_TRUE(layout_for_size(320, 240, width, height, ScaleFilter::sharp, &l, &error));
        ASSERT_TRUE(yuv420_blocks_fit(l.factor, l.x, l.y)) << width;
        FrameScaler s;
        frame_scaler_init(&s, 320, 240, l);
        std::vector<uint8_t> slow(yuv420_bytes(width, height)), quick(slow.size(), 0xAA);
        rgb_to_yuv420(frame_scaler_fill(&s, &source), yuv_matrix_for_height(height), slow.data());
        blocks_to_yuv420(&source, width, height, l.x, l.y, l.factor, yuv_matrix_for_height(height), quick.data());
        EXPECT_TRUE(slow == quick) << width << "x" << height;
        frame_scaler_release(&s);
    }
    EXPECT_FALSE(yuv420_blocks_fit(3, 160, 0));  // 1280x720: blocks straddle pixels
    EXPECT_FALSE(yuv420_blocks_fit(2, 31, 10));
}
