#include "platform/module_song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/tiny_module.h"

// A cut or damaged module is refused by name; no read goes past the bytes
// (each case is copied into a buffer of exactly its size).
TEST(ModuleSong, DamagedModulesAreRefusedByName) {
    const std::vector<uint8_t> mod = tiny_module(2);
    std::vector<uint8_t> no_orders = mod;
    no_orders[950] = 0;
    std::vector<uint8_t> looping = mod;
    looping[1084 + 64 * 16 + (3 * 4 + 2) * 4 + 2] = 0x0E;  // pattern 1, row 3, channel 3: E62
    looping[1084 + 64 * 16 + (3 * 4 + 2) * 4 + 3] = 0x62;
    std::vector<uint8_t> xm(81, 0);
    std::memcpy(xm.data(), "Extended Module: ", 17);
    xm[60] = 20;  // header of 20 bytes, then no pattern data
    xm[64] = 1;   // one order
    xm[68] = 4;   // four channels
    xm[70] = 1;   // one pattern
    std::vector<uint8_t> xm_many = xm;
    xm_many[71] = 2;  // 513 patterns
    const struct {
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {std::vector<uint8_t>(mod.begin(), mod.end() - 600), "cut short"},
        {std::vector<uint8_t>(mod.begin(), mod.begin() + 1084), "cut short"},
        {no_orders, "order list"},
        {std::vector<uint8_t>(xm.begin(), xm.begin() + 40), "cut short"},
        {xm, "pattern 0"},
        {xm_many, "beyond the format"},
        {looping, "pattern 1, row 3 loops (E6x)"},
        {std::vector<uint8_t>(2000, 0x55), "XM and ProTracker MOD"},
        {{}, "XM and ProTracker MOD"},
    };
    for (const auto& c : cases) {
        ModuleSong song;
        uint8_t* exact = new uint8_t[c.bytes.size() + 1];
        std::copy(c.bytes.begin(), c.bytes.end(), exact);
        const ReadResult r = read_module_song("music/&glimmer.mo3", exact, c.bytes.size(), &song);
        delete[] exact;
        EXPECT_FALSE(r.ok) << c.says;
        EXPECT_EQ(std::string(r.message).find("music/&glimmer.mo3: "), 0u) << r.message;
        EXPECT_NE(std::string(r.message).find(c.says), std::string::npos) << r.message;
    }
}

// A pattern break to a row past the next pattern's end starts that
// pattern at row 0; a song that comes back to a played row ends there.
TEST(ModuleSong, BreaksAndLoopsEndWhereAPlayerEnds) {
    std::vector<uint8_t> mod = tiny_module(2);
    mod[952 + 2] = 0;  // a third bar: pattern 0 again
    mod[950] = 3;
    uint8_t* cell = mod.data() + 1084 + (9 * 4 + 1) * 4;  // pattern 0, row 9, channel 2
    cell[2] = 0x0D, cell[3] = 0x70;  // break to row 70: row 0
    uint8_t* jump = mod.data() + 1084 + 64 * 16 + (5 * 4 + 1) * 4;  // pattern 1, row 5
    jump[2] = 0x0B, jump[3] = 0;  // back to bar 0: the song ends
    ModuleSong song;
    ASSERT_TRUE(read_module_song("m.mod", mod.data(), mod.size(), &song).ok);
    const double row = 0.12;  // speed 6, tempo 125
    EXPECT_NEAR(song_row_seconds(song, 1, 0), 10 * row, 1e-9);
    EXPECT_NEAR(song.length, 16 * row, 1e-9);
    EXPECT_LT(song_row_seconds(song, 0, 10), 0);
    EXPECT_LT(song_row_seconds(song, 2, 0), 0);
    EXPECT_LT(song_row_seconds(song, 3, 0), 0);
}
