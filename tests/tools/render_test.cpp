// mg-inspect --png: every 3DS fixture renders at a few frames, paints
// pixels, and renders the same frame to the same bytes twice.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kTool = std::string(MG_BINARY_DIR) + "/mg-inspect";
const std::string kScenes = std::string(MG_FIXTURES_DIR) + "/3ds/";
const std::string kOut = std::string(MG_BINARY_DIR) + "/render_test_";

struct RenderRun {
    int status = -1;
    std::string out;
};

RenderRun run(const std::string& arguments) {
    RenderRun r;
    FILE* p = ::popen((kTool + " " + arguments + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, got);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The number after "key": in a one-line JSON report; -1 when absent.
long json_number(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::strtol(json.c_str() + at + key.size() + 3, nullptr, 10);
}

struct Fixture {
    const char* file;
    int last_frame;
};

TEST(MgInspectRender, EveryFixtureRendersAtSeveralFrames) {
    const Fixture fixtures[] = {
        {"CameraRollAnim.3ds", 300},
        {"CameraRollAnimWithChildObject.3ds", 300},
        {"RotatingCube.3DS", 300},
        {"TargetCameraAnim.3ds", 300},
        {"cube_with_diffuse_texture.3DS", 100},
        {"cubes_with_alpha.3DS", 2},
        {"fels.3ds", 0},
        {"test1.3ds", 100},
    };
    for (const Fixture& f : fixtures) {
        for (const int frame : {0, f.last_frame / 2, f.last_frame}) {
            const std::string png = kOut + std::to_string(frame) + "_" + f.file + ".png";
            const RenderRun r = run("--json --png " + png + " --frame " + std::to_string(frame) + " " + kScenes + f.file);
            ASSERT_EQ(r.status, 0) << f.file << " frame " << frame << "\n" << r.out;
            EXPECT_EQ(json_number(r.out, "frame"), frame);
            EXPECT_EQ(json_number(r.out, "frame_count"), f.last_frame + 1);
            EXPECT_GT(json_number(r.out, "painted_pixels"), 0) << f.file << " frame " << frame;
            const std::string bytes = file_bytes(png);
            ASSERT_GT(bytes.size(), 8u);
            EXPECT_EQ(bytes.substr(1, 3), "PNG");
        }
    }
}

TEST(MgInspectRender, SameFrameSameBytes) {
    for (const char* file : {"TargetCameraAnim.3ds", "cubes_with_alpha.3DS"}) {
        const std::string a = kOut + "again_a.png", b = kOut + "again_b.png";
        ASSERT_EQ(run("--png " + a + " --frame 2 " + kScenes + file).status, 0);
        ASSERT_EQ(run("--png " + b + " --frame 2 " + kScenes + file).status, 0);
        EXPECT_EQ(file_bytes(a), file_bytes(b)) << file;
    }
    // Another frame of a moving camera is another picture.
    const std::string c = kOut + "frame_150.png", d = kOut + "frame_2.png";
    ASSERT_EQ(run("--png " + c + " --frame 150 " + kScenes + "TargetCameraAnim.3ds").status, 0);
    ASSERT_EQ(run("--png " + d + " --frame 2 " + kScenes + "TargetCameraAnim.3ds").status, 0);
    EXPECT_NE(file_bytes(c), file_bytes(d));
}

TEST(MgInspectRender, Refusals) {
    const std::string png = kOut + "refused.png";
    RenderRun r = run("--png " + png + " --frame 1 " + kScenes + "fels.3ds");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("frame 1 outside the scene's frames 0 to 0"), std::string::npos) << r.out;
    r = run("--png " + png + " " + kScenes + "fels.3ds " + kScenes + "test1.3ds");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("--png takes exactly one scene"), std::string::npos) << r.out;
    r = run("--png " + png + " --frame x " + kScenes + "fels.3ds");
    EXPECT_EQ(r.status, 2);
    r = run("--png " + png + " " + kScenes + "no_such_scene.3ds");
    EXPECT_EQ(r.status, 1);
    r = run("--png /no/such/dir/out.png " + kScenes + "fels.3ds");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("cannot write"), std::string::npos) << r.out;
}

}  // namespace
