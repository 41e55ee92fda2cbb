#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "platform/music.h"
#include "support/tiny_module.h"

namespace {

std::string temp_path(const char* name) { return std::string(::testing::TempDir()) + name; }

}  // namespace

TEST(Music, VersionIsTheOneTheShowAsksFor) { EXPECT_EQ(music_version(), 0x70000u); }

TEST(Music, MissingOrUnreadableModulesGiveNoHandle) {
    EXPECT_EQ(music_load(temp_path("no-such-module.mo3").c_str()), 0u);
    const std::string junk = temp_path("junk.mo3");
    ASSERT_TRUE(write_file(junk, std::vector<uint8_t>(300, 0x55)));
    EXPECT_EQ(music_load(junk.c_str()), 0u);
    music_play(0);  // plays nothing, does not fail
    music_free(0);
}

TEST(Music, PlaysAModuleByItsContentWhateverItsName) {
    const std::string path = temp_path("&glimmer.mo3");
    ASSERT_TRUE(write_file(path, tiny_module(2)));
    EXPECT_EXIT(
        {
            if (!music_init(-1, 44100)) std::_Exit(2);
            const MusicHandle m = music_load(path.c_str());
            if (m == 0) std::_Exit(3);
            music_set_buffer_length(0.6f);
            music_start();
            music_play(m);
            for (int i = 0; i < 100 && music_position_seconds() <= 0.0; ++i) SDL_Delay(10);
            const bool played = music_position_seconds() > 0.0;
            music_stop();
            music_free(m);
            music_shutdown();
            std::_Exit(played ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}
