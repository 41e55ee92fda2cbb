/*
 * Checks sync tracks in memory, in their binary and text files, and against the music's time. The
 * tests build a track key by key, ask it for values, or write it out and read it back, taking
 * equal binary bytes to mean equal tracks. The readers also get damaged input with a track already
 * filled in, so a refusal can be shown to leave that track as it was. Row start times turn seconds
 * into rows, first from a small table and then from a module opened for its timing.
 */
#include "timeline/sync_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/module_timing.h"
#include "support/directories.h"
#include "support/tiny_module.h"

namespace {

// Keys go in one by one through sync_track_set_key, so the list may be out of order, and a
// repeated row keeps the last key given.
SyncTrack track_of(std::initializer_list<SyncKey> keys) {
    SyncTrack t;
    sync_track_set_name(&t, "t");
    for (const SyncKey& k : keys) sync_track_set_key(&t, k);
    return t;
}

// ASSERT_NE returns from this helper alone and needs it to return void; the calling test runs on.
// Empty input still creates a file of zero length, and skips fwrite because data() may then be
// null.
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

// Row 11 lies a quarter of the way from 1 at row 10 to 5 at row 14. Linear gives 1 + 4 * 0.25 = 2,
// ramp squares the quarter for 1 + 4 * 0.0625 = 1.25, and smooth gives 1 + 4 * 0.0625 * (3 - 2 *
// 0.25) = 1.625. Outside the keys the nearer end's value holds, and a NaN row takes the first
// key's value.
TEST(SyncTrackValue, EachInterpolationBetweenTwoKeysAndHeldOutside) {
    const struct {
        uint8_t interpolation;
        double row;
        float want;
    } cases[] = {
        {SYNC_STEP, 10.0, 1.0f},     {SYNC_STEP, 13.999, 1.0f},   {SYNC_LINEAR, 11.0, 2.0f},
        {SYNC_LINEAR, 12.0, 3.0f},   {SYNC_SMOOTH, 11.0, 1.625f}, {SYNC_SMOOTH, 12.0, 3.0f},
        {SYNC_RAMP, 11.0, 1.25f},     {SYNC_RAMP, 12.0, 2.0f},     {SYNC_LINEAR, 0.0, 1.0f},
        {SYNC_LINEAR, -5.0, 1.0f},   {SYNC_LINEAR, 14.0, 5.0f},   {SYNC_LINEAR, 1e9, 5.0f},
        {SYNC_LINEAR, 10.5, 1.5f},   {SYNC_LINEAR, std::nan(""), 1.0f},
    };
    for (const auto& c : cases) {
        // The earlier key's interpolation shapes the span up to the next key, so the kind under
        // test goes on row 10; the step on row 14 plays no part in it.
        const SyncTrack t = track_of({SyncKey{10, 1.0f, c.interpolation}, SyncKey{14, 5.0f, SYNC_STEP}});
        EXPECT_FLOAT_EQ(sync_track_value(t, c.row), c.want)
            << sync_interpolation_name(c.interpolation) << " at row " << c.row;
    }
    EXPECT_EQ(sync_track_value(SyncTrack{}, 3.0), 0.0f);
    EXPECT_EQ(sync_track_value(track_of({SyncKey{7, 2.5f, SYNC_RAMP}}), 100.0), 2.5f);
}

TEST(SyncTrackEdit, KeysStaySortedOneARow) {
    SyncTrack t = track_of({SyncKey{8, 1.0f, 0}, SyncKey{2, 2.0f, 0}, SyncKey{5, 3.0f, 0}});
    // Row 5 already has a key, so this replaces its value and interpolation and the count stays at
    // 3.
    sync_track_set_key(&t, SyncKey{5, 9.0f, SYNC_LINEAR});
    ASSERT_EQ(t.keys.size(), 3u);
    EXPECT_EQ(t.keys[0].row, 2);
    EXPECT_EQ(t.keys[1].value, 9.0f);
    EXPECT_EQ(t.keys[1].interpolation, SYNC_LINEAR);
    EXPECT_TRUE(sync_track_delete_key(&t, 2));
    EXPECT_FALSE(sync_track_delete_key(&t, 2));
    ASSERT_EQ(t.keys.size(), 2u);
    EXPECT_EQ(t.keys[0].row, 5);
}

TEST(SyncTrackPath, NamesOutsideTheSafeCharactersAreWrittenAsHex) {
    EXPECT_EQ(sync_track_path("sync", "tunnel.speed", ".track"), "sync_tunnel.speed.track");
    // Only the track name is escaped, byte by byte: its slash becomes -2f and adds no directory,
    // while the slash in the base stays a path separator.
    EXPECT_EQ(sync_track_path("out/show", "cam:x y/z", ".track"), "out/show_cam-3ax-20y-2fz.track");
    EXPECT_EQ(sync_track_path("b", "A_b-9", ".keys"), "b_A_b-9.keys");
    // One UTF-8 character of two bytes gives two hex groups.
    EXPECT_EQ(sync_track_path("b", "\xc3\xa8", ".track"), "b_-c3-a8.track");
}

TEST(SyncTrackFile, BinaryLayoutRoundTripsByteForByte) {
    TempDirectory dir;
    SyncTrack t = track_of({SyncKey{0, 1.5f, SYNC_LINEAR}, SyncKey{64, -2.25f, SYNC_SMOOTH},
                            SyncKey{0x01020304, 3.0f, SYNC_RAMP}});
    const std::vector<uint8_t> bytes = track_bytes(t);
    // count, then row, float bits, interpolation; little-endian.
    const std::vector<uint8_t> head = {3, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xC0, 0x3F, 1};
    // Each key takes 9 bytes after the 4-byte count, so key i starts at 4 + 9 * i.
    ASSERT_EQ(bytes.size(), 4u + 3 * 9);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    // The third key starts at 4 + 2 * 9 = 22. The four bytes of its row all differ, so a wrong
    // byte order would show: the lowest is at 22, the highest at 25, and the interpolation at 22 +
    // 8 = 30.
    EXPECT_EQ(bytes[22], 0x04);
    EXPECT_EQ(bytes[25], 0x01);
    EXPECT_EQ(bytes[30], SYNC_RAMP);

    const std::string path = dir.file("show_t.track");
    ASSERT_TRUE(write_track_file(path.c_str(), t).ok);
    SyncTrack back;
    const ReadResult r = read_track_file(path.c_str(), &back);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(back.keys.size(), 3u);
    EXPECT_EQ(track_bytes(back), bytes);
}

TEST(SyncTrackFile, DamagedFilesAreRefusedNamingTheFileAndKeepTheTrack) {
    TempDirectory dir;
    const SyncTrack good = track_of({SyncKey{4, 1.0f, SYNC_STEP}, SyncKey{8, 2.0f, SYNC_LINEAR}});
    const std::vector<uint8_t> bytes = track_bytes(good);
    auto edited = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = bytes;
        b[at] = value;
        return b;
    };
    const float nan = std::nanf("");
    uint32_t nan_bits;
    std::memcpy(&nan_bits, &nan, 4);
    std::vector<uint8_t> nan_value = bytes;
    // The first key's value sits at bytes 8 to 11, after the count and its row, lowest byte first.
    for (int i = 0; i < 4; ++i) nan_value[8 + i] = uint8_t(nan_bits >> (8 * i));
    // The good file has 4 + 2 * 9 = 22 bytes: the first key's row is at 4, its interpolation at
    // 12, and the second key's row at 13. Writing 2 at 13 turns row 8 into row 2, which is not
    // after row 4; 0x80 at 7 sets the top bit of a 32-bit row. Cutting one byte leaves 21, room
    // for one whole key.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"empty", {}, "shorter than the key count"},
        {"cut in the count", {2, 0}, "shorter than the key count"},
        {"cut in the last key", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), "hold 1 keys"},
        {"a byte too many", [&] { auto b = bytes; b.push_back(0); return b; }(), "says 2 keys"},
        {"count too large", edited(0, 200), "says 200 keys"},
        {"count of 2^32-1", {0xFF, 0xFF, 0xFF, 0xFF}, "says 4294967295 keys"},
        {"interpolation 4", edited(12, 4), "interpolation 4"},
        {"rows out of order", edited(13, 2), "does not come after"},
        {"row beyond int", edited(7, 0x80), "beyond the rows"},
        {"value not a number", nan_value, "not a finite number"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("x_bad.track");
        write_bytes(path, c.bytes);
        // Starts as a copy of the good track, so that the byte comparison below shows a failed
        // read changed nothing.
        SyncTrack t = good;
        const ReadResult r = read_track_file(path.c_str(), &t);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(std::strstr(r.message, "x_bad.track"), nullptr) << c.name << ": " << r.message;
        EXPECT_NE(std::strstr(r.message, c.says), nullptr) << c.name << ": " << r.message;
        EXPECT_EQ(track_bytes(t), bytes) << c.name;
    }
    SyncTrack t;
    const ReadResult missing = read_track_file(dir.file("none.track").c_str(), &t);
    EXPECT_FALSE(missing.ok);
    // The missing flag tells an absent file from a damaged one.
    EXPECT_TRUE(missing.missing);
    EXPECT_NE(std::strstr(missing.message, "none.track"), nullptr);
}

TEST(SyncTrackText, ReadsWhatItWritesAndRefusesWithFileAndLine) {
    // 0.1 and 1e-7 have no exact float, so the text must carry enough digits to give back the same
    // bits. Row 32 is given last and sorts into the middle.
    SyncTrack t = track_of({SyncKey{0, 0.1f, SYNC_SMOOTH}, SyncKey{96, 1e-7f, SYNC_RAMP}, SyncKey{32, -3.5f, 0}});
    const std::string text = track_text(t);
    SyncTrack back;
    ASSERT_TRUE(read_track_text(text.data(), text.size(), "t.keys", &back).ok);
    EXPECT_EQ(track_bytes(back), track_bytes(t));

    const char* ok_text = "# a comment\n\n  16 2 linear   # half way\n0 1 step\n";
    // Reading replaces what the track held: back had three keys and ends with these two, sorted
    // although the text has row 16 first.
    ASSERT_TRUE(read_track_text(ok_text, std::strlen(ok_text), "k.keys", &back).ok);
    ASSERT_EQ(back.keys.size(), 2u);
    EXPECT_EQ(back.keys[0].row, 0);
    EXPECT_EQ(back.keys[1].interpolation, SYNC_LINEAR);

    // The number after the file name is the line at fault, counted from 1. A repeated row is an
    // error here, whereas sync_track_set_key replaces the key. 1e39 is refused because it is
    // beyond the largest float, about 3.4e38.
    const struct {
        const char* text;
        const char* says;
    } bad[] = {
        {"0 1\n", "k.keys:1: expected"},
        {"0 1 step\n4 2 bouncy\n", "k.keys:2: the interpolation \"bouncy\""},
        {"-1 1 step\n", "k.keys:1: the row \"-1\""},
        {"1.5 1 step\n", "k.keys:1: the row \"1.5\""},
        {"3 abc step\n", "k.keys:1: the value \"abc\""},
        {"3 nan step\n", "k.keys:1: the value \"nan\""},
        {"3 1e39 step\n", "k.keys:1: the value \"1e39\""},
        {"3 1 step\n3 2 step\n", "k.keys:2: a second key at row 3"},
        {"3 1 step extra\n", "k.keys:1: expected"},
    };
    for (const auto& c : bad) {
        SyncTrack u = t;
        const ReadResult r = read_track_text(c.text, std::strlen(c.text), "k.keys", &u);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_NE(std::strstr(r.message, c.says), nullptr) << r.message;
        EXPECT_EQ(track_bytes(u), track_bytes(t));
    }
}

// Rows of uneven length, as a tempo change makes them: 0.1 s, 0.1 s, then 0.2 s.
constexpr double kRowStarts[] = {0.0, 0.1, 0.2, 0.4, 0.6};
const SyncRowTimes kRows{kRowStarts, 5};

TEST(SyncRowTimes, PositionsAndNearestRowsAcrossATempoChange) {
    // The last row has no start after it and takes the length of the row before, 0.2 s, so the
    // music ends at 0.8 s. Positions stop at 0 on the low side but run on past the end, 0.81 s
    // giving 5.05, while the nearest row is -1 on both sides. The tie at 0.05 s goes to the
    // earlier row, and 0.31 s goes to row 3, 0.09 s away against 0.11 s.
    const struct {
        double seconds;
        double position;
        int32_t nearest;
    } cases[] = {
        {-1.0, 0.0, -1},  {0.0, 0.0, 0},  {0.05, 0.5, 0},   {0.149, 1.49, 1}, {0.151, 1.51, 2},
        {0.3, 2.5, 2},    {0.31, 2.55, 3}, {0.6, 4.0, 4},   {0.7, 4.5, 4},    {0.79, 4.95, 4},
        {0.81, 5.05, -1},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(sync_row_position(kRows, c.seconds), c.position, 1e-9) << c.seconds;
        EXPECT_EQ(sync_row_nearest(kRows, c.seconds), c.nearest) << c.seconds;
    }
    EXPECT_EQ(sync_row_position(SyncRowTimes{}, 1.0), 0.0);
    EXPECT_EQ(sync_row_nearest(SyncRowTimes{}, 0.0), -1);
}

TEST(SyncTrackText, KeysAtSecondsGoOnTheNearestRow) {
    const char* text = "0.31s 2 linear\n0s 1 step\n0.6s 3 step\n";
    SyncTrack t;
    ASSERT_TRUE(read_track_text(text, std::strlen(text), "k.keys", &t, &kRows).ok);
    ASSERT_EQ(t.keys.size(), 3u);
    EXPECT_EQ(t.keys[0].row, 0);
    EXPECT_EQ(t.keys[1].row, 3);
    EXPECT_EQ(t.keys[2].row, 4);

    // A time needs the row table, so the first case passes none. 0.14 s and 0.1 s both land on row
    // 1 and count as a repeated row. A lone "s" has no number before it and is reported as a bad
    // row, not a bad time.
    const struct {
        const char* text;
        bool with_rows;
        const char* says;
    } bad[] = {
        {"1s 1 step\n", false, "k.keys:1: a key at 1s needs the music's rows"},
        {"0 1 step\n2s 1 step\n", true, "k.keys:2: 2s is past the end of the music"},
        {"-1s 1 step\n", true, "k.keys:1: the time \"-1s\""},
        {"1xs 1 step\n", true, "k.keys:1: the time \"1xs\""},
        {"0.14s 1 step\n0.1s 2 step\n", true, "k.keys:2: a second key at row 1"},
        {"s 1 step\n", true, "k.keys:1: the row \"s\""},
    };
    for (const auto& c : bad) {
        SyncTrack u = t;
        const ReadResult r = read_track_text(c.text, std::strlen(c.text), "k.keys", &u, c.with_rows ? &kRows : nullptr);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_NE(std::strstr(r.message, c.says), nullptr) << r.message;
        EXPECT_EQ(track_bytes(u), track_bytes(t));
    }
}

// ProTracker's defaults: a row lasts 0.12 s, a bar 64 rows.
TEST(SyncRowStarts, RowsOfTheModuleAndKeysAtItsSeconds) {
    const std::string path = std::string(::testing::TempDir()) + "sync-rows.mod";
    ASSERT_TRUE(write_file(path, tiny_module(2)));
    ModuleTiming* timing = nullptr;
    ASSERT_TRUE(open_module_timing(path.c_str(), &timing).ok);
    double starts[200];
    const int count = sync_row_starts(timing, starts, 200);
    ASSERT_EQ(count, 128);
    EXPECT_NEAR(starts[64], 7.68, 1e-9);
    double room[11];
    // A marker just beyond the 10 places offered, to show an overrun.
    room[10] = -7;
    EXPECT_EQ(sync_row_starts(timing, room, 10), 10);  // never past the room given
    EXPECT_EQ(room[10], -7);
    // The starts were copied into the local array, so they stay usable after the timing is closed.
    close_module_timing(timing);

    const SyncRowTimes rows{starts, count};
    // 3.84 / 0.12 is exactly row 32; 7.7 / 0.12 is about 64.17, so that key goes on row 64.
    const char* text = "3.84s 1 linear\n7.7s 2 step\n";
    SyncTrack t;
    ASSERT_TRUE(read_track_text(text, std::strlen(text), "k.keys", &t, &rows).ok);
    EXPECT_EQ(t.keys[0].row, 32);
    EXPECT_EQ(t.keys[1].row, 64);
    EXPECT_NEAR(sync_row_position(rows, 3.9), 32.5, 1e-9);
}
