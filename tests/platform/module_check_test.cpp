// The damage module_problems finds in an XM module's own structure.
#include "platform/module_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tiny_module.h"

namespace {

// Builds a module byte by byte; multi-byte numbers go in low byte first, so u16(0x104) appends 04
// 01.
struct Xm {
    std::vector<uint8_t> bytes;
    void u8(unsigned v) { bytes.push_back(uint8_t(v)); }
    void u16(unsigned v) { u8(v & 0xFF), u8(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

// Offset of the 16-bit pattern count: 17 signature bytes, 20 + 1 + 20 and 2 for the version make
// 60, then the 4-byte header size and three 16-bit fields make 70. The instrument count follows at
// 72.
constexpr size_t kPatternCountAt = 70;

// Two patterns, one instrument with one sample of 16 bytes: 451 bytes.
std::vector<uint8_t> small_xm() {
    Xm x;
    const char signature[] = "Extended Module: ";
    // Stops before the terminating zero, so exactly 17 bytes go in.
    for (const char* c = signature; *c; ++c) x.u8(uint8_t(*c));
    x.zeros(20);
    x.u8(0x1A);
    x.zeros(20);
    x.u16(0x104);
    // 276 is 4 for this field, 16 for the eight numbers and 256 for the order table, so the
    // patterns start at 60 + 276 = 336.
    x.u32(276);  // header size from here to the end of the order table
    x.u16(1), x.u16(0), x.u16(4), x.u16(2), x.u16(1), x.u16(1), x.u16(6), x.u16(125);
    x.zeros(256);
    for (int p = 0; p < 2; ++p) {
        // A pattern takes 9 header bytes and 4 data bytes, 13 in all: pattern 0 starts at 336,
        // pattern 1 at 349 and the instrument at 362.
        x.u32(9), x.u8(0), x.u16(1), x.u16(4);
        x.u8(0x80), x.u8(0x80), x.u8(0x80), x.u8(0x80);  // four empty cells
    }
    x.u32(33);  // an instrument header of 33 bytes with one sample
    x.zeros(22);
    x.u8(0);
    x.u16(1);
    // The size of one sample header, which is the 4-byte length and the 36 bytes after it.
    x.u32(40);
    x.u32(16);  // the sample header: its length, then 36 bytes
    x.zeros(36);
    x.zeros(16);
    return x.bytes;
}

}  // namespace

TEST(ModuleCheck, CutAndOverCountedModulesAreNamedSoundOnesAreNot) {
    const std::vector<uint8_t> good = small_xm();
    ASSERT_EQ(good.size(), 451u);
    // The length must not exceed good.size(), or the end iterator would lie past the vector.
    const auto cut = [&](size_t length) { return std::vector<uint8_t>(good.begin(), good.begin() + length); };
    const auto counting = [&](size_t at, unsigned count) {
        std::vector<uint8_t> b = good;
        // Overwrites both bytes of a count, low byte first, and leaves the file's length alone.
        b[at] = uint8_t(count), b[at + 1] = uint8_t(count >> 8);
        return b;
    };
    // The expected sizes follow from the layout. Pattern 1 needs its 9-byte header, 349 + 9 = 358.
    // Instrument 0 needs 362 + 29 = 391 up to its sample count, 395 + 4 = 399 up to the sample's
    // length, and 395 + 40 + 16 = 451 with the data. A second instrument would start at 451 and
    // need 480.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        const char* problem;  // "" when none
    } cases[] = {
        {"sound", good, ""},
        {"a module of another format", tiny_module(1), ""},
        {"cut inside the header", cut(70), "the file is cut short inside the module header"},
        {"cut inside pattern 1", cut(356), "the file is cut short: pattern 1 needs 358 bytes, the file has 356"},
        {"cut inside the instrument header", cut(372), "the file is cut short: instrument 0 needs 391 bytes"},
        {"cut inside the sample header", cut(397), "the file is cut short: instrument 0 needs 399 bytes"},
        {"cut by the sample's last byte", cut(450), "the file is cut short: instrument 0 needs 451 bytes"},
        {"pattern count 0xFFFF", counting(kPatternCountAt, 0xFFFF),
         "the header claims 65535 patterns; the format holds 256"},
        {"instrument count one too large", counting(kPatternCountAt + 2, 2),
         "the file is cut short: instrument 1 needs 480 bytes, the file has 451"},
        {"instrument count 129", counting(kPatternCountAt + 2, 129),
         "the header claims 129 instruments; the format holds 128"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> problems = module_problems(c.file.data(), c.file.size());
        if (*c.problem == 0) {
            EXPECT_TRUE(problems.empty()) << c.what << ": " << problems.front();
            continue;
        }
        // Exactly one problem is expected per damaged file; the assertion also guards the
        // problems[0] below.
        ASSERT_EQ(problems.size(), 1u) << c.what;
        // rfind with position 0 matches only at the start, so the table may give just the
        // beginning of a message.
        EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << c.what << ": " << problems[0];
    }
}
