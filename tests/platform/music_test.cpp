#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/music.h"
#include "support/tiny_module.h"
#include "support/wait.h"

namespace {

std::string music_temp_path(const char* name) { return std::string(::testing::TempDir()) + name; }

}  // namespace

TEST(Music, VersionIsTheOneTheShowAsksFor) { EXPECT_EQ(music_version(), 0x70000u); }

TEST(Music, MissingOrUnreadableModulesGiveNoHandle) {
    EXPECT_EQ(music_load(music_temp_path("no-such-module.mo3").c_str()), 0u);
    const std::string junk = music_temp_path("junk.mo3");
    ASSERT_TRUE(write_file(junk, std::vector<uint8_t>(300, 0x55)));
    EXPECT_EQ(music_load(junk.c_str()), 0u);
    music_play(0);  // plays nothing, does not fail
    music_free(0);
}

TEST(Music, PlaysAModuleByItsContentWhateverItsName) {
    const std::string path = music_temp_path("&glimmer.mo3");
    ASSERT_TRUE(write_file(path, tiny_module(2)));
    EXPECT_EXIT(
        {
            if (!music_init(-1, 44100)) std::_Exit(2);
            const MusicHandle m = music_load(path.c_str());
            if (m == 0) std::_Exit(3);
            music_set_buffer_length(0.6f);
            music_start();
            music_play(m);
            const bool played = wait_until([] { return music_position_seconds() > 0.0; }, 60,
                                           "Music.PlaysAModuleByItsContentWhateverItsName",
                                           "the music's position to pass 0");
            music_stop();
            music_free(m);
            music_shutdown();
            std::_Exit(played ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// Plays the module until its clock passes 0.2 s (on a busy machine that may
// take long) and checks the music clock against the frames the device
// took; exit code 0 when all holds.
[[noreturn]] void clock_run(const std::string& path) {
    if (!music_init(-1, 44100)) std::_Exit(2);
    const MusicHandle m = music_load(path.c_str());
    music_set_buffer_length(0.6f);  // asked for, and no longer a latency
    music_start();
    SDL_Delay(100);
    if (music_clock_ticks(nullptr) != 0) std::_Exit(3);  // nothing played yet
    music_play(m);
    uint32_t previous = 0;
    const uint32_t began = SDL_GetTicks();
    while (previous < 200) {
        if (SDL_GetTicks() - began > 60000) {
            std::fprintf(stderr, "MusicClock.StartsWithPlayAndFollowsTheSoundHandedToTheDevice: gave up after"
                                 " 60 s waiting for the music clock to pass 200 ms (at %u ms)\n", previous);
            std::_Exit(7);
        }
        SDL_Delay(10);
        const uint32_t ms = music_clock_ticks(nullptr);
        if (ms < previous) std::_Exit(4);  // never backwards
        previous = ms;
        const MusicTiming t = music_timing();
        if (t.buffer_frames > 2048) std::_Exit(5);  // a short device buffer
        // Within one buffer (and a millisecond) of the sound handed over.
        const double handed_ms = 1000.0 * t.frames_output / t.frequency;
        const double buffer_ms = 1000.0 * t.buffer_frames / t.frequency;
        if (ms > handed_ms + 1 || ms + 2 * buffer_ms + 1 < handed_ms) std::_Exit(6);
    }
    // A device that stops asking for sound does not stop the clock: past
    // half a second the system clock carries it on.
    music_stop();
    SDL_Delay(50);
    const uint32_t stalled = music_clock_ticks(nullptr);
    const uint32_t stalled_at = SDL_GetTicks();
    SDL_Delay(900);
    const uint32_t later = music_clock_ticks(nullptr);
    const uint32_t real = SDL_GetTicks() - stalled_at;  // 900 ms or more on a busy machine
    // The carried-on time counts from the device's last request, before the
    // stop: up to a buffer (and the 50 ms) more than `real`.
    if (later + 600 < stalled + real || later > stalled + real + 100) std::_Exit(8);
    music_free(m);
    music_shutdown();
    std::_Exit(0);
}

}  // namespace

TEST(MusicClock, StartsWithPlayAndFollowsTheSoundHandedToTheDevice) {
    const std::string path = music_temp_path("clock.mod");
    ASSERT_TRUE(write_file(path, tiny_module(1)));  // ends after a second: silence counts on
    EXPECT_EXIT(clock_run(path), ::testing::ExitedWithCode(0), "");
}

TEST(MusicOffline, DecodesTheSameSamplesEveryRunAndSilenceAfterTheEnd) {
    const std::string path = music_temp_path("offline.mod");
    ASSERT_TRUE(write_file(path, tiny_module(1)));
    struct Collect {
        static void sink(const int16_t* frames, int count, void* context) {
            auto* out = static_cast<std::vector<int16_t>*>(context);
            out->insert(out->end(), frames, frames + 2 * count);
        }
    };
    std::vector<int16_t> a, b, tail;
    std::string error;
    ASSERT_TRUE(music_render_file(path.c_str(), 44100, 0, 88200, Collect::sink, &a, &error)) << error;
    ASSERT_TRUE(music_render_file(path.c_str(), 44100, 44100, 44100, Collect::sink, &b, &error));
    ASSERT_EQ(a.size(), 2u * 88200);
    ASSERT_EQ(b.size(), 2u * 44100);
    EXPECT_TRUE(std::equal(b.begin(), b.end(), a.begin() + 2 * 44100));
    EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](int16_t v) { return v != 0; }));
    // Long past the module's end the frames are there, and silent.
    ASSERT_TRUE(music_render_file(path.c_str(), 44100, 44100 * 60, 1000, Collect::sink, &tail, &error));
    EXPECT_EQ(tail.size(), 2000u);
    EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), [](int16_t v) { return v == 0; }));
    EXPECT_FALSE(music_render_file(music_temp_path("none.mod").c_str(), 44100, 0, 10, Collect::sink, &tail, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}
