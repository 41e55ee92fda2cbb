// scene_textures.cpp - one painter per scene picture, in one table.
#include "scene_textures.h"

#include <cmath>
#include <cstdlib>

#include "art.h"
#include "display/canvas.h"
#include "output.h"
#include "pictures/pcx_writer.h"

namespace {

// Paints every scene picture from arithmetic alone and writes each one out under its file name. A
// table pairs a name, a size and an encoding with a painter, and one loop walks it: make a blank
// square Art, let the painter fill it, turn it into a Paper, encode the canvas, report progress.
// Painters work out each pixel's colour from its coordinates, and some then add lights on top.
// They share no state and take their noise and random numbers from fixed seeds, so their order in
// the table does not affect the pictures.
enum class Encoding { jpeg, pcx };

// One row of the table. Rows are brace-initialised by position, so the field order must match
// kTextures. The size is in pixels and serves as both width and height.
struct TextureFile {
    const char* name;
    int size;
    Encoding encoding;
    void (*paint)(Art*);
};

// Using floor rather than a cast keeps the result in 0 to 1 for negative input too: -0.25 gives
// 0.75.
float fract(float v) { return v - std::floor(v); }

// Scene 1: rings running into the distance, until the tunnel takes over.
void paint_efx(Art* a) {
    paint(a, [&](int x, int y) {
        const float dx = float(x) - 128, dy = float(y) - 128;
        // The added 1 keeps the division below finite at the centre pixel, where the distance is
        // 0.
        const float d = std::sqrt(dx * dx + dy * dy) + 1;
        // The phase is 900 / d, so it changes fastest near the centre: rings crowd together there
        // and widen outwards, which gives the depth.
        const float ring = 0.5f + 0.5f * trig_sin(900.0f / d);
        const float n = fbm(float(x) / 32, float(y) / 32, 4, 8, 11);
        return Rgb{40 + 150 * ring * n, 60 + 120 * ring, 120 + 130 * n};
    });
}

// Scene 4: pumpkin skin, ribs running from the stem down.
void paint_pumpkin(Art* a) {
    paint(a, [&](int x, int y) {
        // Eight whole turns across 256 pixels, folded by fabs, make 16 ribs of 16 pixels. The
        // whole number lets the ribs meet where the left and right edges join, so a change of size
        // needs a change here.
        const float rib = std::fabs(trig_sin(float(x) / 256 * 2 * kPi * 8));
        const float n = fbm(float(x) / 24, float(y) / 24, 4, 0, 21);
        const float shade = 0.55f + 0.45f * rib;
        return Rgb{(200 + 55 * n) * shade, (90 + 50 * n) * shade, 10 + 20 * n};
    });
}

// A sky over a dark ground with a bright horizon: what chrome reflects.
void paint_chrome(Art* a) {
    paint(a, [&](int x, int y) {
        const float t = float(y) / float(a->height);
        const float n = fbm(float(x) / 16, float(y) / 16, 3, 8, 31);
        // Each half rescales t so that k runs from 0 to 1 within it. The sky brightens down to the
        // middle row, where the ground starts at its lightest and darkens towards the bottom; the
        // hard step between them is the horizon.
        if (t < 0.5f) {
            const float k = t * 2;
            return Rgb{60 + 180 * k + 20 * n, 90 + 160 * k, 200 + 55 * k};
        }
        const float k = (t - 0.5f) * 2;
        return Rgb{90 * (1 - k) + 40 * n, 70 * (1 - k) + 30 * n, 50 * (1 - k) + 20 * n};
    });
    // The position is in fixed pixels, chosen inside the upper half of a 128-pixel picture; it
    // does not follow the size in the table.
    add_light(a, 40, 30, 24, {255, 255, 230});
}

// Warm reflections for gold and brass.
void paint_gold(Art* a) {
    paint(a, [&](int x, int y) {
        const float n = fbm(float(x) / 12, float(y) / 12, 4, 0, 41);
        // The noise shifts the phase of the horizontal bands, so they waver instead of running
        // straight.
        const float band = 0.5f + 0.5f * trig_sin(float(y) / 9 + n * 4);
        return Rgb{140 + 115 * band, 90 + 100 * band, 20 + 50 * band * n};
    });
}

// Cool glassy reflections.
void paint_glass(Art* a) {
    paint(a, [&](int x, int y) {
        const float n = fbm(float(x) / 20, float(y) / 20, 4, 0, 51);
        // The sixth power leaves peaks at 1 but crushes the rest (0.5 becomes about 0.016), so
        // broad waves turn into thin slanting streaks.
        const float streak = det_pow(std::fabs(trig_sin((float(x) + float(y) * 0.6f) / 14)), 6.0f);
        return Rgb{40 + 60 * n + 200 * streak, 110 + 90 * n + 140 * streak, 170 + 85 * n};
    });
}

// Riveted metal plates.
void paint_plates(Art* a) {
    paint(a, [&](int x, int y) {
        const float n = fbm(float(x) / 8, float(y) / 40, 3, 0, 61);
        const int px = x % 64, py = y % 64;
        const bool seam = px < 2 || py < 2;
        const float rx = float(px) - 8, ry = float(py) - 8;
        // The rivet is centred on (8, 8) of its plate and covers pixels 6 to 10 each way, clear of
        // the two-pixel seam.
        const bool rivet = rx * rx + ry * ry < 9;
        const float v = seam ? 40 : rivet ? 220 : 110 + 70 * n;
        return Rgb{v, v * 0.97f, v * 0.92f};
    });
}

// Stripes of signal colours for the moving parts.
void paint_hazard(Art* a) {
    paint(a, [&](int x, int y) {
        // x + y is constant along a diagonal. Stripes repeat every 32 pixels, half light and half
        // dark: a sum of 20 gives 0.625, a dark one. Two whole repeats fit in 64 pixels, so the
        // edges join.
        const bool stripe = fract(float(x + y) / 32) < 0.5f;
        const float n = fbm(float(x) / 16, float(y) / 16, 3, 0, 71);
        return stripe ? Rgb{230 - 40 * n, 170 - 40 * n, 20} : Rgb{30 + 30 * n, 30 + 30 * n, 35 + 30 * n};
    });
}

// The pumpkin's stem.
void paint_stem(Art* a) {
    paint(a, [&](int x, int y) {
        const float n = fbm(float(x) / 6, float(y) / 20, 3, 0, 81);
        const float groove = 0.6f + 0.4f * std::fabs(trig_sin(float(x) / 64 * 2 * kPi * 3));
        return Rgb{(90 + 60 * n) * groove, (110 + 50 * n) * groove, (40 + 20 * n) * groove};
    });
}

// Veined stone.
void paint_marble(Art* a) {
    paint(a, [&](int x, int y) {
        const float n = fbm(float(x) / 32, float(y) / 32, 5, 4, 91);
        // A power below 1 does the reverse of a sharpening one: 0.1 rises to about 0.5, so only
        // values close to 0 stay dark and form narrow veins in bright stone.
        const float vein = det_pow(std::fabs(trig_sin((float(x) / 20 + n * 6))), 0.3f);
        return Rgb{220 * vein + 20, 200 * vein + 25, 210 * vein + 40};
    });
}

// Soft round glows for sprites; black stays invisible when added.
void paint_glow(Art* a, Rgb core, Rgb halo) {
    paint(a, [&](int, int) { return Rgb{}; });
    const float c = float(a->width) / 2;
    add_light(a, c, c, c, halo);
    add_light(a, c, c, c * 0.35f, core);
}
// The table's function pointer takes only an Art, so these three wrappers fix the colours.
void paint_glow_warm(Art* a) { paint_glow(a, {255, 240, 200}, {255, 120, 30}); }
void paint_glow_blue(Art* a) { paint_glow(a, {220, 240, 255}, {40, 110, 255}); }
void paint_glow_green(Art* a) { paint_glow(a, {230, 255, 220}, {60, 220, 80}); }

// A four-pointed star for the dummies of scene 6.
void paint_star(Art* a) {
    paint(a, [&](int x, int y) {
        const float c = float(a->width) / 2;
        // The half-pixel offset puts the centre between the two middle pixels, so the star is
        // symmetrical; both distances stay below 1.
        const float dx = std::fabs(float(x) + 0.5f - c) / c, dy = std::fabs(float(y) + 0.5f - c) / c;
        // Each arm is a product: it closes at an eighth of the half width to the side (4 pixels at
        // size 64) and fades along its length to the border. The corners stay black.
        const float arms = std::fmax(0.0f, 1 - dx * 8) * (1 - dy) + std::fmax(0.0f, 1 - dy * 8) * (1 - dx);
        const float core = std::fmax(0.0f, 1 - std::sqrt(dx * dx + dy * dy) * 2.5f);
        const float v = std::fmin(1.0f, arms + core * core);
        return Rgb{255 * v, 200 * v + 30 * core, 255 * v};
    });
}

// Gold leaf for the closing letters.
void paint_leaf(Art* a) {
    paint(a, [&](int x, int y) {
        const float n = fbm(float(x) / 10, float(y) / 10, 4, 0, 101);
        // The noise bends a 16-pixel grid; the first 0.06 of each cell, about one pixel, is
        // darkened to 0.6 as a crack.
        const float crack = fract(float(x) / 16 + n) < 0.06f || fract(float(y) / 16 + n) < 0.06f ? 0.6f : 1.0f;
        return Rgb{(220 + 35 * n) * crack, (160 + 50 * n) * crack, (50 + 40 * n) * crack};
    });
}

// The skies are painted with the horizon at the bottom row and the top of
// the dome at the top; every one tiles from left to right.

// Dusk over water: deep blue above, violet, a pale glow on the horizon,
// long clouds lit from below.
void paint_dusk(Art* a) {
    const float h = float(a->height);
    paint(a, [&](int x, int y) {
        const float up = 1 - float(y) / h;  // 0 at the horizon
        // Both ramps have the same violet at 0.35, so there is no visible step where one hands
        // over to the other.
        Rgb c = up < 0.35f ? mix(Rgb{210, 150, 200}, Rgb{90, 60, 150}, smoothstep(0, 0.35f, up))
                           : mix(Rgb{90, 60, 150}, Rgb{16, 22, 70}, smoothstep(0.35f, 1, up));
        // Clouds fade in from 0.05 to 0.2 above the horizon and are gone by 0.55.
        const float band = smoothstep(0.05f, 0.2f, up) * (1 - smoothstep(0.3f, 0.55f, up));
        // Dividing x by 32 but y by 10 stretches the clouds sideways. The 8 equals the noise cells
        // across the width (256 / 32), which is what lets the sky join left to right.
        const float cloud = smoothstep(0.5f, 0.75f, fbm(float(x) / 32, float(y) / 10, 5, 8, 111));
        c = mix(c, Rgb{60, 40, 100} + Rgb{120, 70, 90} * (1 - up), cloud * band);
        return c;
    });
    Rand r{113};
    for (int i = 0; i < 90; ++i) {
        // Separate declarators are evaluated left to right, so the draws keep a fixed order; as
        // arguments of one call they could be taken in any order. The 0.45 keeps stars in the top
        // part, above where the clouds end.
        const float x = r.unit() * float(a->width), y = r.unit() * h * 0.45f, b = r.unit();
        add_light(a, x, y, 1.2f + b, Rgb{150, 160, 230} * (0.3f + b));
    }
}

// Space: a dark blue field, violet and teal nebulae, stars.
void paint_space(Art* a) {
    paint(a, [&](int x, int y) {
        const float n = fbm(float(x) / 40, float(y) / 40, 5, 0, 121);
        const float m = fbm(float(x) / 24 + 7, float(y) / 24, 4, 0, 123);
        const float violet = smoothstep(0.45f, 0.8f, n), teal = smoothstep(0.55f, 0.85f, m);
        // Teal is weakened where violet is strong, so the two nebulae do not add up to a pale
        // patch.
        return Rgb{14, 16, 44} + Rgb{110, 40, 150} * violet + Rgb{20, 110, 120} * teal * (1 - violet);
    });
    Rand r{127};
    for (int i = 0; i < 160; ++i) {
        const float x = r.unit() * float(a->width), y = r.unit() * float(a->height), b = r.unit();
        // Squaring b keeps most stars small: 0.5 gives a size of 1.375, 1 gives 2.5.
        add_light(a, x, y, 1 + 1.5f * b * b, Rgb{170, 180, 255} * (0.3f + b));
    }
}

// Lake water: deep blue with bright caustic lines, tiling.
void paint_lake(Art* a) {
    paint(a, [&](int x, int y) {
        const float e = cell_edges(float(x) / 16, float(y) / 16, 8, 131);
        const float n = fbm(float(x) / 16, float(y) / 16, 3, 8, 133);
        // Bright where the edge value is near 0, fading out by 0.12, so only the cell borders
        // light up.
        const float line = 1 - smoothstep(0, 0.12f, e);
        return Rgb{18 + 20 * n, 46 + 40 * n, 96 + 50 * n} + Rgb{70, 150, 170} * line;
    });
}

// Workshop floor: slate tiles with dark joints and worn spots.
void paint_tiles(Art* a) {
    paint(a, [&](int x, int y) {
        const int tx = x / 32, ty = y / 32, px = x % 32, py = y % 32;
        const bool joint = px < 2 || py < 2;
        const float n = fbm(float(x) / 12, float(y) / 12, 4, 0, 141);
        // tx and ty are whole tile numbers, so one lattice value tints an entire tile and
        // neighbours differ.
        const float tone = 0.8f + 0.3f * lattice(tx, ty, 143);
        if (joint) return Rgb{16, 18, 30};
        return Rgb{(46 + 30 * n) * tone, (52 + 30 * n) * tone, (84 + 40 * n) * tone};
    });
}

// Workshop wall: indigo boards with a rail and rivets.
void paint_wall(Art* a) {
    paint(a, [&](int x, int y) {
        const float grain = fbm(float(x) / 4, float(y) / 48, 4, 0, 151);
        const int board = x / 16;
        const float tone = 0.8f + 0.25f * lattice(board, 0, 153);
        const bool gap = x % 16 == 0;
        const bool rail = y % 64 < 6;
        const bool rivet = rail && (x % 16 - 8) * (x % 16 - 8) < 4 && (y % 64 - 3) * (y % 64 - 3) < 4;
        // The order of these tests decides what lies on top: a rivet is part of a rail, so it must
        // come first, and the rail comes before the gap so that it runs unbroken across the
        // boards.
        if (rivet) return Rgb{200, 190, 220};
        if (rail) return Rgb{70, 70, 100};
        if (gap) return Rgb{18, 14, 36};
        return Rgb{(52 + 30 * grain) * tone, (40 + 22 * grain) * tone, (92 + 40 * grain) * tone};
    });
}

// A night window: blue light behind four panes, the moon in one.
void paint_window(Art* a) {
    const float w = float(a->width);
    paint(a, [&](int x, int y) {
        const bool frame = x < 4 || y < 4 || x >= a->width - 4 || y >= a->height - 4 ||
                           std::abs(x - a->width / 2) < 2 || std::abs(y - a->height / 2) < 2;
        if (frame) return Rgb{30, 24, 50};
        const float t = float(y) / w;
        return mix(Rgb{60, 110, 220}, Rgb{150, 200, 255}, t) + Rgb{20, 20, 40} * fbm(float(x) / 8, float(y) / 8, 3, 0, 161);
    });
    // Added after the panes are painted; at size 64 it sits near (46, 18), within the upper right
    // pane.
    add_light(a, w * 0.72f, w * 0.28f, w * 0.12f, {255, 255, 240});
}

// A soft cloud for see-through layers of mist, tiling.
void paint_mist(Art* a) {
    paint(a, [&](int x, int y) {
        const float n = fbm(float(x) / 32, float(y) / 32, 5, 4, 171);
        const float v = smoothstep(0.3f, 0.8f, n);
        return Rgb{90 + 110 * v, 100 + 110 * v, 170 + 85 * v};
    });
}

// A shaft of light: bright down the middle, fading to the sides.
void paint_rays(Art* a) {
    const float w = float(a->width);
    paint(a, [&](int x, int y) {
        const float d = std::fabs(float(x) + 0.5f - w / 2) / (w / 2);
        // Squaring the falloff narrows the shaft, and the y term raises its strength from 0.55 at
        // the top row to nearly 1 at the bottom.
        const float v = (1 - d) * (1 - d) * (0.55f + 0.45f * float(y) / w);
        const float streak = 0.8f + 0.2f * trig_sin(float(x) * 0.9f);
        return Rgb{170, 200, 255} * (v * streak);
    });
}

// The encoding column alone picks the writer; the name's extension is not looked at, so the two
// must be kept in step. Several painters have their size written into their formulas, so check the
// painter before changing a size here.
const TextureFile kTextures[] = {
    {"efx.jpg", 256, Encoding::jpeg, paint_efx},
    {"efxzucca.jpg", 256, Encoding::jpeg, paint_pumpkin},
    {"chrome.jpg", 128, Encoding::jpeg, paint_chrome},
    {"gold.jpg", 128, Encoding::jpeg, paint_gold},
    {"glass.jpg", 128, Encoding::jpeg, paint_glass},
    {"plates.pcx", 128, Encoding::pcx, paint_plates},
    {"hazard.pcx", 64, Encoding::pcx, paint_hazard},
    {"stem.pcx", 64, Encoding::pcx, paint_stem},
    {"marble.jpg", 128, Encoding::jpeg, paint_marble},
    {"glow.jpg", 64, Encoding::jpeg, paint_glow_warm},
    {"glowblue.jpg", 64, Encoding::jpeg, paint_glow_blue},
    {"glowgrn.pcx", 64, Encoding::pcx, paint_glow_green},
    {"star.jpg", 64, Encoding::jpeg, paint_star},
    {"leaf.jpg", 128, Encoding::jpeg, paint_leaf},
    {"dusk.jpg", 256, Encoding::jpeg, paint_dusk},
    {"space.jpg", 256, Encoding::jpeg, paint_space},
    {"lake.jpg", 128, Encoding::jpeg, paint_lake},
    {"tiles.pcx", 128, Encoding::pcx, paint_tiles},
    {"wall.jpg", 128, Encoding::jpeg, paint_wall},
    {"window.jpg", 64, Encoding::jpeg, paint_window},
    {"mist.jpg", 128, Encoding::jpeg, paint_mist},
    {"rays.jpg", 64, Encoding::jpeg, paint_rays},
};

// The array takes its length from its rows, so adding or removing a picture stops the build until
// the constant in the header is changed as well.
static_assert(sizeof kTextures / sizeof kTextures[0] == kSceneTextureCount);

}  // namespace

void write_scene_textures(Output* out) {
    for (const TextureFile& t : kTextures) {
        Art art(t.size, t.size);
        t.paint(&art);
        const Paper paper(art);
        if (t.encoding == Encoding::jpeg) write_jpeg(out, t.name, paper.canvas());
        else write_bytes(out, t.name, encode_pcx(paper.canvas()));
        // Called once per picture, so this loop reports kSceneTextureCount steps in all.
        report_progress(out);
    }
}
