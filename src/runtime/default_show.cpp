// The default show: eight sections, an intro and seven 3D scenes, and its
// instances in layer order.
#include <iterator>

#include "effects/picture_effect.h"
#include "effects/scene_effect.h"
#include "runtime/demo_script.h"
#include "runtime/show.h"

namespace {

// Section bounds, the exact doubles the windows are computed from. Most
// starts are the previous start plus a length, added in double; the sums
// lie one unit in the last place off the nearest decimal (0.1899 is
// 0.18989999999999999), the ends are plain decimals.
constexpr double kStart1 = 0.0399;
constexpr double kStart2 = kStart1 + 0.15;
constexpr double kStart3 = kStart2 + 0.06;
constexpr double kStart4 = kStart3 + 0.08;
constexpr double kStart5 = kStart4 + 0.032;
constexpr double kStart6 = 0.6599;
constexpr double kStart7 = kStart6 + 0.03;

// The frame buffer is cleared in scene 1 only, then from scene 3 on: the
// wave of the intro and the tunnel of section 2 blend with the last frame.
constexpr ShowSection kSections[] = {
    {0.0, 0.0399, CLEAR_NONE},          {kStart1, 0.18989, CLEAR_SECTION},
    {kStart2, 0.24989, CLEAR_NONE},     {kStart3, 0.32989, CLEAR_TO_NEXT},
    {kStart4, 0.3618999, CLEAR_TO_NEXT}, {kStart5, 0.659899, CLEAR_TO_NEXT},
    {kStart6, 0.68989, CLEAR_TO_NEXT},  {kStart7, 1.0, CLEAR_TO_NEXT},
};

// Picture keys from (x0, y0) at local time 0 to (x1, y1) at time 1, scales 1.
ParamValue slide(double x0, double y0, double x1, double y1) {
    return ParamValue{0, x0, y0, 1, 1, 1, x1, y1, 1, 1};
}

constexpr double kClippedCopy = PICTURE_MODE_CLIPPED_COPY;  // 70
constexpr double kClippedAdd = PICTURE_MODE_CLIPPED_ADD;    // 22
constexpr double kAdd = PICTURE_MODE_ADD;                   // 26
constexpr double kBlend = PICTURE_MODE_BLEND;               // 42

void add(ShowTable* t, const ShowEntry& e) { t->entries[t->entry_count++] = e; }

void fill(ShowTable* t) {
    t->seconds = kShowSeconds;
    show_copy_name(t->module, "&glimmer.mo3");
    show_copy_name(t->loading_picture, "LOADING.JPG");
    for (const ShowSection& s : kSections) t->sections[t->section_count++] = s;

    const ShowTarget fb = target_frame_buffer();
    const ShowTarget logo = target_picture("logo_wave");
    const ShowTarget efx = target_texture("scene1", "efx.jpg");
    const ShowTarget efxzucca = target_texture("scene4", "efxzucca.jpg");
    const ParamValue tunnel_trail{1, 2, 3}, tunnel_speed{-2, -1};

    // Section 0, the intro.
    add(t, show_entry("logo_wave", "qwave2d", {0, 0.0, 1.0}, {"vavudu.jpg"}));
    add(t, show_entry("feature_pictures[0]", "picture", {0, 0.5, 1.0}, {"FEAT1.JPG"}, logo,
                      {{"mode", {kClippedCopy}}, {"keys", slide(180, 30, 180, 30)}}));
    add(t, show_entry("feature_pictures[1]", "picture", {0, 0.5, 1.0}, {"FEAT2.JPG"}, logo,
                      {{"mode", {kClippedCopy}}, {"keys", slide(40, 150, 40, 150)}}));
    add(t, show_entry("intro_fade", "fade", {0, 0.93, 1.0}));
    // Section 1: the tunnel draws into scene 1's picture before the scene is painted.
    add(t, show_entry("texture_tunnel", "warmhole", {1, 0.15, 1.0}, {"tun.jpg"}, efx,
                      {{"trail", tunnel_trail}, {"speed", tunnel_speed}}));
    add(t, show_entry("scene1", "scene", {1, 0.0, 1.0}, {"SCENA1"}, fb, {{"depth_buffer", {1}}}));
    const struct {
        const char* file;
        double x0, y0, x1, y1, f0, f1;
    } strips1[] = {
        {"S1STR1.JPG", -80, 10, 320, 10, 0.04, 0.11},        {"S1BARRA1.JPG", 320, 150, -80, 150, 0.04, 0.11},
        {"S1STR2.JPG", 10, -80, 10, 240, 0.1275, 0.305},     {"S1BARRA2.JPG", 190, 240, 190, -80, 0.1275, 0.305},
        {"S1STR3.JPG", 10, 10, 10, 10, 0.508, 0.58},         {"S1BARRA3.JPG", 190, 150, 190, 150, 0.508, 0.58},
        {"S1STR4.JPG", 10, 10, 10, 10, 0.71, 0.795},         {"S1BARRA4.JPG", 190, 150, 190, 150, 0.71, 0.795},
    };
    const char* const strip1_names[] = {"scene1_strips[0]", "scene1_strips[1]", "scene1_strips[2]",
                                        "scene1_strips[3]", "scene1_strips[4]", "scene1_strips[5]",
                                        "scene1_strips[6]", "scene1_strips[7]"};
    for (size_t i = 0; i < std::size(strips1); ++i) {
        const auto& s = strips1[i];
        add(t, show_entry(strip1_names[i], "picture", {1, s.f0, s.f1}, {s.file}, fb,
                          {{"mode", {kClippedAdd}}, {"keys", slide(s.x0, s.y0, s.x1, s.y1)}}));
    }
    // Section 2: scene 2 over the full-screen tunnel, the title added on top.
    add(t, show_entry("tunnel", "warmhole", {2, 0.0, 1.0}, {"tun.jpg"}, fb,
                      {{"trail", tunnel_trail}, {"speed", tunnel_speed}}));
    add(t, show_entry("scene2", "scene", {2, 0.0, 1.0}, {"SCENA2"}));
    // Section 3: water over the screen, an overlay and strips, scene 3 over them.
    add(t, show_entry("water_screen", "water", {3, 0.0, 1.0}, {"water.jpg"}));
    add(t, show_entry("water_overlay", "picture", {3, 0.0, 1.0}, {"wat1.jpg"}, fb,
                      {{"mode", {kBlend}}, {"keys", {0, 0, 0, 0, 0}}}));  // scales 0 are stored as 1
    const struct {
        const char* name;
        const char* file;
        double x0, y0, x1, y1;
    } strips3[] = {
        {"scene3_strips[0]", "S3STR8.JPG", 260, -580, 260, 0},
        {"scene3_strips[1]", "S3STR3.JPG", -580, 182, 0, 182},
        {"scene3_strips[2]", "S3STR6.JPG", -480, 175, 0, 175},
        {"scene3_strips[3]", "S3STR5.JPG", 255, -480, 255, 0},
    };
    for (const auto& s : strips3)
        add(t, show_entry(s.name, "picture", {3, 0.0, 1.0}, {s.file}, fb,
                          {{"mode", {kClippedAdd}}, {"keys", slide(s.x0, s.y0, s.x1, s.y1)}}));
    add(t, show_entry("title_picture", "picture", {2, 0.5, 1.0}, {"GLEAM.JPG"}, fb,
                      {{"mode", {kAdd}}, {"keys", slide(0, 0, 0, 0)}}));
    add(t, show_entry("scene3", "scene", {3, 0.0, 1.0}, {"SCENA3"}));
    add(t, show_entry("scene3_fade", "fade", {3, 0.93, 1.0}));
    // Section 4: water, then the untouched picture blended back, in scene 4's picture.
    add(t, show_entry("texture_water", "water", {4, 0.0, 0.62}, {"waters4.jpg"}, efxzucca));
    add(t, show_entry("texture_blend", "picture", {4, 0.62, 1.0}, {"efxzucca.jpg"}, efxzucca,
                      {{"mode", {kBlend}}}, "blit_blend"));
    add(t, show_entry("scene4", "scene", {4, 0.0, 1.0}, {"SCENA4"}));
    // Sections 5 to 7.
    add(t, show_entry("scene5", "scene", {5, 0.0, 1.0}, {"SCENA5"}));
    add(t, show_entry("scene6", "scene", {6, 0.0, 1.0}, {"SCENA6"}));
    add(t, show_entry("scene7", "scene", {7, 0.0, 1.0}, {"SCENA7"}));
    add(t, show_entry("final_fade", "fade", {7, 0.96, 1.0}));
    // The flashes over everything, most at the cuts.
    const struct {
        const char* name;
        int section;
        double f0, f1;
    } flashes[] = {
        {"flashes[0]", 1, 0.1, 0.127},   {"flashes[1]", 1, 0.31, 0.337}, {"flashes[2]", 1, 0.675, 0.705},
        {"flashes[3]", 1, 0.994, 1.004}, {"flashes[4]", 4, 0.581, 0.62}, {"flashes[5]", 4, 0.97, 1.05},
        {"flashes[6]", 5, 0.98, 1.02},   {"flashes[7]", 6, 0.92, 1.1},   {"flashes[8]", 2, 0.99, 1.01},
    };
    for (const auto& f : flashes) add(t, show_entry(f.name, "flash", {f.section, f.f0, f.f1}));
}

}  // namespace

const ShowTable& default_show_table() {
    static ShowTable table;
    static bool filled = false;
    if (!filled) {
        fill(&table);
        filled = true;
    }
    return table;
}
