/*
 * Runs the mg-inspect program as a child process and checks its exit status and printed text
 * against fixture pictures and models. Each test builds a command line, passes it through
 * inspector() and searches or compares the text in the returned ToolRun. Expected pixels come from
 * PPM files stored beside the fixtures, read back with inspected_bytes(). Tests that write files
 * put them in a TempDir, which has to stay in scope until the last run that reads them.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "tool_run.h"

namespace {

const std::string kFixtures = MG_FIXTURES_DIR;

ToolRun inspector(const std::string& arguments, bool with_errors = true) {
    return run_inspector(arguments, with_errors);
}

// A file that cannot be opened gives an empty vector, just as an empty file does, so the tests
// that cut the bytes assert a size first.
std::vector<uint8_t> inspected_bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}

// Bit-by-bit CRC-32 with the reflected polynomial, giving the same values as zlib: start from all
// ones, feed each byte in at the low end, invert at the end. Empty input gives 0.
uint32_t crc32(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// The stored pixel bytes (B, G, R, 0) of a binary PPM of known header length.
std::vector<uint8_t> stored_pixels_of_ppm(const std::string& path, size_t header) {
    const std::vector<uint8_t> ppm = inspected_bytes(path);
    std::vector<uint8_t> out;
    // The 33 x 17 picture's 1683 RGB bytes become 2244 here. The i + 2 bound drops an incomplete
    // last triple and yields nothing for a file shorter than the header.
    for (size_t i = header; i + 2 < ppm.size(); i += 3) out.insert(out.end(), {ppm[i + 2], ppm[i + 1], ppm[i], 0});
    return out;
}

class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/mg-inspect-XXXXXX";
        path = ::mkdtemp(pattern) ? pattern : "";
    }
    ~TempDir() {
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing, which matters in a
        // destructor.
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

}  // namespace

TEST(MgInspect, PrintsTheFactsOfEachPicture) {
    const ToolRun r = inspector(kFixtures + "/pcx/cwall_33x17_24bit.pcx " + kFixtures + "/jpeg/IMAGE1.jpg", false);
    EXPECT_EQ(r.status, 0);
    // Each text starts at the tail of the path, since the fixture directory depends on the build,
    // and runs over several lines so that their order is checked too. The log2 values agree with
    // how often two divides each side: 400 = 16 x 25 gives 4, 300 = 4 x 75 gives 2, and the odd 33
    // and 17 give 0.
    const char* lines[] = {"/pcx/cwall_33x17_24bit.pcx\n  kind: picture\n  type: pcx\n  width: 33\n"
                           "  height: 17\n  width_log2: 0\n  height_log2: 0\n  format: 2\n",
                           "/jpeg/IMAGE1.jpg\n  kind: picture\n  type: jpeg\n  width: 400\n  height: 300\n"
                           "  width_log2: 4\n  height_log2: 2\n  format: 2\n"};
    for (const char* l : lines) EXPECT_NE(r.out.find(l), std::string::npos) << r.out;
}

TEST(MgInspect, JsonGivesOneObjectPerFileWithThePixelChecksum) {
    const std::string pcx = kFixtures + "/pcx/cwall_33x17_24bit.pcx";
    const ToolRun r = inspector("--json " + pcx, false);
    ASSERT_EQ(r.status, 0);
    char crc[16];
    // The header "P6\n33 17\n255\n" is 3 + 6 + 4 = 13 bytes. %08x keeps leading zeros, so the
    // checksum is eight digits whatever its value.
    std::snprintf(crc, sizeof crc, "%08x", crc32(stored_pixels_of_ppm(kFixtures + "/pcx/cwall_33x17_24bit.ppm", 13)));
    // Comparing the whole output fixes the key order and the final newline; it works because
    // standard error was dropped above.
    EXPECT_EQ(r.out, "{\"file\":\"" + pcx +
                         "\",\"kind\":\"picture\",\"type\":\"pcx\",\"width\":33,\"height\":17,"
                         "\"width_log2\":0,\"height_log2\":0,\"format\":2,\"crc32\":\"" + crc + "\"}\n");
}

TEST(MgInspect, PpmOutputHoldsTheDecodedPixels) {
    TempDir dir;
    const std::string out = dir.path + "/out.ppm";
    ASSERT_EQ(inspector("--ppm " + out + " " + kFixtures + "/jpeg/IMAGE1.jpg").status, 0);
    EXPECT_EQ(inspected_bytes(out), inspected_bytes(kFixtures + "/jpeg/IMAGE1.ppm"));  // djpeg writes the same header

    ASSERT_EQ(inspector("--ppm " + out + " " + kFixtures + "/pcx/image1_64x48_8bit.pcx").status, 0);
    const std::vector<uint8_t> ours = inspected_bytes(out),
                               theirs = inspected_bytes(kFixtures + "/pcx/image1_64x48_8bit.ppm");
    // Stepping back 64 x 48 x 3 = 9216 bytes from end() is only defined when the vectors are that
    // long. Comparing just these tails lets the two PPM headers differ.
    ASSERT_GE(ours.size(), 64u * 48 * 3);
    ASSERT_GE(theirs.size(), 64u * 48 * 3);
    EXPECT_TRUE(std::equal(ours.end() - 64 * 48 * 3, ours.end(), theirs.end() - 64 * 48 * 3));
}

TEST(MgInspect, NamesInOtherCaseAreFound) {
    // Other tests open this fixture as IMAGE1.jpg, so on a case-sensitive file system the exact
    // name given here does not exist.
    const ToolRun r = inspector(kFixtures + "/jpeg/image1.JPG", false);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("width: 400"), std::string::npos) << r.out;
}

TEST(MgInspect, BadFilesFailOneByOne) {
    TempDir dir;
    // 200 bytes are more than the 128-byte PCX header, in which byte 65 holds the number of colour
    // planes.
    std::vector<uint8_t> four_planes(200, 0);
    four_planes[2] = 1;  // run-length encoded
    four_planes[3] = 8;  // bits per pixel
    four_planes[65] = 4;
    FILE* f = std::fopen((dir.path + "/four.pcx").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(four_planes.data(), 1, four_planes.size(), f);
    std::fclose(f);
    // absent.jpg and notes.txt are never created. The good file comes last, so its report shows
    // that the earlier failures did not end the run, while the status is still 1.
    const ToolRun r = inspector("--json " + dir.path + "/four.pcx " + dir.path + "/absent.jpg " + dir.path +
                      "/notes.txt " + kFixtures + "/pcx/cwall_33x17_24bit.pcx");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("four.pcx\",\"error\":\"PCX loader error: four.pcx: 4 planes; only 1 and 3 are read\"}"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("absent.jpg\",\"error\":\"cannot open\"}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("notes.txt: unknown kind of file"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"width\":33"), std::string::npos) << r.out;  // the good file still reported
}

TEST(MgInspect, DamagedJpegsFailOneByOneWithTheLibraryMessage) {
    TempDir dir;
    const std::vector<uint8_t> good = inspected_bytes(kFixtures + "/jpeg/IMAGE1.jpg");
    // Also catches a fixture that could not be read, which would otherwise make cut.jpg an empty
    // file.
    ASSERT_GT(good.size(), 1000u);
    FILE* f = std::fopen((dir.path + "/cut.jpg").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The first half keeps the JPEG signature, so this file fails only when the data runs out,
    // whereas bad.jpg is rejected at its first bytes.
    std::fwrite(good.data(), 1, good.size() / 2, f);
    std::fclose(f);
    f = std::fopen((dir.path + "/bad.jpg").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a picture", f);
    std::fclose(f);

    const ToolRun r = inspector(dir.path + "/cut.jpg " + dir.path + "/bad.jpg " + kFixtures + "/jpeg/IMAGE1.jpg");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("cut.jpg: JPG loader error: cut.jpg: Premature end of JPEG file\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("bad.jpg: JPG loader error: bad.jpg: Not a JPEG file"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("IMAGE1.jpg\n  kind: picture\n  type: jpeg\n  width: 400\n"), std::string::npos) << r.out;
    // First and last occurrence coincide, so the checksum is printed at most once and the damaged
    // files add none.
    EXPECT_EQ(r.out.find("crc32"), r.out.rfind("crc32")) << "one report only:\n" << r.out;
}

TEST(MgInspect, CommandLine) {
    const ToolRun help = inspector("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: mg-inspect"), std::string::npos);
    EXPECT_NE(help.out.find("--ppm OUT"), std::string::npos);
    const struct {
        const char* arguments;
        const char* message;
    } bad[] = {{"", "no input file"},
               {"--frobnicate x.jpg", "unknown option --frobnicate"},
               {"--ppm", "--ppm needs an output file"},
               {"--ppm o.ppm a.jpg b.jpg", "--ppm takes exactly one input file"}};
    // Errors in the command line itself give status 2, apart from the 1 used when a file fails.
    for (const auto& b : bad) {
        const ToolRun r = inspector(b.arguments);
        EXPECT_EQ(r.status, 2) << b.arguments;
        // One line: what is wrong and where the options are, not the usage.
        EXPECT_EQ(r.out, "mg-inspect: " + std::string(b.message) + " (mg-inspect --help lists the options)\n");
    }
}

TEST(MgInspect, SimplifyWritesEitherFormatAndReportsTheFaces) {
    TempDir dir;
    const std::string in = kFixtures + "/3ds/fels.3ds";
    // A budget is a share or a count: 25% of 768 faces is 192, while 300 is taken as it stands.
    // The extension of the output name picks the format.
    struct Case {
        const char* budget;
        const char* out;
        const char* faces;
    } cases[] = {{"25%", "fels.3ds", "faces 768 -> 192"}, {"300", "fels.q3d", "faces 768 -> 300"}};
    for (const Case& c : cases) {
        const std::string out = dir.path + "/" + c.out;
        const ToolRun r = inspector(std::string("--simplify ") + c.budget + " " + in + " " + out, false);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(std::string("Default: ") + c.faces), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("surface distance mean"), std::string::npos) << r.out;
        // The engine reads what was written, with the faces' material group kept.
        const ToolRun back = inspector(out, false);
        EXPECT_EQ(back.status, 0) << back.out;
        // Skips the 13 characters of "faces 768 -> " to leave the new count, "192" or "300". The
        // offset holds only while both texts share that prefix length.
        EXPECT_NE(back.out.find(std::string("faces: ") + (c.faces + 13)), std::string::npos) << back.out;
    }
    const ToolRun material = inspector(dir.path + "/fels.3ds", false);
    EXPECT_NE(material.out.find("face_materials: Default (192)"), std::string::npos) << material.out;
}

TEST(MgInspect, SimplifyRefusesBadBudgetsAndFilesByName) {
    TempDir dir;
    const std::string in = kFixtures + "/3ds/fels.3ds";
    // A budget or file that cannot be used gives status 1; leaving out an operand gives 2. The
    // search text names the offending argument or file where there is one to name.
    const struct {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"--simplify 12x " + in + " " + dir.path + "/a.3ds", 1, "face budget \"12x\""},
        {"--simplify 150% " + in + " " + dir.path + "/a.3ds", 1, "face budget \"150%\""},
        {"--simplify 10 " + in + " " + dir.path + "/a.obj", 1, "a.obj: the output's extension"},
        {"--simplify 10 " + dir.path + "/none.3ds " + dir.path + "/a.3ds", 1, "none.3ds: cannot open"},
        {"--simplify 10 " + in + " /nonexistent-dir/a.3ds", 1, "cannot write"},
        {"--simplify 10 " + in, 2, "needs FACES, IN and OUT"},
    };
    for (const auto& c : cases) {
        const ToolRun r = inspector(c.args, true);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
}
