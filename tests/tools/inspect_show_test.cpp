// mg-inspect on show files: the timeline as text and JSON, in seconds and
// (with the module at hand) in bars and rows, its tracks, its picture, and
// refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/directories.h"
#include "support/tiny_module.h"
#include "tool_run.h"

namespace {

// Two bars of 64 rows at 0.12 s a row: bar 1 starts at 7.68 s.
const char* const kShow = R"(module = "song.mod"
seconds = 15.36
[[section]]
start = 0.0
end = 15.36
[[instance]]
name = "glow"
kind = "flash"
window = { bars = [[1, 0], [1, 32]] }
[[instance]]
name = "strip"
kind = "picture"
files = ["S.JPG"]
window = { section = 0, from = 0.25, to = 0.5 }
params = { mode = 22, keys = [[0, { track = "strip.x" }, 0, 1, 1]] }
)";

}  // namespace

TEST(MgInspectShow, PrintsTheTimelineInSecondsAndInBarsAndRows) {
    TempDirectory dir;
    // The show names its module without a folder, so song.mod has to lie beside it.
    ASSERT_TRUE(write_file(dir.file("song.mod"), tiny_module(2)));
    ASSERT_TRUE(write_file(dir.file("mine.toml"), std::vector<uint8_t>(kShow, kShow + std::strlen(kShow))));
    // The keys file is named after the show and the track: mine.toml and strip.x give
    // mine_strip.x.keys. Its two lines are the two keys expected below.
    const std::string keys = "0 -20 linear\n64 20 step\n";
    ASSERT_TRUE(write_file(dir.file("mine_strip.x.keys"), std::vector<uint8_t>(keys.begin(), keys.end())));
    // The shell enters the folder first, so every relative name, timeline.png included, is
    // resolved there. The inspector's own path must therefore hold from any folder.
    const ToolRun text = run_tool("cd " + dir.path() + " && " + inspector_path(), "mine.toml");
    ASSERT_EQ(text.status, 0) << text.out;
    // Bar 1 row 32 is row 96, and 96 x 0.12 s = 11.52 s, the end of glow. The window of strip is a
    // fraction of its section: 0.25 x 15.36 s = 3.84 s.
    for (const char* line : {"instance[0].name: glow", "instance[0].start_s: 7.68", "instance[0].end_s: 11.52",
                             "instance[0].start_bar_row: 1:0", "instance[0].end_bar_row: 1:32",
                             "instance[1].target: frame_buffer", "instance[1].start_s: 3.84",
                             "instance[1].param_mode: 22", "section[0].clear: none", "track[0].name: strip.x",
                             "track[0].keys: 2", "track[0].drives: strip keys 1"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
    const ToolRun json = run_tool("cd " + dir.path() + " && " + inspector_path(), "--json mine.toml");
    ASSERT_EQ(json.status, 0) << json.out;
    EXPECT_NE(json.out.find("\"instances\":[{\"name\":\"glow\",\"kind\":\"flash\""), std::string::npos) << json.out;
    const ToolRun png = run_tool("cd " + dir.path() + " && " + inspector_path(), "--png timeline.png mine.toml");
    ASSERT_EQ(png.status, 0) << png.out;
    EXPECT_NE(png.out.find("rows: 2"), std::string::npos) << png.out;
    // Checks only that the picture exists and can be read, not what it shows.
    EXPECT_EQ(::access(dir.file("timeline.png").c_str(), R_OK), 0);
}

TEST(MgInspectShow, AFaultyShowFailsWithItsPlace) {
    TempDirectory dir;
    std::string show = kShow;
    // The 9 is the length of "mode = 22", which occurs once in the show. The new text adds no
    // line, so the places of the lines below stay as they were.
    show.replace(show.find("mode = 22"), 9, "mode = 999");
    ASSERT_TRUE(write_file(dir.file("bad.toml"), std::vector<uint8_t>(show.begin(), show.end())));
    ASSERT_TRUE(write_file(dir.file("song.mod"), tiny_module(2)));
    const ToolRun r = run_tool("cd " + dir.path() + " && " + inspector_path(), "bad.toml");
    EXPECT_EQ(r.status, 1);
    // The place is line and column, both counted from 1: params is the 15th line of the show, and
    // 999 begins at its 19th character. Instances count from 0, so instance[1] is strip.
    EXPECT_NE(r.out.find("bad.toml:15:19: instance[1].params.mode: 999 is outside 0 to 127"), std::string::npos)
        << r.out;
    // A show that cannot be opened has no line or column to give, so the message carries the file
    // name alone.
    const ToolRun missing = run_tool("cd " + dir.path() + " && " + inspector_path(), "none.toml");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("none.toml: cannot read the show file"), std::string::npos) << missing.out;
}
