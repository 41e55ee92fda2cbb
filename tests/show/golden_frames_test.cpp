// Golden frames: the whole show rendered from the default data set by the
// fixed-step clock (runtime/golden_run.h), compared with the table
// committed beside this file. The browser build checks the same table.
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
#include "runtime/golden_run.h"
#include "support/directories.h"
#include "timeline/timeline.h"

namespace {

const std::string kTable = std::string(MG_SOURCE_DIR) + "/tests/show/golden_frames.txt";

// Maps a frame's name to its hash. The position is read just to reach the third field and is not
// compared. Lines with fewer than three fields are passed over, and a file that can't be opened
// gives an empty map.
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

// mg-dataset writes the data into a temporary directory, and the show is rendered from there. The
// hashes then either replace the table or are compared with it.
TEST(GoldenFrames, TheDefaultDataSetRendersAsRecorded) {
    const std::string tool = std::string(MG_BINARY_DIR) + "/mg-dataset";
    if (::access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "mg-dataset is not built";
    TempDirectory data;
    ASSERT_EQ(std::system((tool + " " + data.path() + " >/dev/null 2>&1").c_str()), 0);
    std::vector<GoldenFrame> frames;
    {
        InDirectory in(data.path());
        setup_offline_show();
        frames = golden_run();
    }

    // Has to be read before the refresh opens the same file for writing, which empties it; the old
    // hashes are needed to tell which frames changed.
    const std::map<std::string, std::string> table = read_table();
    const char* refresh = std::getenv("MG_GOLDEN_REFRESH");
    // Unset, empty or beginning with 0 means compare; a value such as 1 writes the table.
    if (refresh && *refresh && *refresh != '0') {
        int changed = 0;
        std::ofstream out(kTable);
        out << "# Golden frames of the default data set: name, timeline position, hash of the\n"
               "# colour bytes. Written by scripts/refresh-golden.sh.\n";
        for (const GoldenFrame& g : frames) {
            char p[32];
            std::snprintf(p, sizeof p, "%.9f", g.p);
            out << g.name << " " << p << " " << golden_hex(g.hash) << "\n";
            const auto old = table.find(g.name);
            // A frame new to the table counts as changed. One that the run no longer makes drops
            // out without a message.
            if (old == table.end() || old->second != golden_hex(g.hash)) {
                std::printf("changed: %s (p %s)\n", g.name.c_str(), p);
                ++changed;
            }
        }
        std::printf("%d of %zu frames changed; table written to %s\n", changed, frames.size(), kTable.c_str());
        return;
    }
    ASSERT_FALSE(table.empty()) << "no golden table at " << kTable << ": run scripts/refresh-golden.sh";
    for (const GoldenFrame& g : frames) {
        const auto want = table.find(g.name);
        if (want == table.end()) {
            // Goes on after the failure, so one run reports each frame that is missing.
            ADD_FAILURE() << g.name << " is not in the table";
            continue;
        }
        EXPECT_EQ(golden_hex(g.hash), want->second) << g.name << " at p " << g.p;
    }
    // The loop starts from the rendered frames and can't notice a table line that no frame answers
    // to; the sizes show it.
    EXPECT_EQ(frames.size(), table.size());
}
