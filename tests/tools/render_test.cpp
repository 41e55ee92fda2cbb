// mg-inspect --png: every 3DS fixture renders at a few frames, paints
// pixels, and renders the same frame to the same bytes twice.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/writer_q3d.h"

#include "tool_run.h"

namespace {

const std::string kRenderScenes = std::string(MG_FIXTURES_DIR) + "/3ds/";
// A prefix for file names, not a directory: callers append the rest directly. The pictures stay in
// the build directory after the run, where a failing one can be looked at.
const std::string kOut = std::string(MG_BINARY_DIR) + "/render_test_";

using RenderRun = ToolRun;
RenderRun render_run(const std::string& arguments) { return run_inspector(arguments); }

// A missing file gives an empty string, since the stream iterators are then at their end from the
// start.
std::string rendered_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The number after "key": in a one-line JSON report; -1 when absent.
long json_number(const std::string& json, const std::string& key) {
    // The closing quote and colon in the search keep "frame" from matching "frame_count". The + 3
    // skips the two quotes and the colon, so for "frame" parsing starts 8 characters on, and
    // strtol stops at the comma or brace after the number.
    const size_t at = json.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::strtol(json.c_str() + at + key.size() + 3, nullptr, 10);
}

// last_frame is inclusive and counted from 0, so a scene with last_frame 300 must report a
// frame_count of 301.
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
        // First, middle and last frame: 300 gives 0, 150 and 300. For fels.3ds all three are 0,
        // and the same picture is simply written again.
        for (const int frame : {0, f.last_frame / 2, f.last_frame}) {
            // Frame and scene are both part of the name, so different renders do not overwrite
            // each other, as in render_test_150_test1.3ds.png.
            const std::string png = kOut + std::to_string(frame) + "_" + f.file + ".png";
            const RenderRun r = render_run("--json --png " + png + " --frame " + std::to_string(frame) + " " +
                                           kRenderScenes + f.file);
            ASSERT_EQ(r.status, 0) << f.file << " frame " << frame << "\n" << r.out;
            EXPECT_EQ(json_number(r.out, "frame"), frame);
            EXPECT_EQ(json_number(r.out, "frame_count"), f.last_frame + 1);
            EXPECT_GT(json_number(r.out, "painted_pixels"), 0) << f.file << " frame " << frame;
            const std::string bytes = rendered_bytes(png);
            // A PNG signature is eight bytes, the first being 0x89 and the next three the letters
            // checked below. The size check also keeps substr from throwing on an empty string.
            ASSERT_GT(bytes.size(), 8u);
            EXPECT_EQ(bytes.substr(1, 3), "PNG");
        }
    }
}

// Files are compared, not pixels, so the encoder must not store anything that changes between
// runs, such as a time.
TEST(MgInspectRender, SameFrameSameBytes) {
    for (const char* file : {"TargetCameraAnim.3ds", "cubes_with_alpha.3DS"}) {
        const std::string a = kOut + "again_a.png", b = kOut + "again_b.png";
        ASSERT_EQ(render_run("--png " + a + " --frame 2 " + kRenderScenes + file).status, 0);
        ASSERT_EQ(render_run("--png " + b + " --frame 2 " + kRenderScenes + file).status, 0);
        EXPECT_EQ(rendered_bytes(a), rendered_bytes(b)) << file;
    }
    // Another frame of a moving camera is another picture.
    const std::string c = kOut + "frame_150.png", d = kOut + "frame_2.png";
    ASSERT_EQ(render_run("--png " + c + " --frame 150 " + kRenderScenes + "TargetCameraAnim.3ds").status, 0);
    ASSERT_EQ(render_run("--png " + d + " --frame 2 " + kRenderScenes + "TargetCameraAnim.3ds").status, 0);
    EXPECT_NE(rendered_bytes(c), rendered_bytes(d));
}

// Pixels 0x00RRGGBB of an 8-bit RGB PNG; empty when it cannot be read.
std::vector<uint32_t> png_pixels(const std::string& path) {
    std::vector<uint32_t> pixels;
    // The libpng simplified API wants a zeroed structure with the version set before reading
    // begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
    // Setting the format between begin and finish makes libpng convert the file to 8-bit RGB
    // whatever it holds. PNG_IMAGE_SIZE depends on the format, so the buffer is sized only after
    // this.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, which the walk in steps of three below
    // relies on.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return pixels;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) pixels.push_back(uint32_t(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    return pixels;
}

// Counts every pixel that is neither pure black nor pure white, so greys such as 0x808080 count as
// well.
int coloured_pixels(const std::vector<uint32_t>& pixels) {
    int n = 0;
    for (uint32_t p : pixels) n += p != 0 && p != 0xFFFFFF;
    return n;
}

// A scene directory of the build with a texture from the picture fixtures.
std::string scene_directory(const char* name) {
    const std::string dir = std::string(MG_BINARY_DIR) + "/render_test_" + name;
    // An existing directory is no error here, and the copy overwrites, so the tests can run again
    // in the same build directory.
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::string(MG_FIXTURES_DIR) + "/pcx/image1_64x48_24bit.pcx", dir + "/tex.pcx",
                               std::filesystem::copy_options::overwrite_existing);
    return dir;
}

// The temporary stream closes at the end of the statement, so the text is on disk before a tool is
// started to read it.
void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST(MgInspectRender, HeadlightShadesFacesWithoutMaterials) {
    // fels.3ds has no lights and no materials file: flat white without the
    // light, many grey levels with it.
    const std::string flat = kOut + "fels_flat.png", lit = kOut + "fels_lit.png";
    ASSERT_EQ(render_run("--png " + flat + " " + kRenderScenes + "fels.3ds").status, 0);
    const RenderRun r = render_run("--json --light --png " + lit + " " + kRenderScenes + "fels.3ds");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(json_number(r.out, "headlight"), 1);
    const std::vector<uint32_t> plain = png_pixels(flat), shaded = png_pixels(lit);
    // Fails as well when the PNG could not be read, because png_pixels then returns nothing.
    ASSERT_EQ(shaded.size(), 320u * 240u);
    EXPECT_EQ(coloured_pixels(plain), 0);
    // One flag for each value of the low byte. In a grey pixel the three channels are equal, so
    // the blue byte alone gives the level and the flags set count the distinct levels.
    std::vector<bool> levels(256);
    for (uint32_t p : shaded) levels[p & 0xFF] = true;
    EXPECT_GT(std::count(levels.begin(), levels.end(), true), 50);
    EXPECT_GT(coloured_pixels(shaded), 10000);
}

TEST(MgInspectRender, TexturedSceneByBaseName) {
    const std::string dir = scene_directory("textured");
    // The scene, its QZM text and tex.pcx share one directory, and the scene and the text share
    // the base name TEXCUBE. The run below passes only that base name, without an extension.
    std::filesystem::copy_file(kRenderScenes + "cube_with_diffuse_texture.3DS", dir + "/TEXCUBE.3DS",
                               std::filesystem::copy_options::overwrite_existing);
    write_text(dir + "/TEXCUBE.QZM", "material \"01 - Default\" { texture = \"tex.pcx\"; }\n");
    const std::string png = kOut + "textured.png";
    const RenderRun r = render_run("--json --png " + png + " " + dir + "/TEXCUBE");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_GT(coloured_pixels(png_pixels(png)), 5000) << r.out;
}

TEST(MgInspectRender, LitQ3DSceneWithSprites) {
    const std::string dir = scene_directory("q3d");
    // A cube, written with y and z exchanged as the file keeps them.
    std::vector<vec3> corners;
    // Bit 0 of the index picks the sign of the first coordinate, bit 2 the second and bit 1 the
    // third: corner 5 is (2, 2, -2).
    for (int i = 0; i < 8; ++i) corners.push_back({i & 1 ? 2.0f : -2.0f, i & 4 ? 2.0f : -2.0f, i & 2 ? 2.0f : -2.0f});
    // Each row goes round one side of the cube, so neighbouring corners differ in a single bit. An
    // edited row must keep that, or the split below gives crossed triangles.
    const int sides[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6}, {1, 5, 7, 3}, {4, 5, 1, 0}, {2, 3, 7, 6}};
    std::vector<int32_t> faces, mapping;
    for (const auto& q : sides) {
        // Cuts a side along the diagonal from its first to its third corner: {0, 1, 3, 2} becomes
        // 0, 1, 3 and 0, 3, 2. Six sides give the 12 faces passed to the writer.
        for (const int32_t k : {q[0], q[1], q[2], q[0], q[2], q[3]}) faces.push_back(k);
    }
    // Four values per face: three texture corners, reusing the vertex indices because there is one
    // uv pair per vertex, then 0, the number listed for WALL in the material table.
    for (size_t f = 0; f < faces.size(); f += 3) {
        for (int k = 0; k < 3; ++k) mapping.push_back(faces[f + size_t(k)]);
        mapping.push_back(0);
    }
    std::vector<float> uv;
    // u and v are bits 0 and 1 of the index, so corner 6 gets (0, 1) and corners 0 and 4 share (0,
    // 0).
    for (int i = 0; i < 8; ++i) {
        uv.push_back(float(i & 1));
        uv.push_back(float((i >> 1) & 1));
    }
    Q3DWriter w;
    // Frames 0 to 9 inclusive, which is why the run below may ask for frame 9 and expects a
    // frame_count of 10.
    q3d_write_frames(&w, 0, 9);
    const int32_t numbers[1] = {0};
    const char* const names[1] = {"WALL"};
    q3d_write_material_table(&w, 1, numbers, names);
    const vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    q3d_write_mesh(&w, "Box", nullptr, nullptr, axes, {0, 0, 0}, {0, 0, 0});
    q3d_write_vertices(&w, "Box", 8, corners.data());
    q3d_write_faces(&w, "Box", 12, faces.data());
    q3d_write_mapcoords(&w, "Box", 8, uv.data());
    q3d_write_face_mapping(&w, "Box", 12, mapping.data());
    // The names Glow and Spark must match the QZD and QZL texts written below, which give them a
    // texture and a scale. Sun has no such entry.
    q3d_write_dummy(&w, "Glow", "", {-3.5f, 1, 0}, {0, 0, 0});
    q3d_write_camera(&w, "Cam", 1, 1000, 1.0f, 0, {4, -10, 5}, {0, 0, 0});
    q3d_write_omni(&w, "Sun", {1, 0.9f, 0.7f}, {-20, -30, 40});
    q3d_write_omni(&w, "Spark", {0.5f, 0.5f, 1}, {3, -3, -2});
    q3d_write_end(&w, 1);
    ASSERT_TRUE(save_q3d_bytes(w.bytes, (dir + "/GLOWBOX.Q3D").c_str()));
    write_text(dir + "/GLOWBOX.QZM", "material \"WALL\" { texture = \"tex.pcx\"; }\n");
    write_text(dir + "/GLOWBOX.QZD", "dummy \"Glow\" { texture = \"tex.pcx\"; scale_x = \"20\"; scale_y = \"20\"; }\n");
    write_text(dir + "/GLOWBOX.QZL", "light \"Spark\" { texture = \"tex.pcx\"; scale_x = \"10\"; scale_y = \"10\"; }\n");

    const std::string png = kOut + "q3d.png";
    const RenderRun r = render_run("--json --png " + png + " --frame 9 " + dir + "/GLOWBOX");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"camera\":\"Cam\""), std::string::npos) << r.out;
    EXPECT_EQ(json_number(r.out, "frame_count"), 10);
    EXPECT_GT(coloured_pixels(png_pixels(png)), 5000) << r.out;
    // The file named with its extension reads the same side files.
    const RenderRun alone = render_run("--json --png " + png + " " + dir + "/GLOWBOX.Q3D");
    ASSERT_EQ(alone.status, 0) << alone.out;
    EXPECT_GT(json_number(alone.out, "painted_pixels"), 5000) << alone.out;
}

// Status 1 stands for a scene, frame or output path that cannot be used, and 2 for a command line
// that is wrong in itself. fels.3ds has only frame 0, so frame 1 is already outside it.
TEST(MgInspectRender, Refusals) {
    const std::string png = kOut + "refused.png";
    RenderRun r = render_run("--png " + png + " --frame 1 " + kRenderScenes + "fels.3ds");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("frame 1 outside the scene's frames 0 to 0"), std::string::npos) << r.out;
    r = render_run("--png " + png + " " + kRenderScenes + "fels.3ds " + kRenderScenes + "test1.3ds");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("--png takes exactly one scene"), std::string::npos) << r.out;
    r = render_run("--png " + png + " --frame x " + kRenderScenes + "fels.3ds");
    EXPECT_EQ(r.status, 2);
    r = render_run("--png " + png + " " + kRenderScenes + "no_such_scene.3ds");
    EXPECT_EQ(r.status, 1);
    r = render_run("--png /no/such/dir/out.png " + kRenderScenes + "fels.3ds");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("cannot write"), std::string::npos) << r.out;
}

}  // namespace
