// The seven scenes that mg-dataset writes, loaded and played as the show
// plays them: every scene renders at its first, middle and last frame, and
// the set as a whole uses every part of the engine a scene can ask for.
#include <dirent.h>
#include <gtest/gtest.h>
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/scene_file.h"
#include "display/canvas.h"
#include "display/image.h"
#include "render/scene_frame.h"
#include "pictures/jpeg.h"
#include "raster/routine_names.h"
#include "render/zbuffer.h"
#include "support/scene_builder.h"

namespace {

// Loops count scenes from 0 while the files are numbered from 1, so index 3 is SCENA4. The section
// table below takes its size from this count and is read with the same index.
constexpr int kScenes = 7;
// Seconds of show per scene (the sections of the demo script).
constexpr double kSectionSeconds[kScenes] = {36.4, 14.6, 19.4, 7.8, 72.4, 7.3, 75.3};

// Gives the command's own exit code, or -1 when the shell did not exit normally (killed by a
// signal, for example), so a caller that expects 0 fails in both cases.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// mkdtemp replaces the six X's in place, which is why the path is built in a writable string:
// "mg-dataset-" becomes something like /tmp/mg-dataset-a1B2c3. An empty result means the folder
// could not be made.
std::string make_temporary_dir(const char* pattern) {
    std::string path = std::string("/tmp/") + pattern + "XXXXXX";
    return ::mkdtemp(path.data()) ? path : std::string();
}

// Reads in binary so that no byte is translated. A file that cannot be opened comes back as an
// empty string, which then differs from any file with content.
std::string scene_file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Names come in whatever order the directory yields them. Those starting with a dot are left out,
// which also drops "." and "..". A folder that cannot be opened gives an empty list, so callers
// should check that they got something.
std::vector<std::string> files_of(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

// The data set, written once for the whole suite; the scenes are read from
// its folder, as the show reads them from its working directory.
class DatasetScenes : public ::testing::Test {
protected:
    // Runs once before the first test of the suite: writes the data set, moves into its folder,
    // then loads the scenes by bare name. The move has to come before loading, because names such
    // as "SCENA1" are relative to the working directory.
    static void SetUpTestSuite() {
        dir_ = make_temporary_dir("mg-dataset-");
        ASSERT_FALSE(dir_.empty());
        ASSERT_EQ(run(std::string(MG_BINARY_DIR) + "/mg-dataset " + dir_ + " 2>&1"), 0);
        char here[4096];
        // The old directory is noted before leaving it. As long as home_ is empty the working
        // directory has not changed, and the teardown relies on that.
        ASSERT_NE(::getcwd(here, sizeof here), nullptr);
        home_ = here;
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
        for (int k = 0; k < kScenes; ++k) {
            auto scene = std::make_unique<Scene>();
            const std::string name = "SCENA" + std::to_string(k + 1);
            load_scene(scene.get(), name.c_str());
            scenes_.push_back(std::move(scene));
        }
    }
    // Releases the scenes, then goes back to the old directory before the data set's folder is
    // deleted, so the process is not left standing in a folder that no longer exists.
    static void TearDownTestSuite() {
        for (auto& scene : scenes_) {
            delete scene->zbuffer;  // each set-up made its own
            scene->zbuffer = nullptr;
            free_scene(scene.get());
        }
        scenes_.clear();
        if (!home_.empty()) {
            EXPECT_EQ(::chdir(home_.c_str()), 0);
        }
        run("rm -rf " + dir_);
    }

    // Static because googletest makes a new fixture object for each test, while the data set and
    // the loaded scenes have to outlive them all. What one test does to a scene is therefore seen
    // by the tests after it.
    static std::string dir_, home_;
    static std::vector<std::unique_ptr<Scene>> scenes_;
};

std::string DatasetScenes::dir_;
std::string DatasetScenes::home_;
std::vector<std::unique_ptr<Scene>> DatasetScenes::scenes_;

// Only objects of kind mesh count; dummies and other kinds add nothing.
int face_count(const Scene* s) {
    int n = 0;
    for (int i = 0; i < s->object_count; ++i)
        if (s->objects[i]->kind == OBJECT_MESH) n += s->objects[i]->face_count;
    return n;
}

// v & (v - 1) clears the lowest set bit, so only a power of two leaves zero: 256 & 255 is 0, but
// 96 & 95 is 64. The v > 0 test is needed because zero would pass the mask.
bool is_power_of_two(int v) { return v > 0 && (v & (v - 1)) == 0; }

TEST_F(DatasetScenes, SameBytesOnEveryRun) {
    const std::string again = make_temporary_dir("mg-dataset-again-");
    ASSERT_EQ(run(std::string(MG_BINARY_DIR) + "/mg-dataset " + again + " > /dev/null 2>&1"), 0);
    int compared = 0;
    for (const std::string& name : files_of(dir_)) {
        SCOPED_TRACE(name);
        EXPECT_EQ(scene_file_bytes(dir_ + "/" + name), scene_file_bytes(again + "/" + name));
        ++compared;
    }
    // Guards against an empty or short listing, with which the loop would pass after comparing
    // next to nothing.
    EXPECT_GT(compared, 30);
    run("rm -rf " + again);
}

TEST_F(DatasetScenes, FormatsFramesFacesAndTheEffectsTextures) {
    int q3d = 0;
    for (int k = 0; k < kScenes; ++k) {
        const Scene* s = scenes_[size_t(k)].get();
        SCOPED_TRACE("SCENA" + std::to_string(k + 1));
        // Format 1 is a Q3D file and 0 a 3DS file; the comparison adds one for each Q3D scene.
        q3d += s->format == 1;
        // Frames of the file spread over the seconds its section lasts. For instance, 1000 frames
        // in the first section's 36.4 s would be about 27.5 a second, inside the range of 25 to
        // 60.
        const double rate = double(s->frame_count) / kSectionSeconds[k];
        EXPECT_GE(rate, 25.0);
        EXPECT_LE(rate, 60.0);
        EXPECT_GE(face_count(s), 300);
        EXPECT_LE(face_count(s), 20000);
        EXPECT_GE(s->camera_count, 1);
        for (int t = 0; t < s->texture_count; ++t) {
            EXPECT_TRUE(is_power_of_two(s->textures[t].width)) << s->textures[t].name;
            EXPECT_TRUE(is_power_of_two(s->textures[t].height)) << s->textures[t].name;
        }
    }
    EXPECT_GE(q3d, 2);
    // The tunnel draws into scene 1's "efx.jpg", the water into scene 4's
    // "efxzucca.jpg", at the size of the water's own picture.
    const Image* efx = find_image(scenes_[0].get(), "efx.jpg");
    ASSERT_NE(efx, nullptr);
    EXPECT_EQ(efx->width, 256);
    EXPECT_EQ(efx->height, 256);
    const Image* pumpkin = find_image(scenes_[3].get(), "efxzucca.jpg");
    ASSERT_NE(pumpkin, nullptr);
    Image waters;
    // Opened by bare name, which works because the suite's set-up moved into the data set's
    // folder. The pumpkin's texture is held to this picture's size rather than to fixed numbers,
    // so the two must change together.
    ASSERT_TRUE(load_jpeg(&waters, "waters4.jpg", IMAGE_CANVAS32).ok);
    EXPECT_EQ(pumpkin->width, waters.width);
    EXPECT_EQ(pumpkin->height, waters.height);
    image_release(&waters);
}

// lib3ds, a modeller's reader, finds in our 3DS scenes what the show finds:
// meshes with their vertices, faces and face materials, cameras, lights,
// the frame segment and the hierarchy.
TEST_F(DatasetScenes, Lib3dsReadsThe3dsScenesAsWeDo) {
    int files = 0;
    for (int k = 0; k < kScenes; ++k) {
        const std::string name = "SCENA" + std::to_string(k + 1);
        SCOPED_TRACE(name);
        // Loads a fresh copy instead of using the shared scenes, so that the comparison sees the
        // file as loaded, whatever set-up another test has already done. Each path through the
        // loop body that finishes frees it.
        auto ours = std::make_unique<Scene>();
        load_scene(ours.get(), name.c_str());
        if (ours->format != 0) {
            free_scene(ours.get());
            continue;
        }
        ++files;
        Lib3dsFile* peer = lib3ds_file_load((name + ".3DS").c_str());
        ASSERT_NE(peer, nullptr);
        // The segment includes both of its ends: 0 to 99 is 100 frames.
        EXPECT_EQ(peer->segment_to - peer->segment_from + 1, ours->frame_count);
        int meshes = 0;
        for (Lib3dsMesh* m = peer->meshes; m; m = m->next, ++meshes) {
            // Meshes are matched by name, so the two readers need not keep them in the same order.
            const QZ_Object3D* o = find_object(ours.get(), m->name);
            ASSERT_NE(o, nullptr) << m->name;
            ASSERT_EQ(int(m->points), o->vertex_count);
            ASSERT_EQ(int(m->faces), o->face_count);
            for (uint32_t f = 0; f < m->faces; ++f) {
                // A face without a material is compared as an empty name.
                const char* material = o->faces[f].material ? o->faces[f].material->name : "";
                EXPECT_STREQ(m->faceL[f].material, material) << m->name << " face " << f;
            }
            Lib3dsNode* n = lib3ds_file_node_by_name(peer, m->name, LIB3DS_OBJECT_NODE);
            ASSERT_NE(n, nullptr) << m->name;
            // Compares only whether there is a parent, not which one; -1 is our mark for none.
            EXPECT_EQ(n->parent != nullptr, o->parent_id != -1) << m->name;
        }
        // The loop above walks lib3ds's meshes, so a mesh found only by our reader would go
        // unnoticed there. Comparing the totals catches it.
        int our_meshes = 0;
        for (int i = 0; i < ours->object_count; ++i) our_meshes += ours->objects[i]->kind == OBJECT_MESH;
        EXPECT_EQ(meshes, our_meshes);
        int cameras = 0, lights = 0;
        for (Lib3dsCamera* c = peer->cameras; c; c = c->next) ++cameras;
        for (Lib3dsLight* l = peer->lights; l; l = l->next) ++lights;
        EXPECT_EQ(cameras, ours->camera_count);
        // lib3ds keeps omni and spot lights in one list, while the scene counts them apart.
        EXPECT_EQ(lights, ours->omni_count + ours->spot_count);
        lib3ds_file_free(peer);
        free_scene(ours.get());
    }
    // Scenes that are not 3DS are skipped above, so without this the test could pass with nothing
    // compared.
    EXPECT_GE(files, 1);
}

// The engine features a scene can exercise, and which scene does.
struct Coverage {
    std::map<std::string, std::set<int>> scenes_of;
    // Marking twice does no harm: the set keeps each scene once, in ascending order for the
    // printed table.
    void mark(const std::string& item, int scene) { scenes_of[item].insert(scene); }
};

// Works on any track with a count and an array of keys. A parameter counts as used only when some
// key has it away from zero.
template <typename Track>
void mark_spline(const Track& track, int scene, Coverage* c) {
    for (int32_t k = 0; k < track.count; ++k) {
        const auto& key = track.keys[k];
        if (key.tension != 0) c->mark("key tension", scene);
        if (key.continuity != 0) c->mark("key continuity", scene);
        if (key.bias != 0) c->mark("key bias", scene);
        if (key.ease_to != 0 || key.ease_from != 0) c->mark("key ease", scene);
    }
}

// What the span routine's name says: surface family and maps mix, level
// part, light part.
void mark_routine(const char* name, int scene, Coverage* c) {
    // The name is taken apart by its underscored parts, and one name can mark several items:
    // "span_texenv_add_tlev_l3ds" would mark "surface texenv add", "level tlev" and "light
    // BLEND3DS".
    std::string n = name;
    auto has = [&](const char* part) { return n.find(part) != std::string::npos; };
    const char* mixes[] = {"add", "texsubenv", "envsubtex", "blend50", "alphablend"};
    // rfind with position 0 matches only at the start of the name. In the other branch a family
    // must end the name or be followed by an underscore, so that "tex" is not found in a longer
    // word.
    if (n.rfind("span_texenv_", 0) == 0) {
        for (const char* mix : mixes)
            if (n.rfind(std::string("span_texenv_") + mix, 0) == 0) c->mark(std::string("surface texenv ") + mix, scene);
    } else {
        for (const char* family : {"flat", "rgb", "tex", "env"})
            if (n == std::string("span_") + family || n.rfind(std::string("span_") + family + "_", 0) == 0)
                c->mark(std::string("surface ") + family, scene);
    }
    if (has("_t50")) c->mark("level t50", scene);
    if (has("_tlev")) c->mark("level tlev", scene);
    if (has("_ladd")) c->mark("light ADD", scene);
    if (has("_lsub")) c->mark("light SUB", scene);
    if (has("_l50")) c->mark("light BLEND50", scene);
    if (has("_l3ds")) c->mark("light BLEND3DS", scene);
}

TEST_F(DatasetScenes, RenderedAtFirstMiddleAndLastFrameAndCoverTheEngine) {
    Coverage c;
    TestScene frame_holder;  // a 320x240 target
    Canvas* target = &frame_holder.target;
    for (int k = 0; k < kScenes; ++k) {
        Scene* s = scenes_[size_t(k)].get();
        const int scene = k + 1;
        SCOPED_TRACE("SCENA" + std::to_string(scene));
        // Asks for a depth buffer for each scene, which stays with the scene until the suite's
        // teardown deletes it.
        ASSERT_TRUE(setup_scene(s, target, kMakeDepthBuffer).ok);

        const int lights = s->omni_count + s->spot_count;
        // The array is read two entries past material_count. Those two count for the routines they
        // use, but the index test below keeps them from counting as unlit materials.
        for (int i = 0; i < s->material_count + 2; ++i) {
            const Material& m = s->materials[i];
            if (m.bucket_size == 0) continue;  // no face uses it
            const char* name = span_routine_name(m.span_routine);
            ASSERT_NE(name, nullptr);
            mark_routine(name, scene, &c);
            // An unlit material says something only in a scene that has lights, hence the test on
            // their number.
            if (i < s->material_count && lights > 0 && m.lightmixtype == LIGHTMIX_NONE) c.mark("light NONE", scene);
            if (m.trasparency != 0) c.mark("transparent faces", scene);
        }
        for (int t = 0; t < s->texture_count; ++t) {
            const std::string name = s->textures[t].name;
            if (!s->textures[t].data) continue;
            // The length test comes first because name.size() - 4 would wrap around for a shorter
            // name and make substr throw.
            if (name.size() > 4 && name.substr(name.size() - 4) == ".jpg") c.mark("JPEG texture", scene);
            if (name.size() > 4 && name.substr(name.size() - 4) == ".pcx") c.mark("PCX texture", scene);
        }
        for (int i = 0; i < s->omni_count; ++i) {
            if (s->omnis[i].sprite) c.mark("omni light with sprite (.QZL)", scene);
            // A single key is a constant value; it takes at least two to animate. The camera
            // tracks below are judged the same way.
            if (s->omnis[i].colour_track.count > 1) c.mark("animated light colour", scene);
            mark_spline(s->omnis[i].pos_track, scene, &c);
        }
        if (s->spot_count > 0) c.mark("spot light", scene);
        for (int i = 0; i < s->object_count; ++i) {
            const QZ_Object3D* o = s->objects[i];
            if (o->kind == OBJECT_DUMMY && o->sprite && s->format == 1) c.mark("Q3D dummy with sprite (.QZD)", scene);
            if (o->parent && s->format == 0 && o->parent->kind == OBJECT_DUMMY)
                c.mark("3DS parent numbers with dummies", scene);
            if (o->parent && s->format == 1) c.mark("Q3D parent names", scene);
            mark_spline(o->pos_track, scene, &c);
            mark_spline(o->rot_track, scene, &c);
        }
        // Cameras that all end on the same frame leave one value in the set; two different ends
        // mean that the view changes hands during the scene.
        std::set<int32_t> camera_ends;
        for (int i = 0; i < s->camera_count; ++i) {
            const struct camera& cam = s->cameras[i];
            camera_ends.insert(cam.end_frame);
            if (cam.roll_track.count > 1) c.mark("roll track", scene);
            if (cam.fov_track.count > 1) c.mark("field-of-view track", scene);
            if (cam.pos_track.count > 1 || cam.target_track.count > 1) c.mark("animated camera", scene);
            mark_spline(cam.pos_track, scene, &c);
            mark_spline(cam.fov_track, scene, &c);
            mark_spline(cam.roll_track, scene, &c);
        }
        if (camera_ends.size() > 1) c.mark("cuts between cameras", scene);
        c.mark(s->format == 0 ? "3DS file" : "Q3D file", scene);

        // First, middle and last frame: each shows something of the scene.
        for (const double u : {0.0, 0.5, 1.0}) {
            // Cleared before each drawing, so that pixels left by the previous frame or scene are
            // not counted as painted.
            canvas_clear(target, 0);
            draw_scene_frame(s, u);
            const int painted = painted_pixels(target);
            // More than a fiftieth of the target must be painted: over 1536 pixels when it holds
            // 76800.
            EXPECT_GT(painted, target->size / 50) << "at " << u;
        }
    }

    // Each text must match, letter for letter, one that is passed to mark above; otherwise its set
    // stays empty and the test fails.
    const char* required[] = {
        "surface flat", "surface rgb", "surface tex", "surface env", "surface texenv add",
        "surface texenv texsubenv", "surface texenv envsubtex", "surface texenv blend50",
        "surface texenv alphablend", "level t50", "level tlev", "light ADD", "light SUB", "light BLEND50",
        "light BLEND3DS", "light NONE", "JPEG texture", "PCX texture", "transparent faces",
        "omni light with sprite (.QZL)", "Q3D dummy with sprite (.QZD)", "spot light",
        "3DS parent numbers with dummies", "Q3D parent names", "animated camera", "cuts between cameras",
        "roll track", "field-of-view track", "animated light colour", "key tension", "key continuity", "key bias",
        "key ease", "3DS file", "Q3D file",
    };
    std::printf("What each scene covers:\n");
    for (const char* item : required) {
        std::string scenes;
        // Indexing the map with an item nobody marked creates an empty set, which prints as
        // "(none)" and fails the check below. That check does not stop the test, so the table
        // always lists every gap at once.
        for (int s : c.scenes_of[item]) scenes += " SCENA" + std::to_string(s);
        std::printf("  %-32s%s\n", item, scenes.empty() ? " (none)" : scenes.c_str());
        EXPECT_FALSE(c.scenes_of[item].empty()) << item;
    }
}

}  // namespace
