// The player's pieces: its command line, the overlay's lines, the replay
// from the start (the effects' state put back), and reload that keeps the
// old scene or picture when a file is bad.
#include "runtime/player.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "runtime/demo_script.h"
#include "support/directories.h"
#include "timeline/timeline.h"

namespace {

struct ParseCase {
    std::vector<const char*> args;
    bool ok;
    bool plain;
    const char* error_part;
};

TEST(PlayerOptions, CommandLines) {
    const ParseCase cases[] = {
        {{}, true, true, ""},
        {{"--start", "0"}, true, true, ""},  // a start at 0 is the plain start
        {{"--start", "100"}, true, false, ""},
        {{"--start", "243"}, true, false, ""},
        {{"--start", "243.5"}, false, false, "--start needs"},
        {{"--start", "-1"}, false, false, "--start needs"},
        {{"--start", "1x"}, false, false, "--start needs"},
        {{"--start"}, false, false, "--start needs"},
        {{"--scale", "3"}, true, false, ""},
        {{"--scale", "2.5"}, false, false, "--scale needs"},
        {{"--scale", "17"}, false, false, "--scale needs"},
        {{"--window"}, true, false, ""},
        {{"--fullscreen", "--dev"}, true, false, ""},
        {{"--data", "somewhere"}, true, false, ""},
        {{"--data"}, false, false, "--data needs"},
        {{"--bogus"}, false, false, "unknown argument --bogus"},
    };
    for (const ParseCase& c : cases) {
        std::vector<char*> argv{const_cast<char*>("morrowglint")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        PlayerOptions o;
        std::string error;
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(player_parse(int(argv.size()), argv.data(), &o, &error), c.ok) << shown;
        if (c.ok) EXPECT_EQ(player_is_plain(o), c.plain) << shown;
        else EXPECT_NE(error.find(c.error_part), std::string::npos) << shown << ": " << error;
    }
    const char* both[] = {"morrowglint", "--window", "--fullscreen"};
    PlayerOptions o;
    std::string error;
    ASSERT_TRUE(player_parse(3, const_cast<char**>(both), &o, &error));
    EXPECT_TRUE(o.fullscreen && !o.window) << "the last of the two wins";
}

TEST(PlayerOverlay, BeatsOfTheLimpingFour) {
    const int rows[][2] = {{0, 1}, {5, 1}, {6, 2}, {11, 2}, {12, 3}, {17, 3}, {18, 4}, {26, 4}, {31, 4}};
    for (const auto& r : rows) EXPECT_EQ(beat_of_row(r[0]), r[1]) << "row " << r[0];
}

// The show of the default data set, built once for the program in a
// folder of its own.
class PlayerShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string tool = std::string(MG_BINARY_DIR) + "/mg-dataset";
        if (::access(tool.c_str(), X_OK) != 0) return;
        data = new TempDirectory;
        if (std::system((tool + " " + data->path() + " >/dev/null 2>&1").c_str()) != 0) return;
        in = new InDirectory(data->path());
        setup_offline_show();
        show_snapshot_take();
        built = true;
    }
    void SetUp() override {
        if (!built) GTEST_SKIP() << "no data set (mg-dataset is not built)";
    }
    static uint64_t frame_hash() {
        const Canvas* c = g_display.frame_buffer;
        uint64_t h = 1469598103934665603ull;
        for (int i = 0; i < c->size; ++i) h = (h ^ (c->pixels[i] & 0xFFFFFF)) * 1099511628211ull;
        return h;
    }
    static std::string file(const char* name) { return data->file(name); }
    static inline TempDirectory* data = nullptr;
    static inline InDirectory* in = nullptr;
    static inline bool built = false;
};

TEST_F(PlayerShow, GoingBackReplaysTheSameFrames) {
    // Inside the logo wave, the tunnel into scene 1's picture, the tunnel,
    // the screen water and scene 4's water and blend: every effect that
    // carries state from frame to frame.
    const double times[] = {5.0, 22.0, 55.0, 70.0, 84.0};
    std::vector<uint64_t> first;
    for (double t : times) {
        player_seek(t);
        first.push_back(frame_hash());
    }
    player_seek(100.0);
    for (size_t i = 0; i < std::size(times); ++i) {
        player_seek(times[i]);  // the first goes back to the start
        EXPECT_EQ(frame_hash(), first[i]) << "at " << times[i] << " s after going back";
    }
}

TEST_F(PlayerShow, OverlayNamesTheEffectsOfTheFrameInDispatchOrder) {
    OverlayFacts facts;
    facts.ms = 0.99 * kSection0End * kShowSeconds * 1000.0;  // the intro fade has begun
    facts.music_order = 3;
    facts.music_row = 13;
    char lines[8][kOverlayLineChars + 1];
    const int n = overlay_text(facts, lines, 8);
    ASSERT_GE(n, 4);
    EXPECT_NE(std::strstr(lines[0], " s  p 0.039501"), nullptr) << lines[0];
    EXPECT_STREQ(lines[1], "section 0  bar 3  beat 3  row 13");
    EXPECT_STREQ(lines[3], "logo_wave feature_pictures[0] feature_pictures[1]");
    EXPECT_STREQ(lines[4], "intro_fade");
    facts.music_order = -1;
    facts.paused = true;
    overlay_text(facts, lines, 8);
    EXPECT_NE(std::strstr(lines[0], "PAUSED"), nullptr);
    EXPECT_STREQ(lines[1], "section 0  (no music)");
}

TEST_F(PlayerShow, ChangedFilesNameTheirScenesAndPictures) {
    ReloadTarget t[kMaxReloadTargets];
    ASSERT_EQ(reload_targets_of("scena5.qzm", t, kMaxReloadTargets), 1);
    EXPECT_EQ(t[0].kind, kReloadScene);
    EXPECT_EQ(t[0].index, 4);
    EXPECT_EQ(reload_targets_of("SCENA7.Q3D", t, kMaxReloadTargets), 1);
    EXPECT_EQ(t[0].index, 6);
    const int users = reload_targets_of("plates.pcx", t, kMaxReloadTargets);
    ASSERT_GE(users, 1);
    bool scene5 = false;
    for (int i = 0; i < users; ++i) scene5 = scene5 || (t[i].kind == kReloadScene && t[i].index == 4);
    EXPECT_TRUE(scene5) << "scene 5's materials use plates.pcx";
    ASSERT_EQ(reload_targets_of("gleam.jpg", t, kMaxReloadTargets), 1);
    EXPECT_EQ(t[0].kind, kReloadPicture);
    EXPECT_EQ(reload_targets_of("notes.txt", t, kMaxReloadTargets), 0);
    EXPECT_EQ(reload_targets_of("SCENA55.QZM", t, kMaxReloadTargets), 0);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(PlayerShow, BadFilesKeepTheOldVersionAndSayWhy) {
    const ReloadTarget scene5{kReloadScene, 4};
    const double p = 100.0 / kShowSeconds;
    // The depth buffer holds the frame before: a frame drawn twice settles.
    auto draw = [&] {
        draw_frame(p);
        draw_frame(p);
    };
    draw();
    const uint64_t before = frame_hash();
    const int objects = show_scene(4)->scene.object_count;
    const std::string good = read_file(file("SCENA5.3DS"));
    struct Damage {
        const char* name;
        std::string bytes;
        const char* message_part;
    };
    const Damage damages[] = {
        {"cut short", good.substr(0, 300), "SCENA5.3DS"},
        {"empty", "", "SCENA5.3DS"},
        {"not a scene", std::string(4096, 'x'), "SCENA5.3DS"},
    };
    for (const Damage& d : damages) {
        write_file(file("SCENA5.3DS"), d.bytes);
        std::string message;
        EXPECT_FALSE(reload_target(scene5, &message)) << d.name;
        EXPECT_NE(message.find(d.message_part), std::string::npos) << d.name << ": " << message;
        EXPECT_EQ(show_scene(4)->scene.object_count, objects) << d.name;
        draw();
        EXPECT_EQ(frame_hash(), before) << d.name << ": the old scene plays on";
    }
    write_file(file("SCENA5.3DS"), good);
    const std::string materials = read_file(file("SCENA5.QZM"));
    std::string message;
    std::string edited = materials;
    for (size_t at; (at = edited.find("\"plates.pcx\"")) != std::string::npos;) edited.replace(at, 12, "\"hazard.pcx\"");
    write_file(file("SCENA5.QZM"), edited);
    ASSERT_TRUE(reload_target(scene5, &message)) << message;
    draw();
    EXPECT_NE(frame_hash(), before) << "the edited materials show";
    write_file(file("SCENA5.QZM"), materials);
    ASSERT_TRUE(reload_target(scene5, &message)) << message;
    draw();
    EXPECT_EQ(frame_hash(), before) << "the scene as it was";

    // Scene 1 must keep the picture the texture tunnel draws into.
    const std::string scene1 = read_file(file("SCENA1.QZM"));
    ASSERT_NE(scene1.find("\"efx.jpg\""), std::string::npos);
    std::string without = scene1;
    without.replace(without.find("\"efx.jpg\""), 9, "\"tun.jpg\"");
    write_file(file("SCENA1.QZM"), without);
    EXPECT_FALSE(reload_target(ReloadTarget{kReloadScene, 0}, &message));
    EXPECT_NE(message.find("SCENA1: the scene has no picture \"efx.jpg\""), std::string::npos) << message;
    write_file(file("SCENA1.QZM"), scene1);

    // A picture of the script: a damaged JPEG keeps the old picture.
    ReloadTarget title[kMaxReloadTargets];
    ASSERT_EQ(reload_targets_of("GLEAM.JPG", title, kMaxReloadTargets), 1);
    const std::string jpeg = read_file(file("GLEAM.JPG"));
    write_file(file("GLEAM.JPG"), jpeg.substr(0, 40));
    EXPECT_FALSE(reload_target(title[0], &message));
    EXPECT_NE(message.find("GLEAM.JPG"), std::string::npos) << message;
    EXPECT_TRUE(title_picture.picture.data != nullptr);
    write_file(file("GLEAM.JPG"), jpeg);
    EXPECT_TRUE(reload_target(title[0], &message)) << message;
}

// A reload frees the scene it replaces, pictures and tables too: reloading
// the same files again and again keeps the memory in use where it was.
TEST_F(PlayerShow, ReloadsFreeTheSceneTheyReplace) {
    const auto in_use = [] { return static_cast<long long>(mallinfo2().uordblks); };
    if (in_use() == 0) GTEST_SKIP() << "the allocator gives no figures (a sanitizer build)";
    std::string message;
    for (int index : {0, 3, 6}) {  // two scenes the 2D effects draw into, the largest scene
        const ReloadTarget target{kReloadScene, index};
        ASSERT_TRUE(reload_target(target, &message)) << message;
        const long long before = in_use();
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(reload_target(target, &message)) << message;
        // Six reloads that kept the old pictures would hold six copies of them.
        EXPECT_LT(in_use() - before, 256 * 1024) << "scene " << index + 1;
    }
}

TEST_F(PlayerShow, EffectTexturesKeepTheShapeTheirEffectsNeed) {
    ReloadTarget t[kMaxReloadTargets];
    ASSERT_EQ(reload_targets_of("tun.jpg", t, kMaxReloadTargets), 2) << "both tunnels draw from it";
    const std::string tunnel = read_file(file("tun.jpg"));
    const std::string wave = read_file(file("vavudu.jpg"));
    std::string message;
    // 120 x 100: not powers of two, and not the wave's 320 x 240.
    write_file(file("tun.jpg"), read_file(file("FEAT1.JPG")));
    EXPECT_FALSE(reload_target(t[0], &message));
    EXPECT_NE(message.find("powers of two"), std::string::npos) << message;
    write_file(file("vavudu.jpg"), read_file(file("FEAT1.JPG")));
    ReloadTarget w[kMaxReloadTargets];
    ASSERT_EQ(reload_targets_of("vavudu.jpg", w, kMaxReloadTargets), 1);
    EXPECT_FALSE(reload_target(w[0], &message));
    EXPECT_NE(message.find("the wave needs 320x240"), std::string::npos) << message;

    write_file(file("tun.jpg"), tunnel);
    write_file(file("vavudu.jpg"), wave);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(reload_target(t[i], &message)) << message;
    EXPECT_TRUE(reload_target(w[0], &message)) << message;
    // The replay from the start still gives the frames it gave.
    const double times[] = {5.0, 22.0};
    std::vector<uint64_t> first;
    for (double s : times) {
        player_seek(s);
        first.push_back(frame_hash());
    }
    player_seek(0.0);
    for (size_t i = 0; i < std::size(times); ++i) {
        player_seek(times[i]);
        EXPECT_EQ(frame_hash(), first[i]) << times[i] << " s";
    }
}

}  // namespace
