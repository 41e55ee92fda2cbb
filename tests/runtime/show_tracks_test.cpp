// A show file's tracks bound to the instances it builds: every frame drawn
// sets the numbers that follow them, and a show file taken again while the
// show plays brings its new keys.
#include "timeline/show_tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/fade_flash.h"
#include "effects/picture_effect.h"
#include "effects/warmhole.h"
#include "runtime/demo_script.h"
#include "runtime/show.h"
#include "runtime/show_files.h"
#include "support/directories.h"
#include "support/show_data.h"
#include "support/tiny_module.h"
#include "timeline/timeline.h"

namespace {

// Over the stand-in module (bars of 64 rows): the tunnel's first speed
// number, a picture's x and a flash's level on tracks.
const char* const kShow = R"(module = "&glimmer.mo3"
seconds = 20.0
loading_picture = "LOADING.JPG"

[[section]]
start = 0.0
end = 20.0

[[instance]]
name = "tunnel"
kind = "warmhole"
files = ["tun.jpg"]
window = { section = 0 }
params = { speed = [{ track = "speed" }, -1] }

[[instance]]
name = "title"
kind = "picture"
files = ["FEAT1.JPG"]
window = { section = 0 }
params = { keys = [[0, { track = "x" }, 150, 1, 1]] }

[[instance]]
name = "flash"
kind = "flash"
window = { section = 0 }
params = { level = { track = "level" } }
)";

bool write_text(const std::string& path, const std::string& text) {
    return write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

class TrackedShow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(write_show_data(dir_.path()));
        ASSERT_TRUE(write_text(dir_.file("t_speed.keys"), "0 1 linear\n8 9 step\n"));
        ASSERT_TRUE(write_text(dir_.file("t_x.keys"), "0 -50 linear\n8 30 step\n"));
        ASSERT_TRUE(write_text(dir_.file("t_level.keys"), "0 200 linear\n4 0 step\n"));
        in_ = std::make_unique<InDirectory>(dir_.path());
    }
    void TearDown() override {
        set_show_to_play(nullptr);
        g_timeline.count = 0;
        g_timeline.prepare = nullptr;
    }
    ReadResult read(ShowTable* table) {
        ShowFilePlaces places;
        ShowFileError error;
        return read_show_text(kShow, "t.toml", engine_kinds(), table, &places, &error);
    }
    // The frame's position at a (fractional) row of the module.
    static double at_row(double row) {
        const ShowTable& t = g_show.table;
        const int r = int(row);
        const double seconds = t.row_seconds[r] + (row - r) * (t.row_seconds[r + 1] - t.row_seconds[r]);
        return seconds / t.seconds;
    }
    TempDirectory dir_;
    std::unique_ptr<InDirectory> in_;
};

}  // namespace

TEST_F(TrackedShow, EveryFrameSetsTheNumbersAndATakenShowFileBringsNewKeys) {
    auto table = std::make_unique<ShowTable>();
    ReadResult r = read(table.get());
    ASSERT_TRUE(r.ok) << r.message;
    set_show_to_play(table.get());
    setup_offline_show();
    auto* tunnel = static_cast<WarmholeEffect*>(show_instance("tunnel"));
    auto* title = static_cast<PictureEffect*>(show_instance("title"));
    auto* flash = static_cast<FlashEffect*>(show_instance("flash"));
    ASSERT_TRUE(tunnel && title && flash);
    // Set up with the tracks' values at row 0.
    EXPECT_EQ(title->keys[0].x, -50.0f);
    EXPECT_EQ(flash->level, 200);
    EXPECT_EQ(tunnel->speed_u, 1);

    // Each number as its track has it at the frame's row: whole numbers
    // the nearest, halves up; the other numbers as given.
    const struct {
        double row;
        float x;
        int level;
        int speed_u;
    } frames[] = {
        {2.5, -25.0f, 75, 4},  // speed 3.5 -> 4
        {1.0, -40.0f, 150, 2},
        {20.0, 30.0f, 0, 9},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.row);
        draw_frame(at_row(f.row));
        EXPECT_FLOAT_EQ(title->keys[0].x, f.x);
        EXPECT_EQ(title->keys[0].y, 150.0f);
        EXPECT_EQ(flash->level, f.level);
        EXPECT_EQ(tunnel->speed_u, f.speed_u);
        EXPECT_EQ(tunnel->speed_v, -1);
    }

    // The show file read again with another key: the next frame has it.
    ASSERT_TRUE(write_text(dir_.file("t_x.keys"), "0 100 step\n"));
    auto next = std::make_unique<ShowTable>();
    r = read(next.get());
    ASSERT_TRUE(r.ok) << r.message;
    r = show_apply(&g_show, *next, &g_timeline);
    ASSERT_TRUE(r.ok) << r.message;
    draw_frame(at_row(2.5));
    EXPECT_EQ(title->keys[0].x, 100.0f);
    EXPECT_EQ(tunnel->speed_u, 4);
}
