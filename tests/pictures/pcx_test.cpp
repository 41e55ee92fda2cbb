#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/image.h"
#include "display/canvas.h"
#include "pictures/pcx.h"
#include "pictures/pcx_writer.h"
#include "pictures/picture_files.h"

namespace {

const std::string kPcxFixtures = std::string(MG_FIXTURES_DIR) + "/pcx";

// A PCX file: header with the given coordinates and plane count, then the
// encoded rows as given, then (when not empty) a marker and the palette.
std::vector<uint8_t> make_pcx(int x_min, int y_min, int x_max, int y_max, int planes,
                              const std::vector<uint8_t>& encoded,
                              const std::vector<uint8_t>& palette = {}) {
    const size_t tail = palette.empty() ? 0 : 1 + palette.size();
    std::vector<uint8_t> file(kPcxHeaderSize + encoded.size() + tail, 0);
    file[0] = 0x0A;
    file[1] = 5;
    file[2] = 1;
    file[3] = 8;
    const int coordinates[4] = {x_min, y_min, x_max, y_max};
    for (int i = 0; i < 4; ++i) {
        file[4 + i * 2] = static_cast<uint8_t>(coordinates[i]);
        file[5 + i * 2] = static_cast<uint8_t>(coordinates[i] >> 8);
    }
    file[65] = static_cast<uint8_t>(planes);
    size_t at = kPcxHeaderSize;
    for (uint8_t b : encoded) file[at++] = b;
    if (!palette.empty()) {
        file[at++] = 0x0C;
        for (uint8_t b : palette) file[at++] = b;
    }
    return file;
}

// 768 palette bytes: entry i is (i, 255 - i, i ^ 0x55) unless set below.
std::vector<uint8_t> ramp_palette() {
    std::vector<uint8_t> p(kPcxPaletteSize);
    for (int i = 0; i < 256; ++i) {
        p[i * 3] = static_cast<uint8_t>(i);
        p[i * 3 + 1] = static_cast<uint8_t>(255 - i);
        p[i * 3 + 2] = static_cast<uint8_t>(i ^ 0x55);
    }
    return p;
}

ReadResult decode(Image* image, const std::vector<uint8_t>& file, int format = 2) {
    return decode_pcx(image, "t.pcx", file.data(), file.size(), format);
}

uint32_t pixel(const Image& image, int x, int y) {
    return reinterpret_cast<const uint32_t*>(image.data)[y * image.width + x];
}

}  // namespace

TEST(Pcx, FixturesDecodeToTheReferencePixels) {
    InDirectory in(kPcxFixtures);
    for (const char* name : {"cwall_33x17_24bit", "image1_64x48_24bit", "image1_64x48_8bit"}) {
        Ppm reference;
        ASSERT_TRUE(read_ppm(std::string(name) + ".ppm", &reference)) << name;
        Image picture;
        ASSERT_TRUE(load_pcx(&picture, (std::string(name) + ".pcx").c_str(), 2).ok) << name;
        EXPECT_EQ(picture.format, IMAGE_CANVAS32) << name;
        EXPECT_EQ(count_pixel_differences(picture, reference), 0) << name;
        EXPECT_NE(image_canvas(&picture), nullptr) << name;
        image_release(&picture);
    }
}

TEST(Pcx, SizeComesFromTheCoordinatesWithLog2FieldsAndRows) {
    // 64 x 32 from x 10..73, y 5..36: every row one run of 64 values y.
    std::vector<uint8_t> rows;
    for (int y = 0; y < 32; ++y) {
        rows.insert(rows.end(), {0xFF, static_cast<uint8_t>(y), 0xC1, static_cast<uint8_t>(y)});
    }
    Image picture;
    decode(&picture, make_pcx(10, 5, 73, 36, 1, rows, ramp_palette()), 0);
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.width_log2, 6);
    EXPECT_EQ(picture.height, 32);
    EXPECT_EQ(picture.height_log2, 5);
    EXPECT_EQ(picture.size, 2048);
    EXPECT_EQ(picture.canvas.size, 2048);
    EXPECT_EQ(picture.canvas.rows[31], 31 * 64);
    EXPECT_STREQ(picture.name, "t.pcx");
    EXPECT_EQ(picture.data[31 * 64 + 63], 31);
    image_release(&picture);
}

TEST(Pcx, RunsLiteralsAndCutRuns) {
    // Width 6, three rows, indices kept (format 0).
    const std::vector<uint8_t> rows = {
        0xC5, 0x7F, 0xBF,              // five 0x7F, then 0xBF as a literal
        0xC9, 0x11,                    // a run of nine cut at six: nothing carries over
        0x01, 0xC0, 0x99, 0x02, 0xC2, 0x03, 0x04, 0x05,  // a zero-count run writes nothing
    };
    Image picture;
    decode(&picture, make_pcx(0, 0, 5, 2, 1, rows, ramp_palette()), 0);
    ASSERT_EQ(picture.format, IMAGE_INDEXED8);
    const std::vector<uint8_t> expected = {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0xBF,  //
                                           0x11, 0x11, 0x11, 0x11, 0x11, 0x11,  //
                                           0x01, 0x02, 0x03, 0x03, 0x04, 0x05};
    EXPECT_EQ(std::vector<uint8_t>(picture.data, picture.data + picture.size), expected);
    image_release(&picture);
}

TEST(Pcx, PaletteIsShiftedDownButPixelsUseTheFileBytes) {
    std::vector<uint8_t> palette = ramp_palette();
    palette[5 * 3 + 0] = 0xFC;
    palette[5 * 3 + 1] = 0x80;
    palette[5 * 3 + 2] = 0x03;
    const std::vector<uint8_t> rows = {0x05, 0x00};
    for (int format : {2, 0}) {
        Image picture;
        decode(&picture, make_pcx(0, 0, 1, 0, 1, rows, palette), format);
        ASSERT_NE(picture.palette, nullptr);
        EXPECT_EQ(picture.palette[15], 63);  // 0xFC >> 2
        EXPECT_EQ(picture.palette[16], 32);
        EXPECT_EQ(picture.palette[17], 0);
        EXPECT_EQ(picture.palette[255 * 3], 63);
        if (format == 2) {
            EXPECT_EQ(picture.format, IMAGE_CANVAS32);
            EXPECT_EQ(pixel(picture, 0, 0), 0x00FC8003u);
            EXPECT_EQ(pixel(picture, 1, 0), 0x0000FF55u);  // entry 0: (0, 255, 0x55)
        } else {
            EXPECT_EQ(picture.format, IMAGE_INDEXED8);
            EXPECT_EQ(picture.data[0], 5);
        }
        image_release(&picture);
    }
}

TEST(Pcx, ThreePlanesGoToRedGreenBlueBytesWithAZeroFourthByte) {
    // 2 x 2: each row is a red, a green and a blue plane row.
    const std::vector<uint8_t> rows = {0x11, 0x44, 0x22, 0x55, 0x33, 0x66,
                                       0xC2, 0xF0, 0xC2, 0x0F, 0x01, 0x02};
    Image picture;
    decode(&picture, make_pcx(0, 0, 1, 1, 3, rows), 0);  // true colour whatever was asked
    ASSERT_EQ(picture.format, IMAGE_CANVAS32);
    EXPECT_EQ(picture.palette, nullptr);
    const uint8_t first[4] = {0x33, 0x22, 0x11, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(picture.data, picture.data + 4), std::vector<uint8_t>(first, first + 4));
    EXPECT_EQ(pixel(picture, 1, 0), 0x00445566u);
    EXPECT_EQ(pixel(picture, 0, 1), 0x00F00F01u);
    EXPECT_EQ(pixel(picture, 1, 1), 0x00F00F02u);
    image_release(&picture);
}

TEST(Pcx, FileThatEndsBeforeThePictureIsRefused) {
    // 2 x 2, three planes: 12 bytes of rows at the best packing (two bytes
    // a plane row). Shorter files are refused by their size before any
    // pixel is allocated; longer ones whose runs end early, by the row.
    std::vector<uint8_t> one_row;
    for (int i = 0; i < 1024 / 63 + 1; ++i) one_row.insert(one_row.end(), {0xFF, 0x01});
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        const char* message;
    } cases[] = {
        {"ends inside the green plane of row 1",
         make_pcx(0, 0, 1, 1, 3, {0x11, 0x44, 0x22, 0x55, 0x33, 0x66, 0x77, 0x88, 0x99}),
         "2x2 pixels need at least 12 bytes of rows; the file holds 9"},
        {"ends with zero-count runs",
         make_pcx(0, 0, 1, 1, 3, {0x11, 0x44, 0x22, 0x55, 0x33, 0x66, 0xC0, 0x00, 0xC0, 0x00, 0xC0, 0x00}),
         "the file ends in row 1 of 2"},
        {"ends on a run byte without its value",
         make_pcx(0, 0, 1, 1, 3, {0x11, 0x44, 0x22, 0x55, 0x33, 0x66, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0xC2}),
         "the file ends in row 1 of 2"},
        {"no row data at all", make_pcx(0, 0, 1, 1, 3, {}), "2x2 pixels need at least 12 bytes of rows; the file holds 0"},
        // 129 bytes claiming 1024 x 65536: refused before 256 MB are allocated.
        {"huge height on a tiny file", make_pcx(0, 0, 1023, 65535, 3, {0xFF}),
         "1024x65536 pixels need at least 6684672 bytes of rows; the file holds 1"},
        // Cut by its last byte, an indexed file would take a row byte and
        // 767 palette bytes for its palette.
        {"indexed file cut by a byte",
         [] {
             std::vector<uint8_t> file = make_pcx(0, 0, 1, 0, 1, {0x01, 0x02}, ramp_palette());
             file.pop_back();
             return file;
         }(),
         "no palette marker (0x0C) before the last 768 bytes; the file may be cut short"},
        // The palette is not read as rows: the second row finds no data.
        {"huge height on a tiny indexed file", make_pcx(0, 0, 1023, 8191, 1, one_row, ramp_palette()),
         "1024x8192 pixels need at least 278528 bytes of rows; the file holds 34"},
    };
    for (const auto& c : cases) {
        Image picture;
        const ReadResult read = decode(&picture, c.file);
        EXPECT_FALSE(read.ok) << c.what;
        EXPECT_EQ(std::string(read.message), std::string("PCX loader error: t.pcx: ") + c.message) << c.what;
        EXPECT_EQ(picture.data, nullptr) << c.what;  // let go
    }
}

TEST(PcxDeathTest, HeadersThatCannotBeReadAreRefused) {
    // A good 2x1 picture with one header byte changed.
    const auto changed = [](int offset, uint8_t value) {
        std::vector<uint8_t> file = make_pcx(0, 0, 1, 0, 3, {1, 2, 3, 4, 5, 6});
        file[offset] = value;
        return file;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        const char* message;
    } cases[] = {
        {"no encoding", changed(2, 0), "t.pcx: encoding 0; only run-length encoding \\(1\\) is read"},
        {"encoding 2", changed(2, 2), "encoding 2; only run-length"},
        {"1 bit per pixel", changed(3, 1), "t.pcx: 1 bits per pixel; only 8 is read"},
        {"4 bits per pixel", changed(3, 4), "4 bits per pixel"},
        {"24 bits per pixel", changed(3, 24), "24 bits per pixel"},
        {"no planes", make_pcx(0, 0, 1, 1, 0, {1, 2, 3, 4}), "t.pcx: 0 planes; only 1 and 3 are read"},
        {"two planes", make_pcx(0, 0, 1, 1, 2, {1, 2, 3, 4}), "2 planes"},
        {"four planes", make_pcx(0, 0, 1, 1, 4, {1, 2, 3, 4}), "4 planes"},
        {"x_max below x_min", make_pcx(5, 0, 4, 1, 3, {1, 2}), "x_max or y_max below its minimum"},
        {"y_max below y_min", make_pcx(0, 9, 1, 1, 3, {1, 2}), "x_max or y_max below its minimum"},
        {"width 1025", make_pcx(0, 0, 1024, 0, 3, {1, 2}), "rows wider than 1024 pixels"},
        {"width 65536", make_pcx(0, 0, 65535, 65535, 1, {}, ramp_palette()), "rows wider than 1024"},
        {"short header", std::vector<uint8_t>(100, 0), "file shorter than a PCX header"},
        {"no palette", make_pcx(0, 0, 1, 1, 1, {1, 2, 3, 4}), "no room for the 256-colour palette"},
    };
    for (const auto& c : cases) {
        Image picture;
        EXPECT_EXIT(exit_on_failure(decode(&picture, c.file)), ::testing::ExitedWithCode(1),
                    std::string("PCX loader error: .*") + c.message)
            << c.what;
    }
}

TEST(Pcx, WidestRowsAreRead) {
    // 1024 pixels, each plane row one literal and runs up to its end.
    std::vector<uint8_t> rows;
    for (int plane = 0; plane < 3; ++plane) {
        rows.push_back(static_cast<uint8_t>(0x10 + plane));
        for (int i = 0; i < 17; ++i) rows.insert(rows.end(), {0xFF, static_cast<uint8_t>(0x20 + plane)});
    }
    Image picture;
    decode(&picture, make_pcx(0, 0, 1023, 0, 3, rows));
    EXPECT_EQ(pixel(picture, 0, 0), 0x00101112u);
    EXPECT_EQ(pixel(picture, 1023, 0), 0x00202122u);
    image_release(&picture);
}

TEST(Pcx, FileLookupAndOpenStatus) {
    TempDirectory dir;
    ASSERT_TRUE(write_bytes(dir.file("wall.pcx"), make_pcx(0, 0, 1, 0, 3, {1, 2, 3, 4, 5, 6})));
    InDirectory in(dir.path());
    Image picture;
    const ReadResult absent = load_pcx(&picture, "absent.pcx", 2);
    EXPECT_TRUE(absent.missing);
    EXPECT_STREQ(absent.message, "PCX loader error: file not found!");
    EXPECT_EQ(picture.data, nullptr);
    EXPECT_EQ(picture.name[0], '\0');
    ASSERT_TRUE(load_pcx(&picture, "WALL.PCX", 2).ok);
    EXPECT_STREQ(picture.name, "WALL.PCX");
    EXPECT_EQ(pixel(picture, 1, 0), 0x00020406u);
    image_release(&picture);
}

// The writer's files read back pixel for pixel: runs longer than one count
// byte holds, values that need a count byte, odd widths, single rows.
TEST(PcxWriter, WrittenPicturesReadBackExactly) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{1, 1}, Case{7, 3}, Case{64, 64}, Case{200, 2}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Canvas canvas;
        canvas_allocate(&canvas, c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // A long run of 0xC5 red, stripes of green, a ramp of blue.
                const uint32_t r = x < 150 ? 0xC5 : uint32_t(x);
                const uint32_t g = (x / 3) % 2 ? 0xFF : 0x10;
                const uint32_t b = uint32_t(x * 7 + y * 13) & 0xFF;
                canvas.pixels[y * c.width + x] = r << 16 | g << 8 | b;
            }
        const std::vector<uint8_t> bytes = encode_pcx(&canvas);
        Image read;
        decode_pcx(&read, "written.pcx", bytes.data(), bytes.size(), IMAGE_CANVAS32);
        ASSERT_EQ(read.width, c.width);
        ASSERT_EQ(read.height, c.height);
        const uint32_t* pixels = reinterpret_cast<const uint32_t*>(read.data);
        for (int i = 0; i < c.width * c.height; ++i) ASSERT_EQ(pixels[i], canvas.pixels[i]) << "pixel " << i;
        image_release(&read);
        canvas_release(&canvas);
    }
}
