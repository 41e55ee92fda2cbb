// mg-inspect on Q3D scenes, side files and whole scenes by base name.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "assets/writer_q3d.h"

#include "tool_run.h"

namespace {

using InspectRun = ToolRun;
InspectRun inspect_files(const std::string& arguments) { return run_inspector(arguments); }

// Every test gets a new folder with a small scene SCENA5, its material and light side files and
// the one picture both name. A test may add or spoil files there without touching another test.
class InspectSceneFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "mg-inspect-scenes-XXXXXX";
        // mkdtemp writes the real name over the X's in pattern, so dir is taken from it only after
        // the call has succeeded. A failed ASSERT here ends SetUp and the test body does not run.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // The reports give this picture's size, so the 33x17 in the expected lines comes from this
        // file.
        std::filesystem::copy_file(std::string(MG_FIXTURES_DIR) + "/pcx/cwall_33x17_24bit.pcx", dir + "/wall.pcx");
        const vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        Q3DWriter w;
        q3d_write_frames(&w, 0, 9);
        const char* names[] = {"STEEL"};
        const int32_t numbers[] = {1};
        q3d_write_material_table(&w, 1, numbers, names);
        // The position goes in as 1, 2, 3 and is reported as (1, 3, 2): y and z change places on
        // reading. The light below shows the same, written at 0, 0, 5 and reported at 0, 5, 0.
        q3d_write_mesh(&w, "Box", nullptr, nullptr, axes, {1, 2, 3}, {0, 0, 0});
        const vec3 v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        q3d_write_vertices(&w, "Box", 3, v);
        // Two faces over the same three vertices, the second in reverse order.
        const int32_t abc[] = {0, 1, 2, 2, 1, 0};
        q3d_write_faces(&w, "Box", 2, abc);
        const float uv[] = {0, 0};
        q3d_write_mapcoords(&w, "Box", 1, uv);
        // Four numbers a face, the last being the material number. The first face has 1, which the
        // table gives to STEEL; the second has 5, which is not in the table. The whole scene
        // therefore reports "STEEL (1), no material (1)".
        const int32_t entries[] = {0, 0, 0, 1, 0, 0, 0, 5};
        q3d_write_face_mapping(&w, "Box", 2, entries);
        q3d_write_omni(&w, "Sun", {1, 1, 1}, {0, 0, 5});
        q3d_write_end(&w, 1);
        ASSERT_TRUE(save_q3d_bytes(w.bytes, (dir + "/SCENA5.Q3D").c_str()));
        // Side file blocks are tied to the scene by name, so STEEL and Sun must be spelt as in the
        // Q3D data above. The key is "trasparency" in the file and in the reports alike.
        write("SCENA5.QZM", "material \"STEEL\" { texture = \"wall.pcx\"; trasparency = \"blend50\"; }");
        // Only scale_x is set, so the whole scene reports "2, 160": the second value keeps the 160
        // that the scene read alone shows for both.
        write("SCENA5.QZL", "light \"Sun\" { scale_x = \"2\"; texture = \"wall.pcx\"; }");
    }
    // Runs after a failed test too, and takes along whatever the test itself added to the folder.
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before an inspector starts. An existing file of that name is replaced.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }
    std::string dir;
};

// Looks for each text anywhere in the output, so the order of the list does not matter. EXPECT
// keeps going after a miss, and one run shows all the texts that are absent.
void expect_lines(const InspectRun& r, std::initializer_list<const char*> lines) {
    for (const char* line : lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
}

TEST_F(InspectSceneFiles, WholeSceneByBaseName) {
    // Without an extension the argument is a base name, and the Q3D scene is reported together
    // with what its QZM and QZL say.
    const InspectRun r = inspect_files(dir + "/SCENA5");
    EXPECT_EQ(r.status, 0) << r.out;
    // material_count is 1, yet the list goes on with FLAT and RGB at indices 1 and 2, after the
    // scene's own materials.
    expect_lines(r, {
                        "  kind: scene\n  type: q3d\n  format: 1\n  zsorting: 0\n  material_count: 1\n",
                        "  material[0].name: STEEL\n  material[0].trasparency: 256\n",
                        // Chosen as at set-up: textured, half blend, lit by the one omni light.
                        "  material[0].paint_flags: 22\n",
                        "  material[0].triangle_routine: tri_tex_rgb\n  material[0].span_routine: span_tex_t50_l50\n",
                        "  material[0].texture_index: 0\n  material[0].envmap_index: -1\n"
                        "  material[0].texture: \"wall.pcx\" 33x17 format 2\n  material[0].envmap: none\n",
                        "  material[1].name: FLAT\n",
                        "  material[1].paint_flags: 1\n",
                        "  material[1].triangle_routine: tri_flat\n  material[1].span_routine: span_flat\n",
                        "  material[2].name: RGB\n",
                        "  texture_count: 1\n  texture[0]: \"wall.pcx\" 33x17 format 2\n",
                        "  object[0].face_materials: STEEL (1), no material (1)\n",
                        "  object[0].position: (1, 3, 2)\n",
                        "  omni[0].sprite: \"wall.pcx\" 33x17 format 2\n  omni[0].scale: 2, 160\n",
                    });
}

TEST_F(InspectSceneFiles, SceneAndSideFilesAlone) {
    // Given by full name, each file is read by itself. The scene then has both faces under a null
    // material and the light's scale at 160, 160, and the material has no triangle routine.
    // mapsmixtype is reported although the QZM never sets it.
    const InspectRun r = inspect_files("--json " + dir + "/SCENA5.Q3D " + dir + "/SCENA5.QZM " + dir + "/SCENA5.QZL");
    EXPECT_EQ(r.status, 0) << r.out;
    expect_lines(r, {
                        "\"kind\":\"scene\",\"type\":\"q3d\",\"bytes\":",
                        "\"objects\":[{\"name\":\"Box\"",
                        "\"face_materials\":[{\"material\":null,\"faces\":2}]",
                        "\"position\":[1,3,2],\"pivot\":[0,0,0]",
                        "\"omnis\":[{\"name\":\"Sun\",\"position\":[0,5,0],\"colour\":[1,1,1]",
                        "\"kind\":\"side file\",\"type\":\"qzm\"",
                        // Blocks are objects of their keys; a value that is a number is a number.
                        "\"blocks\":[{\"block\":\"material\",\"name\":\"STEEL\",\"values\":"
                        "{\"texture\":\"wall.pcx\",\"trasparency\":\"blend50\"}}]",
                        "\"blocks\":[{\"block\":\"light\",\"name\":\"Sun\",\"values\":"
                        "{\"scale_x\":2,\"texture\":\"wall.pcx\"}}]",
                        "\"materials\":[{\"name\":\"STEEL\"",
                        "\"mapsmixtype\":{\"value\":256,\"word\":\"BLEND50\"}",
                        "\"trasparency\":256,", "\"trasparency_table\":false", "\"triangle_routine\":null",
                        "\"parent\":null,\"parent_name\":null,\"default_material\":null", "\"scale\":[160,160]",
                        "\"texture\":{\"name\":\"wall.pcx\",\"loaded\":true,\"width\":33,\"height\":17,"
                        "\"format\":2}",
                        "\"envmap\":null",
                        "\"type\":\"qzl\",\"text_length\":",
                        "\"block_count\":1}",
                    });
}

TEST_F(InspectSceneFiles, RefusalsFailOneInput) {
    // SCENA6 does not exist. Its failure sets the exit status for the whole run, but SCENA5 after
    // it is still reported.
    const InspectRun r = inspect_files(dir + "/SCENA6 " + dir + "/SCENA5");
    EXPECT_EQ(r.status, 1);
    expect_lines(r, {"SCENA6: load_scene: scene SCENA6: neither SCENA6.3DS nor SCENA6.Q3D can be opened\n"
                     "File .3DS e .Q3D not present!",
                     "  material[0].name: STEEL\n"});
    // Sixteen letters, one more than allowed. The limit is on the base name alone: the folder in
    // front is longer than that in every test here.
    const InspectRun long_name = inspect_files(dir + "/ABCDEFGHIJKLMNOP");
    EXPECT_EQ(long_name.status, 1);
    expect_lines(long_name, {"a base name has at most 15 characters"});
}

// The inspector reads as the show reads: a side file cut inside a block is
// refused, one of another kind is named, and a file's kind is the
// extension after its last dot.
TEST_F(InspectSceneFiles, FilesAreReadAsTheShowReadsThem) {
    // The first block is complete and the second stops before its value. One good block does not
    // save the file: the run must fail and name the block left open.
    write("CUT.QZL", "light \"Sun\" { scale_x = \"2\"; }\nlight \"Moon\" { scale_x = ");
    // Material blocks under a QZD name: the extension decides how the file is read, so no block
    // fits. That earns a notice, not a failure, hence status 0 below.
    std::filesystem::copy_file(dir + "/SCENA5.QZM", dir + "/OTHER.QZD");
    // Taking the extension from the first dot would give "dots.3ds" and no known kind.
    std::filesystem::copy_file(std::string(MG_FIXTURES_DIR) + "/3ds/CameraRollAnim.3ds", dir + "/two.dots.3ds");
    const InspectRun cut = inspect_files(dir + "/CUT.QZL");
    EXPECT_EQ(cut.status, 1);
    expect_lines(cut, {"allocQZL: CUT.QZL: the file ends inside the block \"light\" (no closing brace)"});
    const InspectRun other = inspect_files(dir + "/OTHER.QZD");
    EXPECT_EQ(other.status, 0);
    expect_lines(other, {"allocQZD: no block of this kind in OTHER.QZD"});
    const InspectRun dots = inspect_files(dir + "/two.dots.3ds");
    EXPECT_EQ(dots.status, 0) << dots.out;
    expect_lines(dots, {"  type: 3ds\n"});
}

}  // namespace
