// The player's pieces: its command line, the overlay's lines, the replay
// from the start (the effects' state put back), and reload that keeps the
// old scene or picture when a file is bad.
#include "runtime/player.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "effects/picture_effect.h"
#include "effects/scene_effect.h"
#include "runtime/demo_script.h"
#include "runtime/show_snapshots.h"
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
        {{"--sync"}, true, false, ""},
        {{"--sync", "--window"}, true, false, ""},  // the address is optional
        {{"--sync", "1400"}, true, false, ""},
        {{"--sync", "0"}, false, false, "--sync needs [HOST:]PORT"},
        {{"--sync", "host:"}, false, false, "--sync needs [HOST:]PORT"},
        {{"--sync", "somewhere"}, false, false, "not somewhere"},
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

    // --sync implies --dev; the address is the editor's, or the default one.
    const struct {
        std::vector<const char*> args;
        const char* host;
        int port;
        bool window;
    } syncs[] = {
        {{"--sync"}, "127.0.0.1", 1338, false},
        {{"--sync", "--window"}, "127.0.0.1", 1338, true},
        {{"--sync", "1400"}, "127.0.0.1", 1400, false},
        {{"--window", "--sync", "studio:2000"}, "studio", 2000, true},
    };
    for (const auto& c : syncs) {
        std::vector<char*> argv{const_cast<char*>("morrowglint")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        PlayerOptions s;
        ASSERT_TRUE(player_parse(int(argv.size()), argv.data(), &s, &error)) << error;
        EXPECT_TRUE(s.sync && s.dev) << c.args.back();
        EXPECT_EQ(s.sync_host, c.host) << c.args.back();
        EXPECT_EQ(s.sync_port, c.port) << c.args.back();
        EXPECT_EQ(s.window, c.window) << c.args.back();
    }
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
        player_snapshots_begin();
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

// A time inside the window of every instance whose kind keeps state from
// frame to frame (and so whose frames depend on every frame before).
std::vector<double> times_of_state() {
    std::vector<double> times;
    for (int i = 0; i < g_show.count; ++i) {
        const ShowInstance& in = g_show.instances[i];
        if (!in.kind->state) continue;
        times.push_back(0.5 * (in.effect->start + in.effect->end) * g_show.table.seconds);
    }
    return times;
}

TEST_F(PlayerShow, GoingBackGivesTheFramesPlayingForwardGave) {
    const std::vector<double> times = times_of_state();
    ASSERT_GE(times.size(), 10u) << "the waves, tunnels, waters and scenes";
    player_seek(0.0);  // from the start, by snapshots from here on
    std::vector<uint64_t> first;
    for (double t : times) {
        player_seek(t);
        first.push_back(frame_hash());
    }
    player_seek(240.0);
    for (size_t i = times.size(); i-- > 0;) {
        player_seek(times[i]);  // back, each from a snapshot before it
        EXPECT_EQ(frame_hash(), first[i]) << "at " << times[i] << " s, going back";
    }
    for (size_t i = 0; i < times.size(); ++i) {
        player_seek(times[i]);  // and on again
        EXPECT_EQ(frame_hash(), first[i]) << "at " << times[i] << " s, going on";
    }
    // A second back draws from the snapshot before it, no more than the
    // stretch of time one snapshot holds.
    player_seek(100.0);
    EXPECT_LE(player_seek(99.0), int64_t(kSnapshotEveryMs * 60 / 1000) + 1);
    EXPECT_GT(g_snapshots.count, 50);
    EXPECT_LE(snapshots_bytes(g_snapshots), kSnapshotBudgetBytes);
}

TEST_F(PlayerShow, OverlayNamesTheEffectsOfTheFrameInDispatchOrder) {
    OverlayFacts facts;
    facts.ms = 0.99 * g_show.table.sections[0].end * kShowSeconds * 1000.0;  // the intro fade has begun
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

// The names of the instances that read a file.
std::vector<std::string> readers_of(const char* file) {
    int readers[kMaxShowEntries];
    const int n = reload_targets_of(file, readers, kMaxShowEntries);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(g_show.table.entries[readers[i]].name);
    return names;
}

TEST_F(PlayerShow, ChangedFilesNameTheInstancesThatReadThem) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(readers_of("scena5.qzm"), Names{"scene5"});
    EXPECT_EQ(readers_of("SCENA7.Q3D"), Names{"scene7"});
    const Names plates = readers_of("plates.pcx");
    EXPECT_NE(std::find(plates.begin(), plates.end(), "scene5"), plates.end()) << "scene 5's materials use plates.pcx";
    EXPECT_EQ(readers_of("gleam.jpg"), Names{"title_picture"});
    EXPECT_EQ(readers_of("tun.jpg"), (Names{"texture_tunnel", "tunnel"}));
    EXPECT_EQ(readers_of("efxzucca.jpg"), (Names{"texture_blend", "scene4", "scene7"}));
    EXPECT_EQ(readers_of("notes.txt"), Names{});
    EXPECT_EQ(readers_of("SCENA55.QZM"), Names{});
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(PlayerShow, BadFilesKeepTheOldVersionAndSayWhy) {
    const int scene5 = show_instance_index("scene5");
    auto* scene = static_cast<SceneEffect*>(g_show.instances[scene5].effect);
    const double p = 100.0 / kShowSeconds;
    // Scene 5 not begun yet, as a reload leaves it: its frames at p start
    // from a cleared depth buffer. The depth buffer then holds the frame
    // before: a frame drawn twice settles.
    player_seek(80.0);
    auto draw = [&] {
        draw_frame(p);
        draw_frame(p);
    };
    draw();
    const uint64_t before = frame_hash();
    const int objects = scene->scene.object_count;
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
        EXPECT_EQ(scene->scene.object_count, objects) << d.name;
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
    EXPECT_FALSE(reload_target(show_instance_index("scene1"), &message));
    EXPECT_NE(message.find("SCENA1: the scene has no picture \"efx.jpg\""), std::string::npos) << message;
    write_file(file("SCENA1.QZM"), scene1);

    // A picture of the script: a damaged JPEG keeps the old picture.
    const int title = show_instance_index("title_picture");
    const std::string jpeg = read_file(file("GLEAM.JPG"));
    write_file(file("GLEAM.JPG"), jpeg.substr(0, 40));
    EXPECT_FALSE(reload_target(title, &message));
    EXPECT_NE(message.find("GLEAM.JPG"), std::string::npos) << message;
    EXPECT_TRUE(static_cast<PictureEffect*>(g_show.instances[title].effect)->picture.data != nullptr);
    write_file(file("GLEAM.JPG"), jpeg);
    EXPECT_TRUE(reload_target(title, &message)) << message;
}

// A reload frees the scene it replaces, pictures and tables too: reloading
// the same files again and again keeps the memory in use where it was.
TEST_F(PlayerShow, ReloadsFreeTheSceneTheyReplace) {
    // Blocks in use from the heap and those mapped on their own: the
    // allocator moves large blocks between the two as its threshold rises.
    const auto in_use = [] {
        const auto m = mallinfo2();
        return static_cast<long long>(m.uordblks) + static_cast<long long>(m.hblkhd);
    };
    if (in_use() == 0) GTEST_SKIP() << "the allocator gives no figures (a sanitizer build)";
    std::string message;
    for (const char* name : {"scene1", "scene4", "scene7"}) {  // two the 2D effects draw into, the largest
        const int target = show_instance_index(name);
        ASSERT_TRUE(reload_target(target, &message)) << message;
        const long long before = in_use();
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(reload_target(target, &message)) << message;
        // Six reloads that kept the old pictures would hold six copies of them.
        EXPECT_LT(in_use() - before, 256 * 1024) << name;
    }
}

TEST_F(PlayerShow, EffectTexturesKeepTheShapeTheirEffectsNeed) {
    int t[kMaxShowEntries];
    ASSERT_EQ(reload_targets_of("tun.jpg", t, kMaxShowEntries), 2) << "both tunnels draw from it";
    const std::string tunnel = read_file(file("tun.jpg"));
    const std::string wave = read_file(file("vavudu.jpg"));
    std::string message;
    // 120 x 100: not powers of two, and not the wave's 320 x 240.
    write_file(file("tun.jpg"), read_file(file("FEAT1.JPG")));
    EXPECT_FALSE(reload_target(t[0], &message));
    EXPECT_NE(message.find("powers of two"), std::string::npos) << message;
    write_file(file("vavudu.jpg"), read_file(file("FEAT1.JPG")));
    int w[kMaxShowEntries];
    ASSERT_EQ(reload_targets_of("vavudu.jpg", w, kMaxShowEntries), 1);
    EXPECT_FALSE(reload_target(w[0], &message));
    EXPECT_NE(message.find("the wave needs 320x240"), std::string::npos) << message;

    write_file(file("tun.jpg"), tunnel);
    write_file(file("vavudu.jpg"), wave);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(reload_target(t[i], &message)) << message;
    EXPECT_TRUE(reload_target(w[0], &message)) << message;
    // Going back still gives the frames it gave, with the pictures put back.
    const double times[] = {5.0, 22.0, 55.0};
    std::vector<uint64_t> first;
    for (double s : times) {
        player_seek(s);
        first.push_back(frame_hash());
    }
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(reload_target(i == 2 ? w[0] : t[i], &message)) << message;
    player_seek(30.0);
    for (size_t i = 0; i < std::size(times); ++i) {
        player_seek(times[i]);
        EXPECT_EQ(frame_hash(), first[i]) << times[i] << " s";
    }
}

}  // namespace
