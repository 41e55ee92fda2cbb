// The times read from a module's own structure against libopenmpt's.
#include "platform/module_song.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "music.h"
#include "xm_writer.h"
#include "platform/module_timing.h"
#include "support/tiny_module.h"

namespace {

// Speed and tempo changes, a pattern delay, a pattern break into the middle
// of the next bar, a jump over a bar and a pattern of odd length.
std::vector<uint8_t> changing_module() {
    XmModule m;
    m.name = "changes";
    m.channels = 2;
    m.speed = 5;
    m.tempo = 140;
    for (int rows : {16, 20, 9, 12}) m.patterns.push_back(xm_pattern(rows, m.channels));
    auto cell = [&](int pattern, int row, int channel) -> XmCell& {
        return m.patterns[pattern].cells[size_t(row) * m.channels + channel];
    };
    cell(0, 0, 0) = {49, 0, 0, 0x0F, 3};      // speed 3
    cell(0, 4, 1) = {0, 0, 0, 0x0F, 97};      // tempo 97
    cell(0, 7, 0) = {0, 0, 0, 0x0E, 0xE2};    // the row three times
    cell(0, 11, 1) = {0, 0, 0, 0x0D, 0x13};   // break to row 13 of the next bar
    cell(1, 15, 0) = {0, 0, 0, 0x0F, 201};
    cell(1, 17, 1) = {0, 0, 0, 0x0F, 8};
    cell(2, 3, 0) = {0, 0, 0, 0x0B, 4};       // jump over bar 3
    cell(2, 3, 1) = {0, 0, 0, 0x0D, 0x02};    // to its row 2
    m.order = {0, 1, 2, 3, 1, 2};
    return write_xm(m);
}

std::string temp_path(const char* name) { return std::string(::testing::TempDir()) + name; }

}  // namespace

TEST(ModuleSong, TimesAreLibopenmptsToTheMicrosecond) {
    // Rows the song never plays have no time in the reader. libopenmpt
    // agrees for most, but gives row 0 of a bar entered part-way (1:0, 4:0)
    // the time the bar is entered, the rows before the entry of a jump
    // (4:1) and every row of a bar never played (bar 3) a time as if the
    // song started there: those are counted, not compared.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int unplayed;
    } modules[] = {{"default.xm", compose_music(), 0}, {"changes.xm", changing_module(), 1 + 12 + 2},
                   {"tiny.mod", tiny_module(3), 0}};
    for (const auto& m : modules) {
        const std::string path = temp_path(m.name);
        ASSERT_TRUE(write_file(path, m.bytes));
        ModuleSong song;
        const ReadResult read = read_module_song(m.name, m.bytes.data(), m.bytes.size(), &song);
        ASSERT_TRUE(read.ok) << read.message;
        ModuleTiming* timing = nullptr;
        ASSERT_TRUE(open_module_timing(path.c_str(), &timing).ok) << m.name;
        ASSERT_EQ(song.bar_count, module_bar_count(timing)) << m.name;
        EXPECT_NEAR(song.length, module_length_seconds(timing), 1e-6) << m.name;
        int unplayed = 0;
        for (int bar = 0; bar < song.bar_count; ++bar) {
            ASSERT_EQ(song.bar_rows[bar], module_bar_rows(timing, bar)) << m.name << " bar " << bar;
            for (int row = 0; row < song.bar_rows[bar]; ++row) {
                double expected = -1;
                const bool has = module_seconds_at(timing, bar, row, &expected);
                const double at = song_row_seconds(song, bar, row);
                if (!has) EXPECT_LT(at, 0) << m.name << " " << bar << ":" << row;
                else if (at < 0) ++unplayed;
                else EXPECT_NEAR(at, expected, 1e-6) << m.name << " " << bar << ":" << row;
            }
        }
        EXPECT_EQ(unplayed, m.unplayed) << m.name;
        close_module_timing(timing);
    }
}
