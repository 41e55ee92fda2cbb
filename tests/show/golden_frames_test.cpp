// Golden frames: the whole show rendered from the default data set by the
// fixed-step clock, with a hash of the picture at fixed frames of every
// section and at the cuts where the show is easiest to break, compared
// with the table committed beside this file.
//
// After an intended change of the picture, scripts/refresh-golden.sh
// writes the table again and prints which frames changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "runtime/demo_script.h"
#include "runtime/fixed_step.h"
#include "support/directories.h"
#include "timeline/timeline.h"

namespace {

constexpr int kGoldenFps = 20;
constexpr int kCheckpointEvery = 100;  // frames: every 5 s of the show
const std::string kTable = std::string(MG_SOURCE_DIR) + "/tests/show/golden_frames.txt";

struct Golden {
    std::string name;
    double p;
    uint64_t hash = 0;
};

// The colour bytes of every pixel: what a viewer sees.
uint64_t frame_hash(const Canvas* c) {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < c->size; ++i) h = (h ^ (c->pixels[i] & 0xFFFFFF)) * 1099511628211ull;
    return h;
}

std::string hex(uint64_t v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// The frames of the run: the fixed-step frames at kGoldenFps, with the
// edge positions drawn in between where they fall. Checkpoints are every
// kCheckpointEvery-th frame, each edge position and the last frame.
std::vector<Golden> golden_run() {
    std::vector<Golden> edges = {
        {"cut-intro-scene1", 0.0399},             // logo's last frame and scene 1's first, cleared
        {"gap-scene1-scene2", 0.189895},          // no scene, flash 3 over the kept frame
        {"flash8-before-cut", 0.2495},            // flash 8 over section 2
        {"flash8-after-cut", 0.2502},             // and over section 3
        {"flash5-into-scene5", 0.3625},           // flash 5 past the end of section 4
        {"texture-blend", 0.3500},                // scene 4's picture coming back
    };
    std::sort(edges.begin(), edges.end(), [](const Golden& a, const Golden& b) { return a.p < b.p; });

    std::vector<Golden> out;
    FixedStepShow show{kGoldenFps};
    fixed_step_begin(&show);
    const int64_t last = fixed_step_frames_before(kShowSeconds, kGoldenFps);
    size_t edge = 0;
    while (show.next_frame < last) {
        while (edge < edges.size() && edges[edge].p < g_position) {
            draw_frame(edges[edge].p);
            edges[edge].hash = frame_hash(g_display.frame_buffer);
            out.push_back(edges[edge++]);
        }
        const int64_t n = show.next_frame;
        const double p = g_position;
        fixed_step_render(&show);
        if (n % kCheckpointEvery == 0 || n == last - 1) {
            char name[32];
            std::snprintf(name, sizeof name, n == last - 1 ? "last-frame-%05lld" : "frame-%05lld",
                          static_cast<long long>(n));
            out.push_back({name, p, frame_hash(g_display.frame_buffer)});
        }
    }
    return out;
}

std::map<std::string, std::string> read_table() {
    std::map<std::string, std::string> table;
    std::ifstream in(kTable);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, p, hash;
        if (fields >> name >> p >> hash) table[name] = hash;
    }
    return table;
}

}  // namespace

TEST(GoldenFrames, TheDefaultDataSetRendersAsRecorded) {
    const std::string tool = std::string(MG_BINARY_DIR) + "/mg-dataset";
    if (::access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "mg-dataset is not built";
    TempDirectory data;
    ASSERT_EQ(std::system((tool + " " + data.path() + " >/dev/null 2>&1").c_str()), 0);
    std::vector<Golden> frames;
    {
        InDirectory in(data.path());
        display_init_offscreen(320, 240);
        build_show(g_display.frame_buffer);
        build_dispatch_list(&g_timeline);
        frames = golden_run();
    }

    const std::map<std::string, std::string> table = read_table();
    const char* refresh = std::getenv("MG_GOLDEN_REFRESH");
    if (refresh && *refresh && *refresh != '0') {
        int changed = 0;
        std::ofstream out(kTable);
        out << "# Golden frames of the default data set: name, timeline position, hash of the\n"
               "# colour bytes. Written by scripts/refresh-golden.sh.\n";
        for (const Golden& g : frames) {
            char p[32];
            std::snprintf(p, sizeof p, "%.9f", g.p);
            out << g.name << " " << p << " " << hex(g.hash) << "\n";
            const auto old = table.find(g.name);
            if (old == table.end() || old->second != hex(g.hash)) {
                std::printf("changed: %s (p %s)\n", g.name.c_str(), p);
                ++changed;
            }
        }
        std::printf("%d of %zu frames changed; table written to %s\n", changed, frames.size(), kTable.c_str());
        return;
    }
    ASSERT_FALSE(table.empty()) << "no golden table at " << kTable << ": run scripts/refresh-golden.sh";
    for (const Golden& g : frames) {
        const auto want = table.find(g.name);
        if (want == table.end()) {
            ADD_FAILURE() << g.name << " is not in the table";
            continue;
        }
        EXPECT_EQ(hex(g.hash), want->second) << g.name << " at p " << g.p;
    }
    EXPECT_EQ(frames.size(), table.size());
}
