// The sync log of a live run that starts in the middle of the show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/music.h"
#include "runtime/player.h"
#include "runtime/sync_log.h"
#include "support/directories.h"
#include "support/show_data.h"
#include "support/wait.h"

namespace {

std::string read_file(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// Plays from --start 5 until the music has played most of a second (up to
// a generous limit), then writes the log's summary.
[[noreturn]] void play_from_five(const std::string& dir, const std::string& log) {
    if (chdir(dir.c_str()) != 0) std::_Exit(3);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("MG_SYNC_LOG", log.c_str(), 1);
    PlayerOptions o;
    o.window = true;
    o.start = 5.0;
    o.start_given = true;
    player_begin(o);
    const bool played = wait_until(
        [] {
            player_step();
            return music_timing().module_seconds >= 6.2;
        },
        60, "SyncLog.MeasuredFromTheStartPoint", "the music to reach 6.2 s");
    if (!played) std::_Exit(7);
    sync_log_end();
    std::_Exit(0);
}

TEST(SyncLog, MeasuredFromTheStartPoint) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDirectory dir;
    ASSERT_TRUE(write_show_data(dir.path()));
    // The child runs this test again from its start, in a directory of its
    // own: the log goes to a name that does not depend on it.
    const std::string log = ::testing::TempDir() + "mg_sync_log_test.log";
    EXPECT_EXIT(play_from_five(dir.path(), log), ::testing::ExitedWithCode(0), "");
    const std::string text = read_file(log);
    double low = 0, high = 0;
    const size_t at = text.find("# system clock - module: ");
    ASSERT_NE(at, std::string::npos) << text.substr(0, 400);
    ASSERT_EQ(std::sscanf(text.c_str() + at, "# system clock - module: min %lf ms, max %lf ms", &low, &high), 2)
        << text.substr(at);
    // The system clock and the module both count from 5 s: apart by buffers
    // and a busy machine's delays, never by the 5 s before the start point.
    EXPECT_GT(low, -2500.0) << text.substr(at);
    EXPECT_LT(high, 2500.0) << text.substr(at);
    // The first column starts at the start point, too.
    double wall = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + text.find('\n') + 1, "%lf", &wall), 1);
    EXPECT_GE(wall, 5.0);
    EXPECT_LT(wall, 7.0);
}

}  // namespace
