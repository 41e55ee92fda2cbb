// docs-pictures - the pictures of docs/ that are not rendered by the tools
// themselves, made by the engine's own code:
//
//   docs-pictures scene DIR        writes GALLERY.3DS into DIR: a torus of
//                                  material SURFACE before a backdrop of
//                                  material BACK, one camera, two omni
//                                  lights (the materials file comes from
//                                  the gallery page, scripts/docs-pictures.sh)
//   docs-pictures timeline OUT     run inside a data set: builds the show as
//                                  the player does, then draws every dispatch
//                                  entry's window over the show's sections
//                                  into the PNG OUT
//
// The timeline reads the windows from the effects after build_show, so
// it shows what the script set and cannot drift from it. Entries are
// named by the show's table, as the player's overlay and mg-capture
// name them; an entry of no instance ends the run with a message.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "display/canvas.h"
#include "display/display.h"
#include "display/font.h"
#include "display/png_file.h"
#include "output.h"
#include "runtime/demo_script.h"
#include "runtime/show.h"
#include "runtime/timeline_picture.h"
#include "timeline/timeline.h"
#include "scene_build.h"

namespace {

constexpr float kPi = 3.14159265358979f;

int write_scene(const char* dir) {
    Output out = open_output(dir, 1);
    SceneBuild b(2);
    const int surface = b.material("SURFACE", "");
    const int back = b.material("BACK", "");
    Mesh ring = torus(36, 15, 48, 24, surface);
    transform(&ring, rotation({1, 0, 0}, kPi * 0.36f));
    transform(&ring, rotation({0, 1, 0}, kPi * 0.12f));
    b.object("Ring", ring);
    Mesh wall = box({150, 110, 2}, back);
    b.object("Wall", wall, {0, 0, 70});
    b.omni("Warm", {0.85f, 0.55f, 0.3f}, {-120, 110, -120});
    b.omni("Cool", {0.2f, 0.35f, 0.7f}, {140, -60, -60});
    b.camera("Eye", 60, {0, 0, -130}, {0, 0, 0});
    b.write(&out, "GALLERY", SceneFormat::file_3ds);
    finish_output(&out);
    return 0;
}

int write_timeline(const char* out_path) {
    setup_offline_show();

    TimelineRow rows[kMaxDispatchEntries];
    for (int i = 0; i < g_timeline.count; ++i) {
        const DemoEffect* e = g_timeline.entries[i].effect;
        const char* name = show_effect_name(e);
        if (std::strcmp(name, "?") == 0) {
            std::fprintf(stderr, "docs-pictures: dispatch entry %d is no instance of the show's table\n", i);
            return 1;
        }
        rows[i] = {name, e->start, e->end};
    }
    Canvas c{};
    draw_timeline_picture(g_timeline.sections, g_timeline.section_count, show_to_play().seconds, rows,
                          g_timeline.count, &c);

    std::string error;
    const bool ok = write_png(&c, out_path, &error);
    canvas_release(&c);
    if (!ok) {
        std::fprintf(stderr, "docs-pictures: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "scene") == 0) return write_scene(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "timeline") == 0) return write_timeline(argv[2]);
    std::fputs("usage: docs-pictures scene DIR | timeline OUT.png (inside a data set)\n", stderr);
    return 2;
}
