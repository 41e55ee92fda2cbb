// Small files that claim a great deal: a JPEG header of 60000 x 60000, a
// PCX of 129 bytes claiming 1024 x 65536, a Q3D file whose vertex records
// each count to its end. The show's set-up and the inspector refuse them
// naming the file, in time and memory close to what the good data set
// takes. The figures are printed; the limits are generous (the sanitizer
// build and a busy machine are slower and larger), far below what reading
// such a file in full would take (gigabytes, seconds to minutes).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bad_data.h"
#include "hostile_files.h"

namespace {

constexpr long kExtraPeakKb = 256 * 1024;
constexpr double kExtraSeconds = 30.0;

struct Hostile {
    const char* what;
    const char* file;  // the data set's file it stands in for
    std::vector<uint8_t> bytes;
};

void print_run(const char* tool, const char* what, size_t bytes, const SetUpRun& run) {
    std::printf("%-10s %-40s %7zu bytes  exit %2d  %6.2f s  %7.1f MB  %s\n", tool, what, bytes, run.exit_code,
                run.seconds, run.peak_kb / 1024.0, run.errors.substr(0, run.errors.find('\n')).c_str());
}

void expect_bounded(const SetUpRun& run, const SetUpRun& baseline, const std::string& what) {
    EXPECT_LE(run.peak_kb, baseline.peak_kb + kExtraPeakKb) << what;
    EXPECT_LE(run.seconds, baseline.seconds + kExtraSeconds) << what;
}

void run_hostile(const std::vector<Hostile>& cases) {
    BadDataSet set;
    ASSERT_TRUE(set.ready()) << "mg-dataset failed";
    const std::string good = set.fresh_copy();
    const SetUpRun baseline = run_set_up(good);
    ASSERT_EQ(baseline.exit_code, 0) << baseline.errors;
    print_run("mg-capture", "the default data set", 0, baseline);
    for (const Hostile& h : cases) {
        const std::string dir = set.fresh_copy();
        const std::string path = dir + "/" + h.file;
        ASSERT_TRUE(write_all(path, h.bytes));
        const SetUpRun run = run_set_up(dir);
        print_run("mg-capture", h.what, h.bytes.size(), run);
        expect_outcome(run, Outcome::refused, h.file, h.what);
        expect_bounded(run, baseline, h.what);
        // The inspector on the file alone, against the good file's figures.
        const SetUpRun inspect_good = run_inspector_on(good + "/" + h.file);
        const SetUpRun inspect = run_inspector_on(path);
        print_run("mg-inspect", h.what, h.bytes.size(), inspect);
        EXPECT_EQ(inspect.exit_code, 1) << h.what << ":\n" << inspect.errors;
        EXPECT_NE(inspect.errors.find(h.file), std::string::npos) << h.what << ":\n" << inspect.errors;
        expect_bounded(inspect, inspect_good, h.what);
        std::filesystem::remove_all(dir);
    }
}

}  // namespace

TEST(BadDataResources, PicturesClaimingHugeSizes) {
    run_hostile({
        {"progressive JPEG claiming 60000 x 60000", "tun.jpg", jpeg_claiming(60000, 60000, true)},
        {"the same as a scene texture", "marble.jpg", jpeg_claiming(60000, 60000, true)},
        {"progressive JPEG claiming 23170 x 23170", "tun.jpg", jpeg_claiming(23170, 23170, true)},
        {"baseline JPEG claiming 23170 x 23170", "tun.jpg", jpeg_claiming(23170, 23170, false)},
        {"baseline JPEG claiming 16384 x 16384", "marble.jpg", jpeg_claiming(16384, 16384, false)},
        {"PCX of 129 bytes claiming 1024 x 65536", "hazard.pcx", pcx_claiming(1024, 65536)},
    });
}

TEST(BadDataResources, Q3DRecordsCountingToTheEnd) {
    run_hostile({
        {"Q3D of 64 KB, vertex records to the end", "SCENA3.Q3D", q3d_repeated_vertex_records(64 * 1024)},
        {"Q3D of 128 KB, vertex records to the end", "SCENA3.Q3D", q3d_repeated_vertex_records(128 * 1024)},
        {"Q3D of 256 KB, vertex records to the end", "SCENA3.Q3D", q3d_repeated_vertex_records(256 * 1024)},
    });
}
