// load_scene: which files are read, in which order, the built-in
// materials; find_image.
#include "assets/scene_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "assets/scene_files_helpers.h"
#include "assets/writer_q3d.h"
#include "display/image.h"
#include "platform/message.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "scene/material.h"
#include "scene/scene.h"

namespace {

const vec3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// A Q3D scene: mesh "Box" (one face of material "STEEL"), dummy "Spark",
// cameras "Cam" and "Cam2", omni light "Sun"; dummy "Glint" if asked.
std::vector<uint8_t> small_q3d(bool glint = false) {
    // The order of these calls fixes the indices the tests use: Box becomes object 0, Spark object
    // 1 and Glint, when asked for, object 2. Cameras and the light are not objects, so
    // object_count is 2 or 3.
    Q3DWriter w;
    q3d_write_frames(&w, 0, 49);
    const char* names[] = {"STEEL"};
    // STEEL gets the number 4, and the face mapping entry below ends in the same 4. That number
    // ties the face to a name; the place of STEEL in the scene's own list is a separate matter,
    // index 1 in SCENA2.
    const int32_t numbers[] = {4};
    q3d_write_material_table(&w, 1, numbers, names);
    q3d_write_mesh(&w, "Box", nullptr, "GLASS", kAxes, {0, 0, 0}, {0, 0, 0});
    const vec3 v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    q3d_write_vertices(&w, "Box", 3, v);
    const int32_t abc[] = {0, 1, 2};
    q3d_write_faces(&w, "Box", 1, abc);
    const float uv[] = {0, 0};
    q3d_write_mapcoords(&w, "Box", 1, uv);
    const int32_t entries[] = {0, 0, 0, 4};
    q3d_write_face_mapping(&w, "Box", 1, entries);
    q3d_write_dummy(&w, "Spark", "Box", {0, 0, 0}, {0, 0, 0});
    if (glint) q3d_write_dummy(&w, "Glint", "", {0, 0, 0}, {0, 0, 0});
    q3d_write_camera(&w, "Cam", 1, 100, 1, 0, {0, -10, 0}, {0, 0, 0});
    q3d_write_camera(&w, "Cam2", 1, 100, 1, 0, {0, -20, 0}, {0, 0, 0});
    q3d_write_omni(&w, "Sun", {1, 1, 1}, {0, 0, 10});
    q3d_write_end(&w, 1);
    return w.bytes;
}

class SceneFront : public ::testing::Test {
protected:
    // Every test starts with these three pictures under short names and with an empty scene.
    // Because dir is declared before scene, the scene is freed first and the directory is removed
    // last.
    void SetUp() override {
        dir = std::make_unique<SceneFilesDirectory>();
        dir->copy_fixture("pcx/cwall_33x17_24bit.pcx", "wall.pcx");
        dir->copy_fixture("pcx/image1_64x48_24bit.pcx", "glow.pcx");
        dir->copy_fixture("jpeg/IMAGE1.jpg", "efx.jpg");
    }
    std::unique_ptr<SceneFilesDirectory> dir;
    std::unique_ptr<FreedScene> scene = std::make_unique<FreedScene>();
};

// The two built-in materials lie directly behind the scene's own list and are not part of
// material_count. With three materials read they are entries 3 and 4; with none they are 0 and 1.
// The list must therefore have room for material_count + 2 entries, and a scene must have been
// loaded before this check.
void expect_builtins(const Scene* s) {
    const Material& flat = s->materials[s->material_count];
    const Material& rgb = s->materials[s->material_count + 1];
    EXPECT_STREQ(flat.name, "FLAT");
    EXPECT_EQ(flat.paint_flags, PAINT_FLAT);
    EXPECT_EQ(flat.triangle_routine, &tri_flat);
    EXPECT_EQ(flat.span_routine, &span_flat);
    EXPECT_STREQ(rgb.name, "RGB");
    EXPECT_EQ(rgb.paint_flags, PAINT_LIT);
    EXPECT_EQ(rgb.triangle_routine, &tri_rgb);
    EXPECT_EQ(rgb.span_routine, &span_rgb);
    for (const Material* m : {&flat, &rgb}) {
        EXPECT_EQ(m->trasparency, 0);
        EXPECT_EQ(m->mapsmixtype, 256);
        EXPECT_EQ(m->alphamixfactor, 0);
        EXPECT_EQ(m->lightmixtype, 256);
        EXPECT_EQ(m->texture_index, -1);
        EXPECT_EQ(m->envmap_index, -1);
        EXPECT_EQ(m->texture, nullptr);
        EXPECT_EQ(m->envmap, nullptr);
        EXPECT_EQ(m->bucket, nullptr);
        EXPECT_EQ(m->bucket_size, 0);
    }
}

TEST_F(SceneFront, ThreeDSWinsOverQ3D) {
    dir->copy_fixture("3ds/CameraRollAnim.3ds", "SCENA1.3DS");
    dir->write("SCENA1.Q3D", small_q3d());
    // Neither reader's value, which is 0 for 3DS and 1 for Q3D, so the check below sees that the
    // load sets the field.
    scene->format = 7;
    EXPECT_EQ(load_scene(scene.get(), "SCENA1"), 1);
    EXPECT_EQ(scene->format, 0);
    EXPECT_EQ(scene->camera_count, 1);  // the 3DS file's one camera, not the two of the Q3D file
}

TEST_F(SceneFront, OnlyQ3DAndTheOrderOfReading) {
    // The four files share a base name and depend on each other through names: the face needs
    // STEEL, the mesh default needs GLASS, the light file needs Sun and the dummy file needs
    // Spark. A wrong reading order would leave some of the pointers checked below null.
    dir->write("SCENA2.Q3D", small_q3d());
    // Materials come first: the Q3D faces and defaults find them by name.
    dir->write("SCENA2.QZM",
               "material \"GLASS\" { texture = \"efx.jpg\"; }\n"
               "material \"STEEL\" { texture = \"wall.pcx\"; zsorting = \"on\"; }\n"
               "material \"WOOD\" { }\n");
    // Lights and dummies come after the scene file that creates what they name.
    dir->write("SCENA2.QZL", "light \"Sun\" { texture = \"glow.pcx\"; scale_x = \"2\"; }");
    dir->write("SCENA2.QZD", "dummy \"Spark\" { texture = \"wall.pcx\"; }");
    EXPECT_EQ(load_scene(scene.get(), "SCENA2"), 1);
    EXPECT_EQ(scene->format, 1);
    EXPECT_EQ(scene->zsorting, 1);
    ASSERT_EQ(scene->material_count, 3);
    EXPECT_STREQ(scene->materials[0].name, "GLASS");
    EXPECT_STREQ(scene->materials[2].name, "WOOD");
    expect_builtins(scene.get());  // at 3 and 4
    EXPECT_STREQ(scene->materials[3].name, "FLAT");
    EXPECT_STREQ(scene->materials[4].name, "RGB");
    // The lookup is held to the counted materials, so the built-ins at 3 and 4 are reached by
    // index and not by name.
    EXPECT_EQ(find_material(scene.get(), "FLAT"), nullptr);
    EXPECT_EQ(find_material(scene.get(), "RGB"), nullptr);
    // Pictures still belong to their materials after the list was replaced.
    EXPECT_EQ(scene->materials[1].texture, &scene->textures[1]);
    // efx.jpg of GLASS took place 0 in the texture list, so wall.pcx of STEEL has place 1; index
    // and pointer must name the same entry.
    EXPECT_EQ(scene->materials[1].texture_index, 1);

    ASSERT_EQ(scene->object_count, 2);
    const QZ_Object3D* box = scene->objects[0];
    EXPECT_EQ(box->materials, scene->materials);
    EXPECT_EQ(box->material_count, 3);
    EXPECT_EQ(box->default_material, &scene->materials[0]);
    EXPECT_EQ(box->faces[0].material, &scene->materials[1]);
    ASSERT_NE(scene->omnis[0].sprite, nullptr);
    EXPECT_STREQ(scene->omnis[0].sprite->name, "glow.pcx");
    EXPECT_FLOAT_EQ(scene->omnis[0].scale_x, 2.0f);
    ASSERT_NE(scene->objects[1]->sprite, nullptr);
    EXPECT_STREQ(scene->objects[1]->sprite->name, "wall.pcx");
    EXPECT_EQ(scene->camera_count, 2);
}

TEST_F(SceneFront, WithoutMaterialsFileOnlyTheBuiltIns) {
    dir->copy_fixture("3ds/cube_with_diffuse_texture.3DS", "CUBE.3DS");
    scene->zsorting = 1;
    // Stale counts with no lists behind them: the load must start again from 0 and not count on
    // from 5 and 2.
    scene->material_count = 5;  // whatever was there before
    scene->texture_count = 2;
    load_scene(scene.get(), "CUBE");
    EXPECT_EQ(scene->zsorting, 0);
    EXPECT_EQ(scene->material_count, 0);
    EXPECT_EQ(scene->texture_count, 0);
    expect_builtins(scene.get());
    // The face groups name materials the list lacks: no face has one.
    ASSERT_GE(scene->object_count, 1);
    for (int i = 0; i < scene->object_count; ++i)
        for (int f = 0; f < scene->objects[i]->face_count; ++f)
            EXPECT_EQ(scene->objects[i]->faces[f].material, nullptr);
}

// Fifteen characters is the longest base name accepted; the Refusals test tries sixteen. The
// materials file is written too, because its name is built from the same base.
TEST_F(SceneFront, BaseNameOfFifteenCharacters) {
    const std::string base(15, 'S');
    dir->write(base + ".Q3D", small_q3d());
    dir->write(base + ".QZM", "material \"A\" { }");
    EXPECT_EQ(load_scene(scene.get(), base.c_str()), 1);
    EXPECT_EQ(scene->format, 1);
    EXPECT_EQ(scene->material_count, 1);
}

// The files are in lower case and the base is in capitals. Where the file system tells the two
// apart, this works only if the scene file and the materials file are both looked up without
// regard to case.
TEST_F(SceneFront, FileNamesInAnotherCase) {
    dir->write("scena3.q3d", small_q3d());
    dir->write("scena3.qzm", "material \"A\" { }");
    load_scene(scene.get(), "SCENA3");
    EXPECT_EQ(scene->format, 1);
    EXPECT_EQ(scene->material_count, 1);
}

TEST_F(SceneFront, Refusals) {
    // EXPECT_EXIT runs the load in a child process, so the exit code 1 and the text on stderr can
    // be checked while the scene in this process stays untouched and serves the next case.
    EXPECT_EXIT(load_scene(scene.get(), "SCENA9"), ::testing::ExitedWithCode(1), "File .3DS e .Q3D not present!");
    // Lights and dummies files are never read without a scene file: the
    // missing sprite pictures they name would be reported otherwise.
    dir->write("SCENA8.QZL", "light \"Sun\" { texture = \"gone.jpg\"; }");
    dir->write("SCENA8.QZD", "dummy \"Spark\" { texture = \"gone.pcx\"; }");
    EXPECT_EXIT(load_scene(scene.get(), "SCENA8"), ::testing::ExitedWithCode(1), "File .3DS e .Q3D not present!");
    // The materials file comes first.
    dir->write("SCENA7.QZM", "material \"A\" { texture = \"gone.jpg\"; }");
    EXPECT_EXIT(load_scene(scene.get(), "SCENA7"), ::testing::ExitedWithCode(1), "JPG loader error: file not found!");
    // One character over the limit. The Q3D file does exist under this name, so the refusal comes
    // from the length and not from a missing file.
    const std::string long_base(16, 'S');
    dir->write(long_base + ".Q3D", small_q3d());
    EXPECT_EXIT(load_scene(scene.get(), long_base.c_str()), ::testing::ExitedWithCode(1),
                "load_scene: base name longer than 15 characters: SSSSSSSSSSSSSSSS");
}

TEST_F(SceneFront, ALoadRefusedPartWayIsFreedWhole) {
    // Refused in the materials file after a picture, and in the dummies
    // file after the scene, the light sprites and a dummy sprite were read.
    // Leak and address checks of the sanitizer build watch the rest.
    dir->write("SCENA5.QZM",
               "material \"A\" { texture = \"wall.pcx\"; }\n"
               "material \"B\" { envmap = \"efx.jpg\"; texture = \"gone.jpg\"; }\n");
    dir->write("SCENA5.Q3D", small_q3d());
    dir->write("SCENA6.QZM", "material \"GLASS\" { texture = \"efx.jpg\"; }\n");
    dir->write("SCENA6.Q3D", small_q3d());
    // The second texture replaces the first, so a load refused later has both a dropped and a kept
    // light sprite to account for.
    dir->write("SCENA6.QZL", "light \"Sun\" { texture = \"glow.pcx\"; texture = \"wall.pcx\"; }");
    dir->write("SCENA6.QZD",
               "dummy \"Spark\" { texture = \"wall.pcx\"; }\n"
               "dummy \"Box\" { texture = \"gone.pcx\"; }\n");
    const struct {
        const char* base;
        const char* message;
    } cases[] = {
        {"SCENA5", "SCENA5.QZM, a side file of scene SCENA5:\nside file picture \"gone.jpg\" cannot be opened\n"
                   "JPG loader error: file not found!"},
        {"SCENA6", "SCENA6.QZD, a side file of scene SCENA6:\nside file picture \"gone.pcx\" cannot be opened\n"
                   "PCX loader error: file not found!"},
    };
    // The same scene object serves both rounds. free_scene after a refusal must leave null
    // pointers and zero counts, since the next load starts from that state and the fixture frees
    // the scene once more at the end.
    for (const auto& [base, message] : cases) {
        const ReadResult read = load_scene_checked(scene.get(), base);
        EXPECT_FALSE(read.ok) << base;
        EXPECT_STREQ(read.message, message) << base;
        free_scene(scene.get());
        EXPECT_EQ(scene->materials, nullptr) << base;
        EXPECT_EQ(scene->textures, nullptr) << base;
        EXPECT_EQ(scene->texture_count, 0) << base;
        EXPECT_EQ(scene->object_count, 0) << base;
        EXPECT_EQ(scene->objects[0], nullptr) << base;
        EXPECT_EQ(scene->omnis[0].sprite, nullptr) << base;
    }
}

// What a player that reloads a scene meets: each refusal with the text the
// show prints, the scene freed after it, and the next load as good as new.
TEST_F(SceneFront, CheckedLoadsReportAndTheNextLoadSucceeds) {
    dir->write("SCENA7.QZM", "material \"A\" { texture = \"gone.jpg\"; }");
    dir->write("SCENA7.Q3D", small_q3d());
    dir->write("SCENA6.Q3D", small_q3d());
    // Thirty letters and .pcx make a value of 34 characters, above the limit of 29. No such
    // picture exists either, but the message expected below is about the length.
    dir->write("SCENA6.QZL", "light \"Sun\" { texture = \"" + std::string(30, 'x') + ".pcx\"; }");
    dir->write("SCENA3.Q3D", small_q3d());
    dir->write("SCENA3.QZM", "material \"GLASS\" { texture = \"efx.jpg\"; }");
    const struct {
        const char* base;
        const char* message;
    } cases[] = {
        {"SCENA9", "load_scene: scene SCENA9: neither SCENA9.3DS nor SCENA9.Q3D can be opened\n"
                   "File .3DS e .Q3D not present!"},
        {"SCENA7", "SCENA7.QZM, a side file of scene SCENA7:\nside file picture \"gone.jpg\" cannot be opened\n"
                   "JPG loader error: file not found!"},
        {"SCENA6", "Side file: value longer than 29 characters: \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\""},
        {"SSSSSSSSSSSSSSSS", "load_scene: base name longer than 15 characters: SSSSSSSSSSSSSSSS"},
    };
    for (const auto& c : cases) {
        const ReadResult read = load_scene_checked(scene.get(), c.base);
        EXPECT_FALSE(read.ok) << c.base;
        EXPECT_STREQ(read.message, c.message);
        free_scene(scene.get());
    }
    // missing reports that the scene file itself is absent, which ok alone does not say.
    EXPECT_TRUE(load_scene_checked(scene.get(), "SCENA9").missing);
    free_scene(scene.get());
    // The scene has by now been through five refusals, four in the loop and one above, and must
    // load like a new one: one material, and its picture at the first place of the texture list.
    const ReadResult good = load_scene_checked(scene.get(), "SCENA3");
    EXPECT_TRUE(good.ok) << good.message;
    EXPECT_EQ(scene->format, 1);
    EXPECT_EQ(scene->material_count, 1);
    EXPECT_EQ(find_image(scene.get(), "efx.jpg"), &scene->textures[0]);
}

TEST_F(SceneFront, ASceneFileGivesItsOwnFormat) {
    dir->copy_fixture("3ds/CameraRollAnim.3ds", "SCENA1.3DS");
    dir->write("SCENA1.Q3D", small_q3d());
    dir->write("SCENA1.QZM", "material \"A\" { }");
    // A full file name picks the format by its extension, where a base name would prefer the 3DS
    // file. The side file is still found from the name without its extension, so SCENA1.QZM gives
    // one material here and in the 3DS load below.
    ASSERT_TRUE(load_scene_file_checked(scene.get(), "scena1.q3d").ok);  // the 3DS file is not looked at
    EXPECT_EQ(scene->format, 1);
    EXPECT_EQ(scene->material_count, 1);
    free_scene(scene.get());
    ASSERT_TRUE(load_scene_file_checked(scene.get(), "SCENA1.3DS").ok);
    EXPECT_EQ(scene->format, 0);
    EXPECT_EQ(scene->material_count, 1);
    free_scene(scene.get());
    // The file exists, so this refusal is about the extension; GONE.Q3D below has a good extension
    // and fails on opening.
    EXPECT_STREQ(load_scene_file_checked(scene.get(), "SCENA1.QZM").message,
                 "load_scene: SCENA1.QZM is neither a .3DS nor a .Q3D file");
    const ReadResult gone = load_scene_file_checked(scene.get(), "GONE.Q3D");
    EXPECT_TRUE(gone.missing);
    EXPECT_STREQ(gone.message, "load_scene: cannot open GONE.Q3D");
}

TEST_F(SceneFront, FindImageOrder) {
    dir->copy_fixture("pcx/cwall_33x17_24bit.pcx", "both.pcx");
    dir->copy_fixture("pcx/cwall_33x17_24bit.pcx", "lamp.pcx");
    // Glint is asked for here because its picture glow.pcx is named nowhere else in this scene,
    // which leaves the object sprites as the last place to look.
    dir->write("SCENA4.Q3D", small_q3d(true));
    dir->write("SCENA4.QZM", "material \"GLASS\" { texture = \"efx.jpg\"; envmap = \"both.pcx\"; }");
    dir->write("SCENA4.QZL", "light \"Sun\" { texture = \"lamp.pcx\"; }");
    dir->write("SCENA4.QZD", "dummy \"Spark\" { texture = \"both.pcx\"; } dummy \"Box\" { texture = \"lamp.pcx\"; }"
                             "dummy \"Glint\" { texture = \"glow.pcx\"; }");
    load_scene(scene.get(), "SCENA4");
    ASSERT_EQ(scene->object_count, 3);
    EXPECT_EQ(find_image(scene.get(), "efx.jpg"), &scene->textures[0]);
    // In the texture list and among the sprites: the list entry.
    ASSERT_NE(scene->objects[1]->sprite, nullptr);
    EXPECT_EQ(find_image(scene.get(), "both.pcx"), &scene->textures[1]);
    // A light's sprite before an object's.
    ASSERT_NE(scene->objects[0]->sprite, nullptr);
    // The light and the Box each hold their own picture named lamp.pcx. Were the pointers equal,
    // the next check could not show which one the search met first.
    EXPECT_NE(scene->omnis[0].sprite, scene->objects[0]->sprite);
    EXPECT_EQ(find_image(scene.get(), "lamp.pcx"), scene->omnis[0].sprite);
    // Only an object's sprite.
    ASSERT_NE(scene->objects[2]->sprite, nullptr);
    EXPECT_EQ(find_image(scene.get(), "glow.pcx"), scene->objects[2]->sprite);
    // Names compare exactly.
    EXPECT_EQ(find_image(scene.get(), "EFX.JPG"), nullptr);
    EXPECT_EQ(find_image(scene.get(), "nothing.jpg"), nullptr);
}

}  // namespace
