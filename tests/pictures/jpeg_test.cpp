/*
 * Tests load_jpeg on fixture pictures with PPM references and on JPEGs that the helpers write
 * through libjpeg and then damage or relabel. A typical test writes into a TempDirectory, enters
 * it with InDirectory and loads by bare name, because that name reappears in picture.name and in
 * the error messages. Failures are checked in two ways: through the returned ReadResult, and
 * through exit_on_failure in a child process that must end with code 1. After a failed load the
 * Image must still be empty.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "display/image.h"
#include "pictures/jpeg.h"
#include "pictures/picture_files.h"
#include "platform/message.h"

namespace {

const std::string kJpegFixtures = std::string(MG_FIXTURES_DIR) + "/jpeg";

// Writes a JPEG of one flat colour (components 3), grey (1) or CMYK (4).
void write_flat_jpeg(const std::string& path, int width, int height, int components,
                     const uint8_t* colour, bool progressive = false) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion returns from this helper alone, which is why it is void; the calling test
    // goes on and fails later at its load.
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct encoder;
    jpeg_error_mgr errors;
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // errors through it. The standard one ends the process on an error.
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    jpeg_stdio_dest(&encoder, f);
    encoder.image_width = width;
    encoder.image_height = height;
    encoder.input_components = components;
    // jpeg_set_defaults derives the colour space stored in the file from this field, so it has to
    // be set first.
    encoder.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&encoder);
    // Quality 100 brings the quantiser steps down to 1, which lets the tests expect flat colours
    // back within one level.
    jpeg_set_quality(&encoder, 100, TRUE);
    // This changes the frame header marker from 0xC0 to 0xC2, the two that claim_size looks for.
    if (progressive) jpeg_simple_progression(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    // The rows are all alike, so one interleaved buffer is passed again for each scanline.
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * components);
    for (size_t i = 0; i < row.size(); ++i) row[i] = colour[i % components];
    JSAMPROW rows[1] = {row.data()};
    while (encoder.next_scanline < encoder.image_height) jpeg_write_scanlines(&encoder, rows, 1);
    // Finishing flushes the remaining output to f, and destroying the encoder does not close it,
    // so fclose comes last.
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    std::fclose(f);
}

// Sets the size a file's frame header (baseline or progressive) claims.
void claim_size(std::vector<uint8_t>* file, int width, int height) {
    // From the marker on, a frame header holds two marker bytes, two of length, one of precision,
    // then height at +5 and width at +7, both big-endian. A width of 4097 is therefore written as
    // 0x10, 0x01.
    size_t sof = 0;
    while (sof + 9 < file->size() && !((*file)[sof] == 0xFF && ((*file)[sof + 1] == 0xC0 || (*file)[sof + 1] == 0xC2)))
        ++sof;
    // The scan stops at this bound when no header is found; the check keeps the writes, which
    // reach up to sof + 8, inside the file.
    ASSERT_LT(sof + 9, file->size());
    (*file)[sof + 5] = uint8_t(height >> 8);
    (*file)[sof + 6] = uint8_t(height);
    (*file)[sof + 7] = uint8_t(width >> 8);
    (*file)[sof + 8] = uint8_t(width);
}

}  // namespace

TEST(Jpeg, FixturesDecodeToTheReferencePixels) {
    InDirectory in(kJpegFixtures);
    for (const char* name : {"CWALL02", "IMAGE1"}) {
        Ppm reference;
        ASSERT_TRUE(read_ppm(std::string(name) + ".ppm", &reference)) << name;
        Image picture;
        ASSERT_TRUE(load_jpeg(&picture, (std::string(name) + ".jpg").c_str(), 2).ok) << name;
        EXPECT_EQ(picture.format, IMAGE_CANVAS32);
        EXPECT_EQ(count_pixel_differences(picture, reference), 0) << name;
        ASSERT_NE(image_canvas(&picture), nullptr);
        // The row table holds offsets in pixels, not bytes, so the last entry is (height - 1) *
        // width even at four bytes a pixel.
        EXPECT_EQ(picture.canvas.rows[picture.height - 1], (picture.height - 1) * picture.width);
        image_release(&picture);
    }
}

TEST(Jpeg, SizesLog2FieldsAndRowTable) {
    TempDirectory dir;
    const uint8_t colour[3] = {200, 100, 50};
    write_flat_jpeg(dir.file("efx.jpg"), 256, 128, 3, colour);
    InDirectory in(dir.path());
    Image picture;
    ASSERT_TRUE(load_jpeg(&picture, "efx.jpg", 2).ok);
    EXPECT_STREQ(picture.name, "efx.jpg");
    EXPECT_EQ(picture.width, 256);
    EXPECT_EQ(picture.height, 128);
    EXPECT_EQ(picture.width_log2, 8);
    EXPECT_EQ(picture.height_log2, 7);
    // Sizes count pixels: 256 * 128 = 32768, while the data takes four times as many bytes.
    EXPECT_EQ(picture.size, 32768);
    EXPECT_EQ(picture.canvas.size, 32768);
    EXPECT_EQ(picture.canvas.rows[1], 256);
    EXPECT_EQ(picture.canvas.rows[127], 127 * 256);
    EXPECT_EQ(picture.palette, nullptr);
    // A flat colour survives quality 100 to within a step; bytes are B, G, R, 0.
    const uint8_t* p = picture.data + (5 * 256 + 7) * 4;
    // p points at pixel (7, 5), which starts at byte (5 * 256 + 7) * 4 = 5148.
    EXPECT_NEAR(p[0], 50, 1);
    EXPECT_NEAR(p[1], 100, 1);
    EXPECT_NEAR(p[2], 200, 1);
    EXPECT_EQ(p[3], 0);
    image_release(&picture);
}

TEST(Jpeg, GrayscaleIsDeliveredAsRgb) {
    TempDirectory dir;
    const uint8_t grey[1] = {90};
    // Ten rows are not a multiple of the 8-row JPEG block, so the last row of blocks is partly
    // padding that must not reach the picture.
    write_flat_jpeg(dir.file("grey.jpg"), 24, 10, 1, grey);
    InDirectory in(dir.path());
    Image picture;
    ASSERT_TRUE(load_jpeg(&picture, "grey.jpg", 2).ok);
    ASSERT_EQ(picture.size, 240);
    for (int i = 0; i < picture.size; ++i) {
        const uint32_t pixel = reinterpret_cast<const uint32_t*>(picture.data)[i];
        ASSERT_EQ(pixel, 0x5A5A5Au) << i;  // a flat grey comes back exactly
    }
    image_release(&picture);
}

TEST(Jpeg, MissingFileLeavesTheImageUntouched) {
    TempDirectory dir;
    InDirectory in(dir.path());
    Image picture;
    // An absent file sets the missing flag and has a fixed message without the name; damaged
    // files, tested below, leave the flag unset and are named.
    const ReadResult absent = load_jpeg(&picture, "absent.jpg", 2);
    EXPECT_TRUE(absent.missing);
    EXPECT_STREQ(absent.message, "JPG loader error: file not found!");
    EXPECT_EQ(picture.name[0], '\0');
    EXPECT_EQ(picture.data, nullptr);
    EXPECT_EQ(image_canvas(&picture), nullptr);
}

TEST(Jpeg, NameInOtherCaseFindsTheFileAndIsKeptAsPassed) {
    InDirectory in(kJpegFixtures);
    Image picture;
    // The file on disk is IMAGE1.jpg, so the lookup has to ignore case even where the file system
    // does not.
    ASSERT_TRUE(load_jpeg(&picture, "image1.JPG", 2).ok);
    EXPECT_STREQ(picture.name, "image1.JPG");
    Ppm reference;
    ASSERT_TRUE(read_ppm("IMAGE1.ppm", &reference));
    EXPECT_EQ(count_pixel_differences(picture, reference), 0);
    image_release(&picture);
}

namespace {

// Damaged copies of a fixture: cut short, cut in its header, without its
// end marker, and no JPEG at all.
std::vector<std::pair<std::string, std::string>> write_damaged_jpegs(const TempDirectory& dir) {
    const std::vector<uint8_t> good = read_bytes(kJpegFixtures + "/IMAGE1.jpg");
    // The length must not exceed the fixture's size, so the 300 used below needs a fixture of at
    // least 300 bytes.
    const auto cut = [&](size_t length) { return std::vector<uint8_t>(good.begin(), good.begin() + length); };
    // libjpeg on its own treats a premature end as a warning and fills in the rest; the loader is
    // expected to fail instead, even in no_end.jpg, where just the two-byte end marker is gone.
    // The 0x6e 0x6f in the last message are the letters n and o.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* libjpeg_says;
    } cases[] = {
        {"half.jpg", cut(good.size() / 2), "Premature end of JPEG file"},
        {"header.jpg", cut(300), "Premature end of JPEG file"},
        {"no_end.jpg", cut(good.size() - 2), "Premature end of JPEG file"},
        {"empty.jpg", {}, "Empty input file"},
        {"text.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'}, "Not a JPEG file: starts with 0x6e 0x6f"},
    };
    std::vector<std::pair<std::string, std::string>> names_and_messages;
    for (const auto& c : cases) {
        // ADD_FAILURE is used because a fatal assertion cannot appear in a function that returns a
        // value.
        if (!write_bytes(dir.file(c.name), c.bytes)) ADD_FAILURE() << c.name;
        names_and_messages.emplace_back(c.name, std::string("JPG loader error: ") + c.name + ": " + c.libjpeg_says);
    }
    return names_and_messages;
}

}  // namespace

TEST(JpegDeathTest, DamagedOrCutDataEndsTheLoadNamingTheFile) {
    TempDirectory dir;
    const auto cases = write_damaged_jpegs(dir);
    InDirectory in(dir.path());
    for (const auto& [name, message] : cases) {
        Image picture;
        // The load runs in a child process, so this picture stays as it was. The message is
        // matched as a regular expression against the child's stderr.
        EXPECT_EXIT(exit_on_failure(load_jpeg(&picture, name.c_str(), 2)), ::testing::ExitedWithCode(1), message)
            << name;
    }
}

TEST(Jpeg, AFailedLoadReleasesEverythingAndLeavesTheImageUntouched) {
    TempDirectory dir;
    const auto cases = write_damaged_jpegs(dir);
    InDirectory in(dir.path());
    for (const auto& [name, message] : cases) {
        Image picture;
        const ReadResult read = load_jpeg(&picture, name.c_str(), 2);
        EXPECT_FALSE(read.ok) << name;
        EXPECT_FALSE(read.missing) << name;
        // The whole message has to match here, where the death test above searches for it as a
        // pattern.
        EXPECT_EQ(message, read.message);
        EXPECT_EQ(picture.data, nullptr) << name;
        EXPECT_EQ(picture.name[0], '\0') << name;
    }
}

TEST(Jpeg, CorruptBytesKeepThePictureAndWarnOnce) {
    // Stray bytes before two markers: libjpeg skips them with a warning each.
    std::vector<uint8_t> bytes = read_bytes(kJpegFixtures + "/IMAGE1.jpg");
    // Guarantees that both insertion points, two bytes from either end, exist and do not overlap.
    ASSERT_GT(bytes.size(), 4u);
    const std::vector<uint8_t> stray = {'j', 'u', 'n', 'k'};
    bytes.insert(bytes.end() - 2, stray.begin(), stray.end());  // before the end marker
    bytes.insert(bytes.begin() + 2, stray.begin(), stray.end());  // after the start marker
    TempDirectory dir;
    ASSERT_TRUE(write_bytes(dir.file("stray.jpg"), bytes));
    InDirectory in(kJpegFixtures);
    Ppm reference;
    ASSERT_TRUE(read_ppm("IMAGE1.ppm", &reference));
    // The reference has to be read before this line, because relative names now resolve in the
    // temporary directory.
    InDirectory in_temporary(dir.path());

    Image picture;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(load_jpeg(&picture, "stray.jpg", 2).ok);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Two runs of stray bytes were inserted but one line is expected: the first, for the 4 bytes
    // of "junk" ahead of the 0xe0 marker.
    EXPECT_EQ(said, "JPG loader warning: stray.jpg: Corrupt JPEG data: 4 extraneous bytes before marker 0xe0\n");
    EXPECT_EQ(count_pixel_differences(picture, reference), 0);
    image_release(&picture);
}

TEST(JpegDeathTest, NameLongerThan35CharactersIsRefused) {
    TempDirectory dir;
    const uint8_t colour[3] = {1, 2, 3};
    const std::string name = "abcdefghijklmnopqrstuvwxyz012345.jpg";  // 36 characters
    // The file exists and is a valid 8x8 picture, so the length of its name is the sole reason for
    // refusal.
    write_flat_jpeg(dir.file(name), 8, 8, 3, colour);
    InDirectory in(dir.path());
    Image picture;
    EXPECT_EXIT(exit_on_failure(load_jpeg(&picture, name.c_str(), 2)), ::testing::ExitedWithCode(1),
                "longer than 35 characters");
}

TEST(Jpeg, ClaimedSizeIsBoundedBeforeDecoding) {
    // Small files whose headers claim more than the loader reads: refused
    // by the header alone, whatever memory the decoder would have taken
    // (a progressive 60000 x 60000 claim asks libjpeg for gigabytes).
    TempDirectory dir;
    const uint8_t colour[3] = {40, 80, 120};
    // Width and height are limited separately: 4097 x 16 is refused although it has far fewer
    // pixels than 4096 x 4096, and 4096 itself still loads.
    const struct {
        const char* what;
        bool progressive;
        int width, height;
        const char* message;  // null: loads
    } cases[] = {
        {"progressive, 60000 x 60000", true, 60000, 60000,
         "JPG loader error: p.jpg: the header claims 60000x60000 pixels; at most 4096x4096 are read"},
        {"baseline, one too wide", false, 4097, 16, "the header claims 4097x16 pixels"},
        {"progressive, one too high", true, 16, 4097, "the header claims 16x4097 pixels"},
        {"progressive at the limit", true, 4096, 8, nullptr},
        {"baseline at the limit", false, 8, 4096, nullptr},
    };
    InDirectory in(dir.path());
    for (const auto& c : cases) {
        const bool claimed = c.message != nullptr;
        // Files at the limit are real pictures of that size.
        write_flat_jpeg(dir.file("p.jpg"), claimed ? 16 : c.width, claimed ? 16 : c.height, 3, colour,
                        c.progressive);
        if (claimed) {
            // The file is a real 16 x 16 picture up to here; changing just the claimed size makes
            // the header the cause of the refusal.
            std::vector<uint8_t> file = read_bytes(dir.file("p.jpg"));
            claim_size(&file, c.width, c.height);
            ASSERT_TRUE(write_bytes(dir.file("p.jpg"), file));
        }
        Image picture;
        const ReadResult read = load_jpeg(&picture, "p.jpg", 2);
        if (!claimed) {
            EXPECT_TRUE(read.ok) << c.what << ": " << read.message;
            EXPECT_EQ(picture.width, c.width) << c.what;
        } else {
            EXPECT_FALSE(read.ok) << c.what;
            EXPECT_NE(std::string(read.message).find(c.message), std::string::npos) << c.what << ": " << read.message;
            EXPECT_EQ(picture.data, nullptr) << c.what;
        }
        // Runs for refused pictures too, so image_release has to accept an Image that holds no
        // data.
        image_release(&picture);
    }
}

TEST(JpegDeathTest, PicturesThatCannotBecome32BitPixelsAreRefused) {
    TempDirectory dir;
    const uint8_t cmyk[4] = {10, 20, 30, 40};
    write_flat_jpeg(dir.file("cmyk.jpg"), 8, 8, 4, cmyk);
    // A baseline picture whose frame header claims 65500 x 65500 pixels.
    const uint8_t colour[3] = {1, 2, 3};
    write_flat_jpeg(dir.file("huge.jpg"), 8, 8, 3, colour);
    std::vector<uint8_t> huge = read_bytes(dir.file("huge.jpg"));
    size_t sof = 0;
    while (sof + 9 < huge.size() && !(huge[sof] == 0xFF && huge[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 9, huge.size());
    // 0xFFDC is 65500, the largest dimension libjpeg itself accepts, so the refusal has to come
    // from the loader's own limit of 4096.
    for (size_t at : {sof + 5, sof + 7}) {  // height, then width, big-endian
        huge[at] = 0xFF;
        huge[at + 1] = 0xDC;
    }
    ASSERT_TRUE(write_bytes(dir.file("huge.jpg"), huge));

    InDirectory in(dir.path());
    Image picture;
    // One Image serves both checks because each load happens in a child process and leaves the
    // parent's copy unchanged.
    EXPECT_EXIT(exit_on_failure(load_jpeg(&picture, "cmyk.jpg", 2)), ::testing::ExitedWithCode(1),
                "JPG loader error: cmyk.jpg: only colour and grayscale pictures are read");
    EXPECT_EXIT(exit_on_failure(load_jpeg(&picture, "huge.jpg", 2)), ::testing::ExitedWithCode(1),
                "JPG loader error: huge.jpg: the header claims 65500x65500 pixels; at most 4096x4096 are read");
}
