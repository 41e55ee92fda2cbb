// The demo script over a small stand-in data set: windows, targets,
// parameters, the dispatch order, the section gaps and the failure texts.
#include <gtest/gtest.h>

#include "assets/writer_q3d.h"
#include "platform/data_file.h"
#include <unistd.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "assets/scene_file.h"
#include "display/display.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "effects/qwave2d.h"
#include "effects/scene_effect.h"
#include "effects/warmhole.h"
#include "runtime/demo_script.h"
#include "runtime/fixed_step.h"
#include "runtime/shell.h"
#include "support/directories.h"
#include "support/show_data.h"
#include "timeline/timeline.h"

namespace {

// Prints a window bound as the script's table shows it: 9 significant digits.
std::string digits9(double v) {
    // The longest form %.9g gives, such as -1.23456789e-308, takes 16 characters and the final
    // zero, so 32 bytes are enough. Nine digits hide differences in the last places:
    // 0.18989999999999999 comes out as 0.1899, which is why the window test also compares some
    // bounds as doubles.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// The whole show built once for this process (the instances are globals).
class BuiltShow : public ::testing::Test {
protected:
    // Runs once before the first test of the fixture, so the tests share one show and see what an
    // earlier one changed in it. A failed ASSERT leaves this function early; without the data set
    // the show is not set up at all.
    static void SetUpTestSuite() {
        data_ = new TempDirectory;
        ASSERT_TRUE(write_show_data(data_->path()));
        InDirectory in(data_->path());
        setup_offline_show();
    }
    static void TearDownTestSuite() {
        // Empties the dispatch list, which is a global and outlives the fixture, so that later
        // code in this process finds no entries of this show in it. The data directory goes after
        // that.
        g_timeline.count = 0;
        delete data_;
        data_ = nullptr;
    }
    static TempDirectory* data_;
};
TempDirectory* BuiltShow::data_ = nullptr;

// An instance of the built show by its name in the table.
template <class Effect = DemoEffect>
Effect* instance(const char* name) {
    // The check is an EXPECT because ASSERT macros need a function that returns void. An unknown
    // name is therefore reported with its text but still comes back as null, and a caller that
    // dereferences it at once crashes after the message. The cast is unchecked: the caller must
    // name the class that the entry really has.
    DemoEffect* e = show_instance(name);
    EXPECT_NE(e, nullptr) << name;
    return static_cast<Effect*>(e);
}

// The bounds are kept as text and compared with what digits9 prints, so a case fails on a change
// in the ninth digit but not on rounding below it.
struct WindowCase {
    const char* name;
    const char* start;
    const char* end;
};

}  // namespace

TEST_F(BuiltShow, EveryWindowToTheDigitsOfTheScript) {
    const WindowCase cases[] = {
        {"logo_wave", "0", "0.0399"},
        {"feature_pictures[0]", "0.01995", "0.0399"},
        {"feature_pictures[1]", "0.01995", "0.0399"},
        {"intro_fade", "0.037107", "0.0399"},
        {"scene1", "0.0399", "0.18989"},
        {"texture_tunnel", "0.0623985", "0.18989"},
        {"scene1_strips[0]", "0.0458996", "0.0563989"},
        {"scene1_strips[1]", "0.0458996", "0.0563989"},
        {"scene1_strips[2]", "0.059023725", "0.08564695"},
        {"scene1_strips[3]", "0.059023725", "0.08564695"},
        {"scene1_strips[4]", "0.11609492", "0.1268942"},
        {"scene1_strips[5]", "0.11609492", "0.1268942"},
        {"scene1_strips[6]", "0.1463929", "0.15914205"},
        {"scene1_strips[7]", "0.1463929", "0.15914205"},
        {"flashes[0]", "0.054899", "0.05894873"},
        {"flashes[1]", "0.0863969", "0.09044663"},
        {"flashes[2]", "0.14114325", "0.14564295"},
        {"flashes[3]", "0.18899006", "0.19048996"},
        {"scene2", "0.1899", "0.24989"},
        {"tunnel", "0.1899", "0.24989"},
        {"title_picture", "0.219895", "0.24989"},
        {"flashes[8]", "0.2492901", "0.2504899"},
        {"scene3", "0.2499", "0.32989"},
        {"water_screen", "0.2499", "0.32989"},
        {"water_overlay", "0.2499", "0.32989"},
        {"scene3_strips[0]", "0.2499", "0.32989"},
        {"scene3_strips[1]", "0.2499", "0.32989"},
        {"scene3_strips[2]", "0.2499", "0.32989"},
        {"scene3_strips[3]", "0.2499", "0.32989"},
        {"scene3_fade", "0.3242907", "0.32989"},
        {"scene4", "0.3299", "0.3618999"},
        {"texture_water", "0.3299", "0.349739938"},
        {"texture_blend", "0.349739938", "0.3618999"},
        {"flashes[4]", "0.348491942", "0.349739938"},
        {"flashes[5]", "0.360939903", "0.363499895"},
        {"scene5", "0.3619", "0.659899"},
        {"flashes[6]", "0.65393902", "0.66585898"},
        {"scene6", "0.6599", "0.68989"},
        {"flashes[7]", "0.6874908", "0.692889"},
        {"scene7", "0.6899", "1"},
        {"final_fade", "0.987596", "1"},
    };
    // Every instance of the table has its line, and every line its instance.
    ASSERT_EQ(g_show.count, static_cast<int>(std::size(cases)));
    // Entry i of the table and instance i belong together, so the name comes from one and the
    // window from the other. Lines are found by name, so their order in the list above is free.
    // The equal counts and the search by name together leave no line without its instance, as long
    // as no name occurs twice.
    for (int i = 0; i < g_show.count; ++i) {
        const char* name = g_show.table.entries[i].name;
        const WindowCase* c = nullptr;
        for (const WindowCase& w : cases)
            if (std::string(w.name) == name) c = &w;
        ASSERT_NE(c, nullptr) << name << " has no window in the test";
        const DemoEffect* e = g_show.instances[i].effect;
        EXPECT_EQ(digits9(e->start), c->start) << name;
        EXPECT_EQ(digits9(e->end), c->end) << name;
    }
    // Whole-section windows are the exact section bounds, the ones one unit
    // in the last place off the nearest double of the decimal included.
    EXPECT_EQ(instance("scene2")->start, 0.18989999999999999);
    EXPECT_EQ(instance("scene3")->start, 0.24989999999999998);
    EXPECT_EQ(instance("scene4")->start, 0.32989999999999997);
    EXPECT_EQ(instance("scene7")->start, 0.6899000000000001);
    // Guards the comparisons above against a bound typed in as the short decimal: 0.1899 and the
    // stored start both print as 0.1899 but are different doubles, and whatever is compared with
    // the section bound exactly would then part by one step.
    EXPECT_NE(instance("scene2")->start, 0.1899);
    EXPECT_EQ(instance("texture_blend")->start, instance("texture_water")->end);
    EXPECT_EQ(instance("flashes[4]")->end, instance("texture_water")->end);
    EXPECT_EQ(instance("final_fade")->end, 1.0);  // 1.0 exactly: the fade reaches black at p = 1
}

// Clearing starts at 0.0399, holds up to and including 0.18989, stops through the gap after
// section 1 and all of section 2, and starts again at the start of section 3. std::nextafter gives
// the double right beside a bound, so the cases catch a < that became a <=, or a bound that moved
// by one unit in the last place.
TEST_F(BuiltShow, ClearRuleOfTheSections) {
    const struct {
        double p;
        bool cleared;
    } cases[] = {
        {0.0, false},
        {std::nextafter(0.0399, 0.0), false},
        {0.0399, true},
        {0.1, true},
        {0.18989, true},
        {std::nextafter(0.18989, 1.0), false},
        {0.2, false},
        {std::nextafter(0.24989999999999998, 0.0), false},
        {0.24989999999999998, true},
        {0.2499, true},
        {0.33, true},  // the gaps after section 3 and on are cleared
        {0.9, true},
        {1.0, true},
    };
    for (const auto& c : cases) EXPECT_EQ(frame_needs_clear(c.p), c.cleared) << c.p;
}

TEST_F(BuiltShow, TargetsParametersAndSharedDepthBuffer) {
    // An effect draws into the frame buffer unless it is listed below. The five exceptions draw
    // into pictures that other effects own: the picture of logo_wave, efx.jpg of scene1 and
    // efxzucca.jpg of scene4. The pointers are compared, not the contents, so a target that is a
    // copy of the right picture fails.
    Canvas* fb = g_display.frame_buffer;
    auto* wave = instance<QWave2DEffect>("logo_wave");
    auto* scene1 = instance<SceneEffect>("scene1");
    auto* scene4 = instance<SceneEffect>("scene4");
    Canvas* logo = image_canvas(&wave->picture);
    Canvas* efx = image_canvas(find_image(&scene1->scene, "efx.jpg"));
    Canvas* efxzucca = image_canvas(find_image(&scene4->scene, "efxzucca.jpg"));
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(efx, nullptr);
    ASSERT_NE(efxzucca, nullptr);
    const struct {
        const char* name;
        Canvas* target;
    } targets[] = {
        {"feature_pictures[0]", logo}, {"feature_pictures[1]", logo}, {"texture_tunnel", efx},
        {"texture_water", efxzucca},   {"texture_blend", efxzucca},
    };
    // Counts the instances matched by the list of targets. Without the count, a misspelt or
    // dropped name in that list would match nothing, and its effect would be checked against the
    // frame buffer instead.
    int elsewhere = 0;
    for (int i = 0; i < g_show.count; ++i) {
        const char* name = g_show.table.entries[i].name;
        Canvas* want = fb;
        for (const auto& t : targets)
            if (std::string(t.name) == name) want = t.target, ++elsewhere;
        // The cast below rests on the kind in the table: an entry of kind "scene" is taken to be a
        // SceneEffect. Its depth buffer must be the very one of scene1, so a depth buffer made per
        // scene fails here.
        EXPECT_EQ(g_show.instances[i].effect->target, want) << name;
        if (std::string(g_show.table.entries[i].kind) == "scene")
            EXPECT_EQ(static_cast<SceneEffect*>(g_show.instances[i].effect)->scene.zbuffer, scene1->scene.zbuffer) << name;
    }
    EXPECT_EQ(elsewhere, 5);
    ASSERT_NE(scene1->scene.zbuffer, nullptr);

    // Picture layers: mode and keys.
    struct LayerCase {
        // x0, y0 is the position of the first key and x1, y1 that of the second. scene1_strips[0],
        // for example, goes from x = -80 to x = 320 at a constant y = 10, while scene1_strips[7]
        // has equal keys and stays put. With fewer than two keys the unused numbers are fillers
        // and are not compared.
        const char* name;
        int mode, keys;
        float x0, y0, x1, y1;
    } layers[] = {
        {"feature_pictures[0]", 70, 2, 180, 30, 180, 30},
        {"feature_pictures[1]", 70, 2, 40, 150, 40, 150},
        {"scene1_strips[0]", 22, 2, -80, 10, 320, 10},
        {"scene1_strips[1]", 22, 2, 320, 150, -80, 150},
        {"scene1_strips[2]", 22, 2, 10, -80, 10, 240},
        {"scene1_strips[3]", 22, 2, 190, 240, 190, -80},
        {"scene1_strips[7]", 22, 2, 190, 150, 190, 150},
        {"title_picture", 26, 2, 0, 0, 0, 0},
        {"scene3_strips[0]", 22, 2, 260, -580, 260, 0},
        {"scene3_strips[1]", 22, 2, -580, 182, 0, 182},
        {"scene3_strips[2]", 22, 2, -480, 175, 0, 175},
        {"scene3_strips[3]", 22, 2, 255, -480, 255, 0},
        {"water_overlay", 42, 1, 0, 0, 0, 0},
        {"texture_blend", 42, 0, 0, 0, 0, 0},
    };
    // Each layer is checked as far as its keys go: texture_blend has none and stops after the
    // count, water_overlay has one and stops before keys[1]. Reading further would compare entries
    // that key_count does not cover.
    for (const LayerCase& c : layers) {
        const auto* layer = instance<PictureEffect>(c.name);
        EXPECT_EQ(layer->mode, c.mode) << c.name;
        ASSERT_EQ(layer->key_count, c.keys) << c.name;
        if (c.keys == 0) continue;
        EXPECT_EQ(layer->keys[0].time, 0.0f);
        EXPECT_EQ(layer->keys[0].x, c.x0);
        EXPECT_EQ(layer->keys[0].y, c.y0);
        EXPECT_EQ(layer->keys[0].scale_x, 1.0f);  // water_overlay's 0 is stored as 1
        EXPECT_EQ(layer->keys[0].scale_y, 1.0f);
        if (c.keys < 2) continue;
        EXPECT_EQ(layer->keys[1].time, 1.0f);
        EXPECT_EQ(layer->keys[1].x, c.x1);
        EXPECT_EQ(layer->keys[1].y, c.y1);
    }
    const auto* blend = instance<PictureEffect>("texture_blend");
    EXPECT_STREQ(blend->picture.name, "efxzucca.jpg");
    // The texture is both the target of this layer and a picture of scene4. If the layer read from
    // the same memory it draws into, it would blend the texture with itself and could not bring
    // the picture back.
    EXPECT_NE(blend->picture.data, find_image(&scene4->scene, "efxzucca.jpg")->data);  // its own copy
    // Both tunnels must have the same trail and speed, though one draws into a texture and the
    // other into the frame buffer.
    for (const char* name : {"texture_tunnel", "tunnel"}) {
        const auto* t = instance<WarmholeEffect>(name);
        EXPECT_EQ(t->trail_r, 1);
        EXPECT_EQ(t->trail_g, 2);
        EXPECT_EQ(t->trail_b, 3);
        EXPECT_EQ(t->speed_u, -2);
        EXPECT_EQ(t->speed_v, -1);
    }
}

TEST_F(BuiltShow, DispatchListInItsFixedOrder) {
    // The order matters because effects share targets. texture_tunnel stands before scene1, and
    // texture_water and texture_blend before scene4, so those textures are drawn before the scene
    // that holds them. The flashes come last, after whatever else goes into the frame buffer. An
    // effect added to the show needs its place here as well as its window in the first test.
    const char* const want[] = {
        "logo_wave",        "feature_pictures[0]", "feature_pictures[1]", "intro_fade",       "texture_tunnel",
        "scene1",           "scene1_strips[0]",    "scene1_strips[1]",    "scene1_strips[2]", "scene1_strips[3]",
        "scene1_strips[4]", "scene1_strips[5]",    "scene1_strips[6]",    "scene1_strips[7]", "tunnel",
        "scene2",           "water_screen",        "water_overlay",       "scene3_strips[0]", "scene3_strips[1]",
        "scene3_strips[2]", "scene3_strips[3]",    "title_picture",       "scene3",           "scene3_fade",
        "texture_water",    "texture_blend",       "scene4",              "scene5",           "scene6",
        "scene7",           "final_fade",          "flashes[0]",          "flashes[1]",       "flashes[2]",
        "flashes[3]",       "flashes[4]",          "flashes[5]",          "flashes[6]",       "flashes[7]",
        "flashes[8]",
    };
    ASSERT_EQ(g_timeline.count, static_cast<int>(std::size(want)));
    for (int i = 0; i < g_timeline.count; ++i) {
        EXPECT_STREQ(show_effect_name(g_timeline.entries[i].effect), want[i]) << "entry " << i;
        // texture_blend is the one entry dispatched through dispatch_blit_blend; with
        // dispatch_do_frame it would still stand in the right place, so the order alone would not
        // show the mistake.
        const DispatchOperation expected =
            std::string(want[i]) == "texture_blend" ? dispatch_blit_blend : dispatch_do_frame;
        EXPECT_EQ(g_timeline.entries[i].operation, expected) << "entry " << i;
    }
}

TEST_F(BuiltShow, SectionGapsDrawNoSceneAndFlashesStraddleTheCuts) {
    const char* const scenes[] = {"scene1", "scene2", "scene3", "scene4", "scene5", "scene6", "scene7"};
    // before is the number of the section ahead of the gap, counted from 1, while scenes counts
    // from 0. So scenes[before - 1] is the scene that ends and scenes[before] the one that starts.
    struct Gap {
        int before;
        double width;
    } gaps[] = {{1, 1e-5}, {2, 1e-5}, {3, 1e-5}, {4, 1e-7}, {5, 1e-6}, {6, 1e-5}};
    for (const Gap& g : gaps) {
        const double a = instance(scenes[g.before - 1])->end;
        const double b = instance(scenes[g.before])->start;
        // The tolerance is a millionth of the width itself, since the widths differ a hundredfold:
        // a fixed one fit for 1e-5 could let the 1e-7 gap after scene 4 vanish unnoticed.
        EXPECT_NEAR(b - a, g.width, g.width * 1e-6) << "after scene " << g.before;
        // For the first gap this is halfway between 0.18989 and 0.1899, or 0.189895. Windows are
        // tested with both ends included, so the middle has to lie strictly outside each of the
        // seven, not just the two beside it.
        const double middle = (a + b) / 2;
        for (const char* name : scenes) {
            const DemoEffect* s = instance(name);
            EXPECT_FALSE(s->start <= middle && middle <= s->end) << name << " at " << middle;
        }
        EXPECT_EQ(section_of(middle), g.before);  // a gap counts with the section before it
        EXPECT_EQ(section_of(b), g.before + 1);
    }
    // p = 0.0399 draws the logo's last frame and the first of scene 1.
    EXPECT_EQ(instance("logo_wave")->end, 0.0399);
    // Both ends of a window count as inside it, so equal bounds mean one shared frame at p =
    // 0.0399. This cut has no gap, unlike the six above.
    EXPECT_EQ(instance("scene1")->start, 0.0399);
    // Flash 3 runs on into the gap after section 1, flash 8 across the cut
    // into section 3, flash 5 past the end of section 4.
    EXPECT_GT(instance("flashes[3]")->end, instance("scene1")->end);
    EXPECT_LT(instance("flashes[8]")->start, instance("scene2")->end);
    EXPECT_GT(instance("flashes[8]")->end, instance("scene3")->start);
    EXPECT_GT(instance("flashes[5]")->end, instance("scene5")->start);
}

TEST_F(BuiltShow, TextureBlendBringsThePictureBackIntoTheTexture) {
    auto* blend = instance<PictureEffect>("texture_blend");
    Canvas* texture = blend->target;
    // Picture and texture are compared index by index, so both must have the same size and the
    // same pixel layout of 32 bits.
    const uint32_t* picture = reinterpret_cast<const uint32_t*>(blend->picture.data);
    canvas_clear(texture, 0xFF);
    // A half blend halves the distance to the picture, so nine of them bring the largest distance,
    // 255, down to about 0.5. With the low bits dropped, a channel going from 255 to 100 runs 177,
    // 138, 119, 109, 104, 102, 101, 100, 100. The position 0.355 lies inside the window of the
    // layer. The texture stays changed afterwards; the other tests of this fixture do not look at
    // its pixels.
    for (int i = 0; i < 9; ++i) dispatch_blit_blend(blend, 0.355);
    int off = 0;
    for (int i = 0; i < texture->size; ++i) {
        const uint32_t want = picture[i] & 0x00FEFEFE;  // the half blend drops the lowest bits
        const uint32_t got = texture->pixels[i];
        for (int shift : {0, 8, 16}) {
            // The distance is taken per channel and as a signed number, since a carry or a wrap
            // between channels would distort a comparison of whole pixels. Two steps either way
            // are allowed for bits lost in the repeated halving. off therefore counts channels,
            // not pixels, and the top byte is left out.
            const int d = int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF);
            if (d < -2 || d > 2) ++off;
        }
    }
    EXPECT_EQ(off, 0);
}

// Failures: each runs the set-up in a child process over a data set that
// lacks one file.
namespace {

// The globals of this process may hold a built show already: the child
// starts afresh from the program's entry.
void fresh_children() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

void build_in(const std::string& dir) {
    // Code 3 keeps a failed change of directory apart from code 1, which the failure tests expect
    // from the set-up itself. The display comes before build_show because its frame buffer is
    // passed in. _Exit ends the child at once, without running destructors or exit handlers.
    if (chdir(dir.c_str()) != 0) std::_Exit(3);
    display_init_offscreen(320, 240);
    build_show(g_display.frame_buffer);
}

}  // namespace

TEST(DemoScriptFailures, MissingFilesEndTheSetUpWithTheirTexts) {
    fresh_children();
    // Each text is a regular expression searched for in what the child writes to standard error.
    // With ^ at the start and $ at the end it has to be the whole output, so an extra line fails
    // the case; the waters4.jpg text has no ^ and lets other output come first.
    const struct {
        std::vector<std::string> omit;
        const char* text;
    } cases[] = {
        {{"vavudu.jpg"}, "^qwave2D: the texture \"vavudu\\.jpg\" cannot be opened\nqwave2D error: texture not found\n$"},
        {{"SCENA1.Q3D"},
         "^load_scene: scene SCENA1: neither SCENA1\\.3DS nor SCENA1\\.Q3D can be opened\n"
         "File \\.3DS e \\.Q3D not present!\n$"},
        {{"SCENA6.Q3D"}, "^load_scene: scene SCENA6: neither .*\nFile \\.3DS e \\.Q3D not present!\n$"},
        {{"tun.jpg"}, "^warmhole: the texture \"tun\\.jpg\" cannot be opened\nwarmhole error: texture not found\n$"},
        {{"water.jpg"}, "^water: the texture \"water\\.jpg\" cannot be opened\nwater error: texture not found\n$"},
        {{"waters4.jpg"}, "\"waters4\\.jpg\" cannot be opened\nwater error: texture not found\n$"},
        {{"SCENA1.QZM"},
         "^SCENA1: the scene has no picture \"efx\\.jpg\" \\(a texture of its materials file\\), "
         "which the show draws into\n$"},
        {{"SCENA4.QZM"}, "^SCENA4: the scene has no picture \"efxzucca\\.jpg\""},
    };
    for (const auto& c : cases) {
        TempDirectory dir;
        // The data set is complete but for the files of this case, so the first failure met must
        // come from them. The child runs the test body again and writes its own copy, into its own
        // directory.
        ASSERT_TRUE(write_show_data(dir.path(), {.omit = c.omit}));
        EXPECT_EXIT(build_in(dir.path()), ::testing::ExitedWithCode(1), c.text) << c.omit[0];
    }
}

// A table that names what the show does not have fails before anything
// loads, naming the entry. The faults go into the first entry.
TEST(DemoScriptFailures, TableFaultsNameTheirEntry) {
    fresh_children();
    // Each spoil function puts a single kind of fault into a table that is otherwise the default
    // one. They are lambdas without captures, which is what lets them convert to plain function
    // pointers.
    const struct {
        void (*spoil)(ShowEntry*);
        const char* text;
    } cases[] = {
        {[](ShowEntry* e) { show_copy_name(e->kind, "qwave3d"); },
         "^show: logo_wave: no kind of effect is called \"qwave3d\"\n$"},
        {[](ShowEntry* e) { e->file_count = 0; },
         "^show: logo_wave: a qwave2d reads 1 file \\(the picture, the size of the target\\), not 0\n$"},
        {[](ShowEntry* e) { e->params[e->param_count++] = ShowParam{"speed", {1, 1}}; },
         "^show: logo_wave: a qwave2d has no parameter \"speed\"\n$"},
        {[](ShowEntry* e) { show_copy_name(e->operation, "blit_blend"); },
         "^show: logo_wave: a qwave2d has no operation \"blit_blend\"\n$"},
        {[](ShowEntry* e) { e->window.section = 9; }, "^show: logo_wave: the show has no section 9\n$"},
        {[](ShowEntry* e) { e->target = target_picture("logo_wave"); },
         "^show: logo_wave: its target \"logo_wave\" is no other instance"},
        {[](ShowEntry* e) {
             // The first entry is a qwave2d, which would be judged by the parameters of its own
             // kind. It becomes a picture first, so that the value 200 is met by the range check
             // for mode.
             show_copy_name(e->kind, "picture");
             e->params[e->param_count++] = ShowParam{"mode", {200}};
         },
         "^show: logo_wave: mode: 200 is outside 0 to 127\n$"},
    };
    for (const auto& c : cases) {
        static ShowTable table;
        // The table is static and keeps its contents between rounds; copying the default again
        // removes the fault of the case before. Without this the second case would still carry the
        // wrong kind and fail with the first text.
        table = default_show_table();
        // Entry 0 is logo_wave, the name each expected text begins with. If another effect moves
        // to the front of the default table, these texts have to follow.
        c.spoil(&table.entries[0]);
        // No data set is written and the directory is not changed in this test. A build that
        // opened files before checking the table would end with a text about a file instead of the
        // one expected.
        EXPECT_EXIT(
            {
                display_init_offscreen(320, 240);
                build_show(g_display.frame_buffer, table);
            },
            ::testing::ExitedWithCode(1), c.text);
    }
}

TEST(DemoScriptFailures, SceneSetUpFailuresNameTheSceneAndItsFile) {
    fresh_children();
    // A scene file with nothing but its end, so the search for a camera finds none.
    Q3DWriter empty;
    q3d_write_end(&empty, 1);
    Q3DWriter loop;  // two meshes, each the other's parent, and a camera
    // The camera has to be there: without it the set-up could end with the missing-camera text of
    // the first case and say nothing about the loop.
    q3d_write_camera(&loop, "Cam", 1, 100, 1, 0, {0, 0, -5}, {0, 0, 0});
    const vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    q3d_write_mesh(&loop, "A", "B", nullptr, axes, {0, 0, 0}, {0, 0, 0});
    q3d_write_mesh(&loop, "B", "A", nullptr, axes, {0, 0, 0}, {0, 0, 0});
    q3d_write_end(&loop, 1);
    const struct {
        const Q3DWriter* file;
        const char* text;
    } cases[] = {
        {&empty, "^SCENA2 \\(SCENA2\\.Q3D\\):\nSceneEffect::setup: the scene has no camera!\n$"},
        {&loop, "^SCENA2 \\(SCENA2\\.Q3D\\):\nlink_by_names: gerarchia ciclica"},
    };
    for (const auto& c : cases) {
        TempDirectory dir;
        ASSERT_TRUE(write_show_data(dir.path()));
        // Replaces the good SCENA2.Q3D that write_show_data has just put there, so the order of
        // these two lines matters.
        ASSERT_TRUE(write_data_file(dir.file("SCENA2.Q3D").c_str(), c.file->bytes));
        EXPECT_EXIT(build_in(dir.path()), ::testing::ExitedWithCode(1), c.text);
    }
}

TEST(DemoScriptFailures, AMissingLayerPictureIsLeftOutWithOneLine) {
    fresh_children();
    TempDirectory dir;
    ASSERT_TRUE(write_show_data(dir.path(), {.omit = {"FEAT1.JPG", "S3STR5.JPG"}}));
    // The exit code says what went wrong: 3 the directory, 4 a pixel of the cleared frame buffer
    // was drawn on, 5 the layer has a picture although its file is absent, 0 all as expected.
    // Position 0.3 lies inside the strip's window, 0.2499 to 0.32989, so the time is no reason for
    // it to draw nothing. The two lines must come in this order and alone.
    EXPECT_EXIT(
        {
            build_in(dir.path());
            // The empty layer draws nothing where it would have drawn.
            Canvas* fb = g_display.frame_buffer;
            canvas_clear(fb, 0);
            show_instance("scene3_strips[3]")->do_frame(0.3);
            bool untouched = true;
            for (int i = 0; i < fb->size; ++i) untouched = untouched && fb->pixels[i] == 0;
            const auto* feature = static_cast<PictureEffect*>(show_instance("feature_pictures[0]"));
            std::_Exit(untouched ? (feature->picture.data == nullptr ? 0 : 5) : 4);
        },
        ::testing::ExitedWithCode(0),
        "^demo: cannot open the picture \"FEAT1\\.JPG\"; its layer is left out\n"
        "demo: cannot open the picture \"S3STR5\\.JPG\"; its layer is left out\n$");
}

// The live set-up: display, music, loading screen, clock and music together.
namespace {

void live_setup_in(const std::string& dir) {
    if (chdir(dir.c_str()) != 0) std::_Exit(3);
    // SDL chooses its video driver when video starts, so the variable has to be set before the
    // window is created. The dummy driver needs no screen, which lets the live set-up run on a
    // machine without one.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    create_main_window();
    setup_demo();
}

[[noreturn]] void play_fast_in(const std::string& dir) {
    live_setup_in(dir);
    // set_tick_source gets a pointer to the clock, so the clock must live as long as ticks are
    // read; static storage sees to that.
    static FixedStepClock clock;
    clock.step_ms = 1500;
    set_tick_source(fixed_step_ticks, &clock);
    // The timer was already started by the set-up, on the system clock. It starts again after the
    // change of source, so that its start tick and the later ticks come from the same clock.
    g_timer.start();
    run_show_loop();
}

}  // namespace

TEST(DemoScriptLive, NoSoundSystemIsReported) {
    fresh_children();
    TempDirectory dir;
    ASSERT_TRUE(write_show_data(dir.path()));
    // The variable names a driver SDL does not have and is set before the set-up, so opening the
    // sound fails on any machine, with or without a sound card.
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            live_setup_in(dir.path());
        },
        ::testing::ExitedWithCode(1), "Can't initialize digital sound system\n$");
}

TEST(DemoScriptLive, AMissingModulePlaysTheShowSilentByTheSystemClock) {
    fresh_children();
    TempDirectory dir;
    ASSERT_TRUE(write_show_data(dir.path(), {.omit = {}, .module = false}));
    // The subtraction is done in 32 unsigned bits and so survives a wrap of the counter: from
    // 0xFFFFFFF0 to 0x10 it gives 32. Less than 1000 ms means the timer was started at the end of
    // the set-up and that the ticks go on without music. Exit code 4 stands for a wrong length, a
    // frame already counted or too long a time.
    EXPECT_EXIT(
        {
            live_setup_in(dir.path());
            // The timer started last: it reads the system clock, near zero.
            const double elapsed = double(uint32_t(tick_count() - uint32_t(g_timer.start_tick)));
            std::_Exit(g_timer.total_seconds == 243.0 && g_timer.frames == 0 && elapsed < 1000 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "music: cannot read \"&glimmer\\.mo3\"; the show runs silent\n$");
}

TEST(DemoScriptLive, TheShowRunsToItsEndClosesAndReportsTheFrameRate) {
    fresh_children();
    // The whole timeline by a clock that moves 1.5 s per frame: about 160
    // frames through every section, then the shell's own close.
    TempDirectory dir;
    ASSERT_TRUE(write_show_data(dir.path()));
    // One frame in 1.5 s is 0.667 frames a second, and the expected text shows it cut, not
    // rounded, and without a leading zero. Exit code 0 also shows that the loop ended by itself,
    // as nothing here posts a close.
    EXPECT_EXIT(play_fast_in(dir.path()), ::testing::ExitedWithCode(0), "^\\.6 fps\n$");
}

// The scripts that run the programs themselves take their data set from
// here: MG_WRITE_SHOW_DATA=DIR test_runtime --gtest_filter=StandInData.*
TEST(StandInData, WrittenWhereAsked) {
    // An ordinary run skips this test. An empty variable counts as not set; otherwise the data set
    // goes straight into the directory named, and the test does not remove it.
    const char* dir = std::getenv("MG_WRITE_SHOW_DATA");
    if (!dir || !*dir) GTEST_SKIP() << "MG_WRITE_SHOW_DATA not set";
    ASSERT_TRUE(write_show_data(dir));
}

// A frame drawn by the fixed-step clock equals the live loop's frame whose
// tick counter read the same time (50 fps: 20 ms a frame, a whole number):
// the live show from its own set-up (the loading picture in the frame
// buffer, which the intro's first frames blend over), the offline one from
// setup_offline_show.
namespace {

uint64_t frame_hash(const Canvas* c) {
    // Follows the FNV-1a pattern, exclusive or and then multiply, but takes a whole pixel per step
    // instead of a byte. Overflow wraps, as unsigned arithmetic does. The top byte is masked off,
    // so two frames that differ only there count as equal. The order of the pixels matters to the
    // result.
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < c->size; ++i) h = (h ^ (c->pixels[i] & 0xFFFFFF)) * 1099511628211ull;
    return h;
}

[[noreturn]] void frames_into(const std::string& dir, const std::string& out, bool live) {
    std::string hashes;
    // The intro's first frames and one a second in, scene 1 with its tunnel texture, ...
    const int64_t frames[] = {1, 2, 3, 50, 500, 600, 2000};
    constexpr int kFrames = sizeof frames / sizeof frames[0];
    if (live) {
        live_setup_in(dir);
        static FixedStepClock clock;
        clock.step_ms = 20;
        set_tick_source(fixed_step_ticks, &clock);
        g_timer.set_length(kShowSeconds);
        g_timer.start();
        // Draws each frame on the way, not just those hashed, because a frame can blend over what
        // the one before left in the buffer. k moves on only when a hash is taken.
        for (int64_t n = 0, k = 0; k < kFrames; ++n) {
            render_frame();
            if (n + 1 == frames[k]) hashes += std::to_string(frame_hash(g_display.frame_buffer)) + " ", ++k;
        }
    } else {
        if (chdir(dir.c_str()) != 0) std::_Exit(3);
        setup_offline_show();
        FixedStepShow show{50};
        fixed_step_begin(&show);
        for (int64_t f : frames) {
            // The time f / 50 is where frame index f begins, and a frame that begins at the time
            // is not before it. So f frames have been drawn and the buffer holds index f - 1, the
            // same as in the live loop.
            fixed_step_catch_up(&show, double(f) / 50.0);
            hashes += std::to_string(frame_hash(g_display.frame_buffer)) + " ";
        }
    }
    FILE* file = std::fopen(out.c_str(), "w");
    std::fputs(hashes.c_str(), file);
    // The explicit close is needed: _Exit does not have to flush open streams, and the hashes
    // could be lost with the child. A file carries them because the parent cannot see the child's
    // memory.
    std::fclose(file);
    std::_Exit(0);
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a caller who
// needs content has to test for it.
std::string read_all(const std::string& path) {
    std::string text;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

}  // namespace

TEST(FixedStep, FramesEqualTheLiveLoopsWithTheSameClock) {
    fresh_children();
    TempDirectory dir;
    ASSERT_TRUE(write_show_data(dir.path()));
    // The children run this test again from its start (so nothing here may
    // delete what an earlier child wrote): the hashes go to names that do
    // not depend on the directory each run makes.
    const std::string live_file = ::testing::TempDir() + "mg_fixed_step_live.txt";
    const std::string fixed_file = ::testing::TempDir() + "mg_fixed_step_fixed.txt";
    // The empty pattern matches any output; for these children only the exit code and the file
    // they write count.
    EXPECT_EXIT(frames_into(dir.path(), live_file, true), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(frames_into(dir.path(), fixed_file, false), ::testing::ExitedWithCode(0), "");
    const std::string live = read_all(live_file);
    // Two unreadable files would both give an empty text and compare equal, so the first must be
    // shown to hold something.
    EXPECT_FALSE(live.empty());
    EXPECT_EQ(live, read_all(fixed_file));
}

TEST(FixedStep, FramesBeforeATime) {
    // The result is the time multiplied by the rate, rounded up: 10.501 x 60 = 630.06 gives 631,
    // while 10.5 x 60 is exactly 630 and the frame starting there is left out. The double 0.1 is
    // slightly above one tenth, yet frame 3 of 30 fps, which starts at 3 / 30, must not be
    // counted.
    EXPECT_EQ(fixed_step_frames_before(0.0, 60), 0);
    EXPECT_EQ(fixed_step_frames_before(243.0, 60), 14580);  // frame 14580 would show p = 1
    EXPECT_EQ(fixed_step_frames_before(10.5, 60), 630);
    EXPECT_EQ(fixed_step_frames_before(10.501, 60), 631);
    EXPECT_EQ(fixed_step_frames_before(0.1, 30), 3);
    EXPECT_DOUBLE_EQ(fixed_step_elapsed_ms(90, 60), 1500.0);
}

TEST(FixedStep, FrameTimesAreExactFractionsAtEveryRate) {
    // The first, middle and last frame of the show: n x den / num seconds,
    // the nearest double to the fraction (a sum of steps would drift).
    struct Case {
        int64_t num, den, frames;
        double middle_ms, last_ms;
    };
    // For 30000/1001 the show has 243 x 30000 / 1001 = 7282.7 frames, so 7283 start before its
    // end. The middle one is 7283 / 2 = 3641 in whole numbers, at 3641 x 1001 / 30 = 121488.03 ms,
    // and the last is 7282. The comparisons below are exact, so a single rounding too many shows.
    const Case cases[] = {
        {24, 1, 5832, 121500.0, 242958.33333333334},
        {25, 1, 6075, 121480.0, 242960.0},
        {30, 1, 7290, 121500.0, 242966.66666666666},
        {50, 1, 12150, 121500.0, 242980.0},
        {60, 1, 14580, 121500.0, 242983.33333333334},
        {120, 1, 29160, 121500.0, 242991.66666666666},
        {30000, 1001, 7283, 121488.03333333334, 242976.06666666668},
        {24000, 1001, 5827, 121496.375, 242992.75},
        {60000, 1001, 14566, 121504.71666666666, 242992.75},
    };
    for (const Case& c : cases) {
        const FrameRate rate{c.num, c.den};
        EXPECT_EQ(fixed_step_frames_before(kShowSeconds, rate), c.frames) << c.num << "/" << c.den;
        EXPECT_EQ(fixed_step_elapsed_ms(0, rate), 0.0);
        EXPECT_EQ(fixed_step_elapsed_ms(c.frames / 2, rate), c.middle_ms) << c.num << "/" << c.den;
        EXPECT_EQ(fixed_step_elapsed_ms(c.frames - 1, rate), c.last_ms) << c.num << "/" << c.den;
        // A frame that starts exactly at a time is not before it.
        EXPECT_EQ(fixed_step_frames_before(double(c.den) / double(c.num), rate), 1) << c.num << "/" << c.den;
    }
    // This is the start of the last frame at that rate: the product is a whole number held
    // exactly, and only the division rounds. Frames 0 to 7281 lie before it, and a result of 7283
    // would mean that the rounding let the frame count itself.
    EXPECT_EQ(fixed_step_frames_before(7282.0 * 1001 / 30000, FrameRate{30000, 1001}), 7282);
}
