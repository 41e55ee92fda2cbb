// Materials, light and dummy side files read into a scene.
#include "assets/side_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "assets/scene_files_helpers.h"
#include "assets/side_text.h"
#include "display/image.h"
#include "scene/material.h"
#include "scene/scene.h"

namespace {

// A scene whose materials come from the given materials file text.
std::unique_ptr<FreedScene> scene_with_materials(const std::string& file) {
    // The text buffer comes from new[] and is freed here on return, while tests go on reading
    // names from the scene; the reader must therefore copy what it keeps. A refusal ends the
    // process through exit_on_failure, which the exit tests below rely on.
    auto scene = std::make_unique<FreedScene>();
    std::unique_ptr<char[]> text(side_text_of(file));
    exit_on_failure(materials_from_text(scene.get(), text.get()));
    return scene;
}

// Wraps the statements in one block and returns the material by value after its scene is gone.
// Only the plain numbers of the copy may be used: texture and envmap would point into the freed
// scene, so callers pass no picture statements.
Material one_material(const std::string& statements) {
    auto scene = scene_with_materials("material \"M\" {" + statements + "}");
    EXPECT_EQ(scene->material_count, 1);
    Material copy = scene->materials[0];
    copy.name = nullptr;  // freed with the scene
    return copy;
}

TEST(MaterialsFile, KeywordValues) {
    // Each row lists one statement text and all four fields after it; a field the text does not
    // set must keep its default of 0, 0, 256 or 256. Numbers are read from their leading digits
    // and limited to 0 to 255, so 300 gives 255, -4 gives 0 and 12x gives 12. The keyword blend50
    // gives 256, which no number can reach.
    const struct {
        const char* statement;
        int32_t trasparency, alphamixfactor, mapsmixtype, lightmixtype;
    } cases[] = {
        {"trasparency = \"300\";", 255, 0, 256, 256},
        {"trasparency = \"-4\";", 0, 0, 256, 256},
        {"trasparency = \"blend50\";", 256, 0, 256, 256},
        {"trasparency = \"abc\";", 0, 0, 256, 256},
        {"trasparency = \"128\";", 128, 0, 256, 256},
        {"trasparency  = \"9\";", 9, 0, 256, 256},  // the two spaces collapse
        {"trasparency=\"12x\";", 12, 0, 256, 256},
        {"Trasparency = \"9\";", 0, 0, 256, 256},  // keys are case-sensitive
        {"alphamixfactor = \"77\";", 0, 77, 256, 256},
        {"alphamixfactor = \"300\";", 0, 255, 256, 256},
        {"alphamixfactor = \"-1\";", 0, 0, 256, 256},
        {"mapsmixtype = \"texsubenv\";", 0, 0, 1, 256},
        {"mapsmixtype = \"MULT\";", 0, 0, 256, 256},
        {"mapsmixtype = \"add\";", 0, 0, 0, 256},
        {"mapsmixtype = \"EnvSubTex\";", 0, 0, 2, 256},
        {"mapsmixtype = \"ALPHABLEND\";", 0, 0, 257, 256},
        {"mapsmixtype = \"add\"; mapsmixtype = \"x\";", 0, 0, 0, 256},  // left as it was
        {"lightmixtype = \"none\";", 0, 0, 256, 6},
        {"lightmixtype = \"sub\";", 0, 0, 256, 5},
        {"lightmixtype = \"Add\";", 0, 0, 256, 0},
        {"lightmixtype = \"blend3ds\";", 0, 0, 256, 7},
        {"lightmixtype = \"sub\"; lightmixtype = \"MULT\";", 0, 0, 256, 5},
        {"colour = \"red\";", 0, 0, 256, 256},  // unknown key
    };
    // An unknown value is not an error and does not bring back the default: after sub, the value
    // MULT leaves lightmixtype at 5.
    for (const auto& c : cases) {
        const Material m = one_material(c.statement);
        EXPECT_EQ(m.trasparency, c.trasparency) << c.statement;
        EXPECT_EQ(m.alphamixfactor, c.alphamixfactor) << c.statement;
        EXPECT_EQ(m.mapsmixtype, c.mapsmixtype) << c.statement;
        EXPECT_EQ(m.lightmixtype, c.lightmixtype) << c.statement;
        EXPECT_EQ(m.texture_index, -1) << c.statement;
    }
}

TEST(MaterialsFile, BlocksInFileOrderWithDefaults) {
    // Five blocks give three materials: the light block is of another kind, and kinds compare with
    // case, so Material is not material. Skipped blocks take no place in the list, which is why
    // LAST is at index 2.
    auto scene = scene_with_materials(
        "material \"STEEL\" { trasparency = \"5\"; }\n"
        "light \"NOT_A_MATERIAL\" { trasparency = \"7\"; }\n"
        "material \"EMPTY\" { }\n"
        "Material \"WRONG_CASE\" { }\n"
        "material \"LAST\" { alphamixfactor = \"3\"; }\n");
    ASSERT_EQ(scene->material_count, 3);
    EXPECT_STREQ(scene->materials[0].name, "STEEL");
    EXPECT_EQ(scene->materials[0].trasparency, 5);
    const Material& empty = scene->materials[1];
    EXPECT_STREQ(empty.name, "EMPTY");
    EXPECT_EQ(empty.trasparency, 0);
    EXPECT_EQ(empty.mapsmixtype, 256);
    EXPECT_EQ(empty.alphamixfactor, 0);
    EXPECT_EQ(empty.lightmixtype, 256);
    EXPECT_EQ(empty.texture_index, -1);
    EXPECT_EQ(empty.envmap_index, -1);
    EXPECT_EQ(empty.texture, nullptr);
    EXPECT_EQ(empty.envmap, nullptr);
    EXPECT_STREQ(scene->materials[2].name, "LAST");
    EXPECT_EQ(scene->materials[2].alphamixfactor, 3);
    EXPECT_EQ(scene->texture_count, 0);
}

TEST(MaterialsFile, ZsortingInAnyBlockLastOneWins) {
    // zsorting is one flag of the scene, not of the material whose block holds it, so the order of
    // the blocks in the file decides. The temporary scene lives to the end of the full expression,
    // long enough to read the flag.
    EXPECT_EQ(scene_with_materials("material \"A\" {} material \"B\" { zsorting = \"on\"; }")->zsorting, 1);
    EXPECT_EQ(scene_with_materials("material \"A\" { zsorting = \"on\"; }"
                                   "material \"B\" { zsorting = \"OFF\"; }")
                  ->zsorting,
              0);
    EXPECT_EQ(scene_with_materials("material \"A\" { zsorting = \"yes\"; }")->zsorting, 0);
}

TEST(MaterialsFile, CommentsAndUnquotedValues) {
    auto commented = scene_with_materials(
        "// materials of the scene\n"
        "/* first block */ material \"A\" { trasparency = \"9\"; // level\n}\n");
    ASSERT_EQ(commented->material_count, 1);
    EXPECT_STREQ(commented->materials[0].name, "A");
    EXPECT_EQ(commented->materials[0].trasparency, 9);

    // An unquoted value takes the next quoted text: here the next block's name.
    auto unquoted = scene_with_materials(
        "material \"A\" { trasparency = 40; }\nmaterial \"77\" { }\n");
    // The quoted 77 serves twice: it is the value that A takes, and it still belongs to the second
    // block, since the count is 2.
    ASSERT_EQ(unquoted->material_count, 2);
    EXPECT_EQ(unquoted->materials[0].trasparency, 77);

    // Two spaces before the opening quote make it plain: the closing quote
    // then opens a string that keeps the line comment after it, and the
    // statement behind the comment is lost.
    const std::string block = "material \"A\" { trasparency =%s\"5\";\n// x \"\nalphamixfactor = \"7\"; }";
    // The block is itself the printf format, so it must hold no percent sign besides its one %s.
    // Only the spaces put there tell the two texts apart.
    char one_space[200], two_spaces[200];
    std::snprintf(one_space, sizeof one_space, block.c_str(), " ");
    std::snprintf(two_spaces, sizeof two_spaces, block.c_str(), "  ");
    auto plain = scene_with_materials(one_space);
    EXPECT_EQ(plain->materials[0].trasparency, 5);
    EXPECT_EQ(plain->materials[0].alphamixfactor, 7);
    auto misquoted = scene_with_materials(two_spaces);
    EXPECT_EQ(misquoted->materials[0].trasparency, 5);
    // Left at its default, since the lost statement is the one that would have set 7.
    EXPECT_EQ(misquoted->materials[0].alphamixfactor, 0);
}

TEST(MaterialsFile, BlocksCutByTheEndOfTheText) {
    // No closing brace or semicolon: the statement is still read.
    auto open_block = scene_with_materials("material \"A\" { trasparency = \"5\"");
    ASSERT_EQ(open_block->material_count, 1);
    EXPECT_EQ(open_block->materials[0].trasparency, 5);
    // No brace at all: a material with its name and no statements.
    auto no_body = scene_with_materials("material \"B\" trasparency = \"5\";");
    ASSERT_EQ(no_body->material_count, 1);
    EXPECT_STREQ(no_body->materials[0].name, "B");
    // The statement stands outside braces, so it is dropped and not applied to B.
    EXPECT_EQ(no_body->materials[0].trasparency, 0);
    // An unclosed name runs to the end of the text.
    auto open_name = scene_with_materials("material \"C {");
    ASSERT_EQ(open_name->material_count, 1);
    EXPECT_STREQ(open_name->materials[0].name, "C {");
    EXPECT_EQ(scene_with_materials("")->material_count, 0);
}

// Read from a file, a block that the end of the text interrupts means the
// file was cut short: refused, naming the file.
TEST(SideFiles, FilesCutInsideABlockAreRefused) {
    SceneFilesDirectory dir;
    // The table pairs each file with its reader and a text that stops in a different spot: after a
    // value, inside a key, and right after the brace. The scenes are empty, so the check for a cut
    // block must not depend on finding the light or dummy it names.
    const struct {
        const char* file;
        ReadResult (*read)(Scene*, const char*);
        const char* text;
        const char* message;
    } cases[] = {
        {"S.QZM", allocQZM, "material \"A\" { trasparency = \"5\"",
         "allocQZM: S.QZM: the file ends inside the block \"material\""},
        {"S.QZL", allocQZL, "light \"L1\" { scale_x = \"5\"; }\nlight \"L2\" { sca",
         "allocQZL: S.QZL: the file ends inside the block \"light\""},
        {"S.QZD", allocQZD, "dummy \"D1\" {", "allocQZD: S.QZD: the file ends inside the block \"dummy\""},
    };
    for (const auto& c : cases) {
        dir.write(c.file, c.text);
        Scene scene;
        const ReadResult read = c.read(&scene, c.file);
        EXPECT_FALSE(read.ok) << c.file;
        EXPECT_EQ(std::string(read.message), std::string(c.message) + " (no closing brace)") << c.file;
        free_scene(&scene);
    }
}

class SideFilesWithPictures : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::make_unique<SceneFilesDirectory>();
        // wall.pcx and WALL.PCX hold different pictures, 33 and 64 pixels wide, so a mix-up of
        // case shows in the width. This needs a file system that keeps both names apart. sky.jpg
        // and sky.jpeg have the same content, so only the extension can make them behave
        // differently.
        dir_->copy_fixture("pcx/cwall_33x17_24bit.pcx", "wall.pcx");
        dir_->copy_fixture("pcx/image1_64x48_24bit.pcx", "WALL.PCX");
        dir_->copy_fixture("pcx/image1_64x48_8bit.pcx", "glow.pcx");
        dir_->copy_fixture("jpeg/IMAGE1.jpg", "sky.jpg");
        dir_->copy_fixture("jpeg/IMAGE1.jpg", "sky.jpeg");
    }
    std::unique_ptr<SceneFilesDirectory> dir_;
};

TEST_F(SideFilesWithPictures, TextureListSharesByExactName) {
    // Traced in order: wall.pcx takes place 0, B finds it there, sky.jpg takes 1, C finds it
    // there, WALL.PCX takes 2 and sky.jpeg takes 3.
    auto scene = scene_with_materials(
        "material \"A\" { texture = \"wall.pcx\"; }\n"
        "material \"B\" { texture = \"wall.pcx\"; envmap = \"sky.jpg\"; }\n"
        "material \"C\" { texture = \"sky.jpg\"; envmap = \"WALL.PCX\"; }\n"
        "material \"D\" { texture = \"sky.jpeg\"; }\n");
    ASSERT_EQ(scene->material_count, 4);
    // Six statements, six places; four of them used.
    EXPECT_EQ(scene->texture_count, 4);
    Material* m = scene->materials;
    EXPECT_EQ(m[0].texture_index, 0);
    EXPECT_EQ(m[1].texture_index, 0);
    EXPECT_EQ(m[0].texture, &scene->textures[0]);
    EXPECT_EQ(m[1].texture, &scene->textures[0]);
    EXPECT_STREQ(scene->textures[0].name, "wall.pcx");
    EXPECT_EQ(scene->textures[0].width, 33);
    // The same file as texture and as environment map: one entry.
    EXPECT_EQ(m[1].envmap_index, 1);
    EXPECT_EQ(m[2].texture_index, 1);
    EXPECT_EQ(m[2].texture, m[1].envmap);
    EXPECT_STREQ(scene->textures[1].name, "sky.jpg");
    // Names compare with case, extensions without.
    EXPECT_EQ(m[2].envmap_index, 2);
    EXPECT_STREQ(scene->textures[2].name, "WALL.PCX");
    EXPECT_EQ(scene->textures[2].width, 64);
    // "jpeg" has the extension JPE: nothing is loaded, the place is used.
    EXPECT_EQ(m[3].texture_index, 3);
    EXPECT_EQ(m[3].texture, &scene->textures[3]);
    EXPECT_EQ(scene->textures[3].data, nullptr);
    EXPECT_STREQ(scene->textures[3].name, "");
    // The places of the shared statements stay empty.
    EXPECT_EQ(scene->textures[4].data, nullptr);
    EXPECT_EQ(scene->textures[5].data, nullptr);
}

// Counts matches by searching again from one character after the last hit, so overlapping ones
// count too: aa occurs twice in aaa.
int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(SideFilesWithPictures, PicturesPassedOverAreNamedOncePerSideFile) {
    // Each capture must be closed by GetCapturedStderr before the next begins, so the notes of the
    // materials and of the sprites are counted apart.
    testing::internal::CaptureStderr();
    auto scene = scene_with_materials(
        "material \"A\" { texture = \"sky.jpeg\"; envmap = \"wall.png\"; }\n"
        "material \"B\" { texture = \"sky.jpeg\"; envmap = \"wall.pcx\"; }\n");
    const std::string materials = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(materials, "allocQZM: picture \"sky.jpeg\" passed over: neither PCX nor JPG"), 1)
        << materials;
    EXPECT_EQ(occurrences(materials, "allocQZM: picture \"wall.png\" passed over"), 1);
    EXPECT_EQ(occurrences(materials, "\n"), 2);  // the loaded wall.pcx is not named
    // An empty place has an empty name, so the second sky.jpeg has a place
    // of its own, as before.
    EXPECT_EQ(scene->materials[1].texture_index, 2);

    Scene sprites;
    // Built by hand, with names from copy_name and objects from new, because free_scene below
    // releases them as it would those of a loaded scene.
    sprites.omni_count = 1;
    sprites.omnis[0].name = copy_name("L1");
    for (int i = 0; i < 2; ++i) {
        sprites.objects[i] = new QZ_Object3D;
        sprites.objects[i]->name = copy_name(i == 0 ? "D1" : "D2");
        sprites.objects[i]->kind = OBJECT_DUMMY;
    }
    sprites.object_count = 2;
    // The light file repeats a name within one block and the dummy file across two blocks; either
    // way one notice per name is expected.
    dir_->write("S.QZL", "light \"L1\" { texture = \"glow.tga\"; texture = \"glow.tga\"; }");
    dir_->write("S.QZD", "dummy \"D1\" { texture = \"x.bmp\"; }\ndummy \"D2\" { texture = \"x.bmp\"; }");
    testing::internal::CaptureStderr();
    allocQZL(&sprites, "S.QZL");
    allocQZD(&sprites, "S.QZD");
    const std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(notes, "allocQZL: picture \"glow.tga\" passed over"), 1) << notes;
    EXPECT_EQ(occurrences(notes, "allocQZD: picture \"x.bmp\" passed over"), 1) << notes;
    EXPECT_EQ(occurrences(notes, "no sprite is drawn"), 2);
    free_scene(&sprites);
}

TEST_F(SideFilesWithPictures, UpperCaseExtensionAndLastEqualPlace) {
    dir_->copy_fixture("jpeg/IMAGE1.jpg", "wall.JPG");
    // Place 0 goes to wall.JPG, 1 to a.bmp and 2 to b.tga, the last two with empty names. The
    // empty envmap value matches both and takes 2, so four statements use only three places.
    auto scene = scene_with_materials(
        "material \"A\" { texture = \"wall.JPG\"; envmap = \"a.bmp\"; }\n"
        "material \"B\" { texture = \"b.tga\"; envmap = \"\"; }\n");
    EXPECT_EQ(scene->textures[0].width, 400);  // JPG in capitals loads through the JPEG loader
    // Both unknown extensions leave empty names; an empty value then
    // matches them, and the last of the equal places is taken.
    EXPECT_EQ(scene->materials[0].envmap_index, 1);
    EXPECT_EQ(scene->materials[1].texture_index, 2);
    EXPECT_EQ(scene->materials[1].envmap_index, 2);
    EXPECT_EQ(scene->texture_count, 3);
}

TEST_F(SideFilesWithPictures, MissingPicturesAreFatal) {
    // The scene is built inside EXPECT_EXIT, thus in a child process, where exit_on_failure prints
    // the message and exits with 1.
    EXPECT_EXIT(scene_with_materials("material \"A\" { texture = \"gone.pcx\"; }"),
                ::testing::ExitedWithCode(1), "\"gone.pcx\" cannot be opened\nPCX loader error: file not found!");
    EXPECT_EXIT(scene_with_materials("material \"A\" { envmap = \"gone.Jpg\"; }"),
                ::testing::ExitedWithCode(1), "\"gone.Jpg\" cannot be opened\nJPG loader error: file not found!");
    FreedScene scene;
    EXPECT_EXIT(exit_on_failure(allocQZM(&scene, "NOPE.QZM")), ::testing::ExitedWithCode(1),
                "allocQZM : File QZM non trovato");
    EXPECT_EXIT(exit_on_failure(allocQZL(&scene, "NOPE.QZL")), ::testing::ExitedWithCode(1),
                "allocQZM : File QZM non trovato");
    EXPECT_EXIT(exit_on_failure(allocQZD(&scene, "NOPE.QZD")), ::testing::ExitedWithCode(1),
                "allocQZM : File QZM non trovato");
}

TEST_F(SideFilesWithPictures, ReadsFromAFile) {
    // Carriage returns reach the reader unchanged because write opens its file in binary mode;
    // they must not disturb the block or the picture name.
    dir_->write("S.QZM", "material \"A\" {\r\n  texture = \"wall.pcx\";\r\n}\r\n");
    FreedScene scene;
    allocQZM(&scene, "S.QZM");
    ASSERT_EQ(scene.material_count, 1);
    EXPECT_EQ(scene.materials[0].texture, &scene.textures[0]);
    EXPECT_EQ(scene.textures[0].width, 33);
}

TEST_F(SideFilesWithPictures, LightSprites) {
    FreedScene scene;
    scene.omni_count = 2;
    scene.omnis[0].name = copy_name("L1");
    scene.omnis[1].name = copy_name("L2");
    scene.spot_count = 1;
    scene.spots[0].name = copy_name("S1");
    dir_->write("S.QZL",
                "light \"L1\" { scale_x = \"2.5\"; texture = \"glow.pcx\"; }\n"
                "light \"L2\" { scale_y = \"40\"; texture = \"glow.pcx\"; texture = \"sky.jpg\"; }\n"
                "light \"S1\" { texture = \"gone.pcx\"; }\n"
                "light \"NOBODY\" { texture = \"gone.pcx\"; }\n"
                "dummy \"L1\" { scale_x = \"1\"; }\n");
    allocQZL(&scene, "S.QZL");
    EXPECT_FLOAT_EQ(scene.omnis[0].scale_x, 2.5f);
    // 160 is the default of both scales: L1 sets only scale_x and L2 only scale_y, so the other
    // one must stay as it was.
    EXPECT_FLOAT_EQ(scene.omnis[0].scale_y, 160.0f);
    EXPECT_FLOAT_EQ(scene.omnis[1].scale_x, 160.0f);
    EXPECT_FLOAT_EQ(scene.omnis[1].scale_y, 40.0f);
    ASSERT_NE(scene.omnis[0].sprite, nullptr);
    EXPECT_STREQ(scene.omnis[0].sprite->name, "glow.pcx");
    EXPECT_EQ(scene.omnis[0].sprite->width, 64);
    // A second texture statement replaces the first; lights never share.
    ASSERT_NE(scene.omnis[1].sprite, nullptr);
    EXPECT_STREQ(scene.omnis[1].sprite->name, "sky.jpg");
    EXPECT_EQ(scene.omnis[1].sprite_width, 0.0f);  // set at scene set-up
}

TEST_F(SideFilesWithPictures, DummySpritesShareBetweenDummiesOnly) {
    FreedScene scene;
    // The objects get the indices 0 to 4 in this order, and the checks below use them. M is the
    // one mesh; a dummy block reaches it too, as its own sprite shows, so the kind of the object
    // does not rule it out.
    const char* names[] = {"D1", "M", "D2", "$$$DUMMY", "D3"};
    const int32_t kinds[] = {OBJECT_DUMMY, OBJECT_MESH, OBJECT_DUMMY, OBJECT_DUMMY, OBJECT_DUMMY};
    for (int i = 0; i < 5; ++i) {
        scene.objects[i] = new QZ_Object3D;
        scene.objects[i]->name = copy_name(names[i]);
        scene.objects[i]->kind = kinds[i];
    }
    scene.object_count = 5;
    // The block order matters: M loads glow.pcx before D1 does, which shows that a dummy does not
    // take a mesh's picture, and D1 loads it before D2, which then shares it. D3 stands last, so
    // its sprite shows that the blocks for $$$DUMMY and NOBODY were passed over without a refusal
    // over gone.pcx.
    dir_->write("S.QZD",
                "dummy \"M\" { texture = \"glow.pcx\"; }\n"
                "dummy \"D1\" { texture = \"glow.pcx\"; scale_x = \"3\"; scale_y = \"4.5\"; }\n"
                "dummy \"D2\" { texture = \"glow.pcx\"; }\n"
                "dummy \"$$$DUMMY\" { texture = \"gone.pcx\"; }\n"
                "dummy \"NOBODY\" { texture = \"gone.pcx\"; }\n"
                "dummy \"D3\" { texture = \"sky.jpeg\"; }\n");
    allocQZD(&scene, "S.QZD");
    QZ_Object3D** o = scene.objects;
    ASSERT_NE(o[0]->sprite, nullptr);
    ASSERT_NE(o[1]->sprite, nullptr);
    EXPECT_NE(o[1]->sprite, o[0]->sprite);  // the mesh loaded its own
    // Two objects now hold one picture, so freeing the scene must release it once and not once per
    // object.
    EXPECT_EQ(o[2]->sprite, o[0]->sprite);  // the later dummy shares the dummy's
    EXPECT_STREQ(o[0]->sprite->name, "glow.pcx");
    EXPECT_FLOAT_EQ(o[0]->scale_x, 3.0f);
    EXPECT_FLOAT_EQ(o[0]->scale_y, 4.5f);
    EXPECT_FLOAT_EQ(o[2]->scale_x, 160.0f);
    EXPECT_EQ(o[3]->sprite, nullptr);  // "$$$DUMMY" is never found
    ASSERT_NE(o[4]->sprite, nullptr);  // an empty picture for an unknown extension
    EXPECT_EQ(o[4]->sprite->data, nullptr);
}

TEST_F(SideFilesWithPictures, SpriteFilesThatAreMissing) {
    FreedScene scene;
    scene.omni_count = 1;
    scene.omnis[0].name = copy_name("L1");
    // The object must exist under the name used in the file, or gone.pcx would not be looked for
    // at all.
    scene.objects[0] = new QZ_Object3D;
    scene.objects[0]->name = copy_name("D1");
    scene.objects[0]->kind = OBJECT_DUMMY;
    scene.object_count = 1;
    dir_->write("S.QZL", "light \"L1\" { texture = \"gone.jpg\"; }");
    dir_->write("S.QZD", "dummy \"D1\" { texture = \"gone.pcx\"; }");
    EXPECT_EXIT(exit_on_failure(allocQZL(&scene, "S.QZL")), ::testing::ExitedWithCode(1), "JPG loader error: file not found!");
    EXPECT_EXIT(exit_on_failure(allocQZD(&scene, "S.QZD")), ::testing::ExitedWithCode(1), "PCX loader error: file not found!");
}

}  // namespace
