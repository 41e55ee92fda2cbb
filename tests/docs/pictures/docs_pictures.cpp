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
//                                  entry's window over the eight sections
//                                  into the PNG OUT
//
// The timeline reads the windows from the effects after build_show, so
// it shows what the script set and cannot drift from it. Entries are
// named as the player's overlay and mg-capture name them
// (runtime/effect_names.h); an entry without a name ends the run with a
// message.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "display/canvas.h"
#include "display/display.h"
#include "display/font.h"
#include "display/png_file.h"
#include "output.h"
#include "runtime/demo_script.h"
#include "runtime/effect_names.h"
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

void fill(Canvas* c, int x0, int y0, int x1, int y1, uint32_t colour) {
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > c->width) x1 = c->width;
    if (y1 > c->height) y1 = c->height;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) c->pixels[c->rows[y] + x] = colour;
}

// Section colours: the band behind the rows and the bars of its effects.
constexpr uint32_t kBand[kSectionCount] = {0x2a2238, 0x1c2c3c, 0x35261c, 0x1a3334,
                                           0x36321a, 0x1e2d1e, 0x3a1f2a, 0x22263a};
constexpr uint32_t kBar[kSectionCount] = {0xb58cff, 0x5fb4ff, 0xff9a5a, 0x4fe0d8,
                                          0xf0dc50, 0x7ce07c, 0xff6f9a, 0x9aa4ff};

int write_timeline(const char* out_path) {
    setup_offline_show();

    const int rows = g_timeline.count;
    constexpr int kLabelWidth = 132, kRowHeight = 11, kTop = 48, kPlot = 972, kRight = 12;
    const int width = kLabelWidth + kPlot + kRight;
    const int height = kTop + rows * kRowHeight + 24;
    Canvas c{};
    canvas_allocate(&c, width, height);
    canvas_clear(&c, 16);
    const double px_per_second = kPlot / kShowSeconds;
    auto x_of = [&](double p) { return kLabelWidth + int(std::lround(p * kShowSeconds * px_per_second)); };

    // Section bands with their numbers and first seconds.
    for (int s = 0; s < kSectionCount; ++s) {
        const int x0 = x_of(kShowSections[s].start);
        const int x1 = s + 1 < kSectionCount ? x_of(kShowSections[s + 1].start) : x_of(1.0);
        fill(&c, x0, 12, x1, height - 20, kBand[s]);
        fill(&c, x0, 12, x0 + 1, height - 20, 0x606060);
        char label[32];
        std::snprintf(label, sizeof label, "%d", s);
        draw_text(&c, x0 + 3, 2, label, 1, kBar[s]);
        std::snprintf(label, sizeof label, "%.1f", kShowSections[s].start * kShowSeconds);
        draw_text(&c, x0 + 3, s % 2 ? 26 : 16, label, 1, 0xa0a0a0);
    }
    draw_text(&c, 4, 2, "section", 1, 0xd0d0d0);
    draw_text(&c, 4, 21, "starts at (s)", 1, 0xa0a0a0);

    // One row per dispatch entry, in dispatch (layering) order.
    for (int i = 0; i < rows; ++i) {
        const DemoEffect* e = g_timeline.entries[i].effect;
        const char* name = show_effect_name(e);
        if (std::strcmp(name, "?") == 0) {
            std::fprintf(stderr, "docs-pictures: dispatch entry %d has no name (runtime/effect_names.cpp)\n", i);
            return 1;
        }
        const int y = kTop + i * kRowHeight;
        if (i % 2 == 0) fill(&c, 0, y, kLabelWidth, y + kRowHeight, 0x1c1c1c);
        draw_text(&c, 4, y + 2, name, 1, 0xe0e0e0);
        const int section = section_of(e->start);
        const int x0 = x_of(e->start);
        int x1 = x_of(e->end);
        if (x1 < x0 + 2) x1 = x0 + 2;  // the shortest flashes stay visible
        fill(&c, x0, y + 2, x1, y + kRowHeight - 2, kBar[section]);
    }

    // The time axis: a tick every 10 s, a number every 30 s.
    const int axis = height - 20;
    fill(&c, kLabelWidth, axis, kLabelWidth + kPlot, axis + 1, 0xa0a0a0);
    for (int t = 0; t <= int(kShowSeconds); t += 10) {
        const int x = kLabelWidth + int(std::lround(t * px_per_second));
        fill(&c, x, axis, x + 1, axis + (t % 30 == 0 ? 6 : 3), 0xa0a0a0);
        if (t % 30 == 0) {
            const std::string label = std::to_string(t) + "s";
            draw_text(&c, x - text_width(label.c_str(), 1) / 2, axis + 9, label.c_str(), 1, 0xc0c0c0);
        }
    }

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
