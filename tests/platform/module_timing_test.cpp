/*
 * Checks the conversion between a module's bars and rows and seconds, in both directions, on small
 * modules written to the temporary directory. A timing is opened from a path, queried and then
 * closed. A file that cannot be used must give a message naming its path and a null handle.
 */
#include "platform/module_timing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tiny_module.h"

namespace {

std::string temp_path(const char* name) { return std::string(::testing::TempDir()) + name; }

}  // namespace

// ProTracker's defaults, speed 6 at tempo 125: a row lasts 0.12 s, a bar
// of 64 rows 7.68 s.
TEST(ModuleTiming, BarsAndRowsFromTheModulesTempoAndSpeed) {
    const std::string path = temp_path("timing.mod");
    ASSERT_TRUE(write_file(path, tiny_module(3)));
    ModuleTiming* timing = nullptr;
    ASSERT_TRUE(open_module_timing(path.c_str(), &timing).ok);
    EXPECT_EQ(module_bar_count(timing), 3);
    EXPECT_EQ(module_bar_rows(timing, 1), 64);
    EXPECT_EQ(module_bar_rows(timing, 3), 0);
    // A row equal to the bar's length means the bar's end: bar 0 row 64 is 7.68 s, the start of
    // bar 1, and bar 2 row 64 is 3 * 7.68 = 23.04 s, the end of the song. Row 65 has no time.
    const struct {
        int bar, row;
        bool has_time;
        double seconds;
    } cases[] = {
        {0, 0, true, 0.0},     {0, 32, true, 3.84},  {1, 0, true, 7.68},   {0, 64, true, 7.68},
        {2, 64, true, 23.04},  {2, 65, false, 0.0},  {3, 0, false, 0.0},   {-1, 0, false, 0.0},
        {0, -1, false, 0.0},
    };
    for (const auto& c : cases) {
        // An impossible value, to show that a refused place leaves the output untouched.
        double at = -7;
        EXPECT_EQ(module_seconds_at(timing, c.bar, c.row, &at), c.has_time) << c.bar << ":" << c.row;
        if (c.has_time) EXPECT_NEAR(at, c.seconds, 1e-9) << c.bar << ":" << c.row;
        else EXPECT_EQ(at, -7) << c.bar << ":" << c.row;
    }
    EXPECT_NEAR(module_length_seconds(timing), 23.04, 1e-9);
    int bar = -1, row = -1;
    // The time is 11.57 s; row 32 of bar 1 runs from 11.52 to 11.64 s.
    ASSERT_TRUE(module_place_at(timing, 7.68 + 3.84 + 0.05, &bar, &row));  // within row 32 of bar 1
    EXPECT_EQ(bar, 1);
    EXPECT_EQ(row, 32);
    EXPECT_FALSE(module_place_at(timing, 23.5, &bar, &row));
    EXPECT_FALSE(module_place_at(timing, -1.0, &bar, &row));
    close_module_timing(timing);
}

TEST(ModuleTiming, FilesThatAreNoModuleAreRefusedByName) {
    const std::string junk = temp_path("junk-timing.mod");
    ASSERT_TRUE(write_file(junk, std::vector<uint8_t>(300, 0x55)));
    for (const std::string& path : {junk, temp_path("no-such-module.xm")}) {
        // Starts as a non-null value, so the check for null below proves that the failed open
        // cleared it.
        ModuleTiming* timing = reinterpret_cast<ModuleTiming*>(&timing);
        const ReadResult r = open_module_timing(path.c_str(), &timing);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(std::string(r.message).find(path), std::string::npos) << r.message;
        EXPECT_EQ(timing, nullptr);
    }
    // Closing a null timing has to be harmless, since that is what a failed open leaves.
    close_module_timing(nullptr);
}
