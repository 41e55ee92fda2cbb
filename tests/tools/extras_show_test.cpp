// shows/extras.toml played by mg-capture over the default data set: every
// section draws, and no two sections (nor two moments on the paths) look
// alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/directories.h"
#include "tool_run.h"

namespace {

std::vector<char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ExtrasShow, PlaysEveryFacilityToItsEnd) {
    TempDirectory data, out;
    const std::string dataset = std::string(MG_BINARY_DIR) + "/mg-dataset";
    ASSERT_EQ(std::system((dataset + " " + data.path() + " >/dev/null 2>&1").c_str()), 0);
    const std::string show = std::string(MG_SOURCE_DIR) + "/shows/extras.toml";
    // One frame a second: 0 to 59.
    const ToolRun r = run_tool(capture_path(), "--data " + data.path() + " --show " + show + " --fps 1 --png " +
                                                   out.path() + " --bench --json");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"frames\": 60"), std::string::npos) << r.out;
    // Seconds inside the relief, the path, the grid, the grid behind scene 2,
    // the cloud on the pumpkin's mesh and scene 4 on its paths (twice: the
    // camera, the pumpkin and the picture have moved).
    const struct {
        int second;
        size_t least_bytes;  // a frame of one colour packs into a few hundred bytes
    } shots[] = {{5, 20000}, {17, 20000}, {27, 20000}, {38, 20000}, {46, 3000}, {53, 20000}, {57, 20000}};
    std::vector<std::vector<char>> frames;
    for (const auto& shot : shots) {
        char name[64];
        std::snprintf(name, sizeof name, "/frame-%06d.png", shot.second);
        frames.push_back(file_bytes(out.path() + name));
        EXPECT_GT(frames.back().size(), shot.least_bytes) << shot.second;
    }
    for (size_t i = 0; i < frames.size(); ++i)
        for (size_t j = i + 1; j < frames.size(); ++j) EXPECT_NE(frames[i], frames[j]) << i << " " << j;
}
