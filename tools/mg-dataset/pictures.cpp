// pictures.cpp - the show's pictures: one painter per file, in one table.
//
// Pictures that the show adds onto the scene (the strips and the title)
// are black with glowing shapes, so they light up what lies beneath;
// pictures under the distortion effects carry fine structure (rings,
// stones, caustics) so the ripples can be seen.
#include "pictures.h"

#include <cmath>

#include "art.h"
#include "display/font.h"
#include "output.h"

namespace {

const Rgb kGold{255, 190, 90};
const Rgb kCyan{70, 200, 255};
const Rgb kViolet{170, 90, 255};
const Rgb kRose{255, 80, 150};
const Rgb kTeal{40, 230, 190};
const Rgb kWhite{255, 255, 255};

constexpr const char* kName = "MORROWGLINT";

// A deep night gradient with faint noise, the base of the copied pictures.
void night(Art* a, uint32_t seed) {
    paint(a, [&](int x, int y) {
        const float v = static_cast<float>(y) / a->height;
        const float n = fbm(x / 48.f, y / 48.f, 4, 0, seed);
        return mix(Rgb{8, 10, 30}, Rgb{30, 14, 48}, v) + Rgb{10, 14, 30} * n;
    });
}

// Scattered small stars.
void stars(Art* a, int count, uint32_t seed) {
    Rand r{seed};
    for (int i = 0; i < count; ++i) {
        const float x = r.unit() * a->width, y = r.unit() * a->height, b = r.unit();
        add_light(a, x, y, 1.5f + b * 1.5f, Rgb{120, 140, 200} * (0.4f + b));
    }
}

void paint_loading(Art* a) {
    night(a, 3);
    stars(a, 70, 5);
    Mask title(a->width, a->height);
    mask_text_centred(&title, 160, 86, kName, 4);
    glow(a, title, kGold, 5);
    Mask line(a->width, a->height);
    mask_line(&line, 40, 130, 280, 130, 1);
    glow(a, line, kCyan, 3, 1.2f);
    Mask small(a->width, a->height);
    mask_text_centred(&small, 160, 150, "loading...", 2);
    glow(a, small, kCyan * 0.8f, 2);
    vignette(a, 0.5f);
}

void paint_logo(Art* a) {
    // Interference of two ring patterns: structure everywhere for the wave.
    paint(a, [&](int x, int y) {
        const float d1 = std::sqrt((x - 70.f) * (x - 70.f) + (y - 60.f) * (y - 60.f));
        const float d2 = std::sqrt((x - 250.f) * (x - 250.f) + (y - 190.f) * (y - 190.f));
        const float w = trig_sin(d1 * 0.21f) + trig_sin(d2 * 0.17f);
        const float n = fbm(x / 40.f, y / 40.f, 3, 0, 17);
        const float t = 0.5f + 0.25f * w;
        Rgb c = mix(Rgb{20, 10, 60}, Rgb{20, 90, 140}, t);
        c = c + Rgb{60, 20, 80} * (smoothstep(0.8f, 1, t)) + Rgb{10, 10, 20} * n;
        return c;
    });
    // The name in two halves, clear of where the feature pictures land.
    Mask top(a->width, a->height), bottom(a->width, a->height);
    mask_text(&top, 14, 54, "MORROW", 4);
    mask_text(&bottom, 186, 168, "GLINT", 4);
    Mask shadow = top;
    for (size_t i = 0; i < bottom.v.size(); ++i) shadow.v[i] = std::fmax(shadow.v[i], bottom.v[i]);
    blur(&shadow.v, a->width, a->height, 3);
    for (size_t i = 0; i < shadow.v.size(); ++i) a->px[i] = a->px[i] * (1 - 0.7f * shadow.v[i]);
    glow(a, top, kGold, 4);
    glow(a, bottom, kGold, 4);
    Mask sub(a->width, a->height);
    mask_text(&sub, 16, 92, "DEMO SYSTEM", 2);
    glow(a, sub, kCyan, 2);
    add_glint(a, 170, 58, 18, kWhite * 0.8f);
    add_glint(a, 300, 204, 14, kWhite * 0.7f);
}

// A glowing planet with a ring, framed.
void paint_feature_planet(Art* a) {
    night(a, 21);
    stars(a, 25, 22);
    const float cx = 60, cy = 52, r = 30;
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x) {
            const float dx = (x - cx) / r, dy = (y - cy) / r, d2 = dx * dx + dy * dy;
            if (d2 >= 1) {
                // Atmosphere just outside the disc.
                const float halo = clamp01(1 - (std::sqrt(d2) - 1) * 4);
                a->at(x, y) = a->at(x, y) + Rgb{60, 120, 255} * (halo * halo * 0.6f);
                continue;
            }
            const float dz = std::sqrt(1 - d2);
            const float light = clamp01(-0.5f * dx - 0.6f * dy + 0.62f * dz);
            const float bands = 0.5f + 0.5f * trig_sin(dy * 9 + 2 * fbm(x / 9.f, y / 9.f, 3, 0, 23));
            const Rgb surface = mix(Rgb{200, 120, 60}, Rgb{250, 210, 150}, bands);
            a->at(x, y) = surface * (0.08f + 0.92f * light);
        }
    Mask ring(a->width, a->height);
    for (int i = 0; i < 400; ++i) {
        const float t = 2 * kPi * i / 400;
        const float x = cx + 50 * trig_cos(t), y = cy + 12 * trig_sin(t) - 6 * trig_cos(t);
        // The back half of the ring hides behind the planet.
        const float dx = (x - cx) / r, dy = (y - cy) / r;
        if (trig_sin(t) < 0 && dx * dx + dy * dy < 1) continue;
        ring.cover(static_cast<int>(x), static_cast<int>(y), 1);
    }
    glow(a, ring, kGold * 0.8f, 2);
    Mask frame(a->width, a->height);
    mask_line(&frame, 2, 2, a->width - 3, 2, 1);
    mask_line(&frame, 2, a->height - 3, a->width - 3, a->height - 3, 1);
    mask_line(&frame, 2, 2, 2, a->height - 3, 1);
    mask_line(&frame, a->width - 3, 2, a->width - 3, a->height - 3, 1);
    glow(a, frame, kCyan, 2, 0.8f);
}

// A text plate: the show in two lines.
void paint_feature_text(Art* a) {
    paint(a, [&](int x, int y) {
        const float v = static_cast<float>(y) / a->height;
        const float sweep = 0.5f + 0.5f * trig_sin(x * 0.05f + v * 3);
        return mix(Rgb{30, 8, 40}, Rgb{10, 30, 70}, v) + Rgb{30, 10, 40} * sweep;
    });
    Mask text(a->width, a->height);
    mask_text_centred(&text, 64, 14, "REAL TIME", 2);
    mask_text_centred(&text, 64, 40, "SOFTWARE 3D", 1);
    mask_text_centred(&text, 64, 52, "320 X 240", 1);
    glow(a, text, kRose, 2);
    Mask rule(a->width, a->height);
    mask_line(&rule, 14, 33, 114, 33, 1);
    glow(a, rule, kGold, 2, 1.0f);
}

// --- strips added over scene 1 -------------------------------------------

void paint_strip_vertical_word(Art* a) {
    Mask m(a->width, a->height);
    mask_text_vertical(&m, 26, 12, "GLOW", 3);
    glow(a, m, kCyan, 4);
    Mask rule(a->width, a->height);
    mask_line(&rule, 10, 8, 10, a->height - 8, 1);
    mask_line(&rule, 68, 8, 68, a->height - 8, 1);
    glow(a, rule, kViolet, 3, 1.2f);
}

void paint_bar_rings(Art* a) {
    Mask m(a->width, a->height);
    for (int i = 0; i < 4; ++i) mask_ring(&m, 40, 40, 8 + i * 9.f, 1.5f);
    glow(a, m, kGold, 3);
    add_glint(a, 40, 40, 16, kWhite * 0.7f);
}

void paint_strip_name(Art* a) {
    Mask m(a->width, a->height);
    mask_text_centred(&m, 80, 22, kName, 2);
    glow(a, m, kGold, 4);
    Mask sub(a->width, a->height);
    mask_line(&sub, 16, 44, 144, 44, 1);
    mask_text_centred(&sub, 80, 52, "DEMO SYSTEM", 1);
    glow(a, sub, kCyan, 2);
}

void paint_bar_equaliser(Art* a) {
    Mask m(a->width, a->height);
    const int heights[10] = {30, 48, 22, 60, 40, 52, 18, 44, 34, 26};
    for (int i = 0; i < 10; ++i) {
        const int x = 10 + i * 10;
        for (int y = 70; y > 70 - heights[i]; y -= 4) mask_box(&m, x, y - 2, x + 7, y);
    }
    glow(a, m, kViolet, 3);
}

void paint_strip_lines(Art* a, const char* first, const char* second, const char* third, Rgb colour) {
    Mask m(a->width, a->height);
    mask_text_centred(&m, a->width / 2, 26, first, 2);
    mask_text_centred(&m, a->width / 2, 52, second, 2);
    mask_text_centred(&m, a->width / 2, 78, third, 2);
    glow(a, m, colour, 4);
    Mask corners(a->width, a->height);
    const float w = a->width - 6.f, h = a->height - 6.f;
    for (float sx : {5.f, w}) {
        const float ex = sx < 10 ? sx + 16 : sx - 16;
        mask_line(&corners, sx, 5, ex, 5, 1), mask_line(&corners, sx, h, ex, h, 1);
        mask_line(&corners, sx, 5, sx, 21, 1), mask_line(&corners, sx, h, sx, h - 16, 1);
    }
    glow(a, corners, kGold, 2, 1.0f);
}

void paint_strip_software(Art* a) { paint_strip_lines(a, "SOFTWARE", "RENDERED", "EVERY PIXEL", kCyan); }
void paint_strip_seconds(Art* a) { paint_strip_lines(a, "243 SECONDS", "OF LIGHT", "AND WATER", kRose); }

void paint_bar_screen(Art* a) {
    Mask m(a->width, a->height);
    mask_text_centred(&m, 60, 18, "320X240", 2);
    mask_text_centred(&m, 60, 42, "32 BIT", 2);
    glow(a, m, kTeal, 3);
    Mask dots(a->width, a->height);
    for (int x = 10; x < 112; x += 6) mask_disc(&dots, static_cast<float>(x), 66, 1.2f);
    glow(a, dots, kCyan, 2, 1.0f);
}

void paint_bar_glint(Art* a) {
    add_glint(a, 60, 40, 38, kGold);
    add_glint(a, 24, 22, 12, kWhite * 0.6f);
    add_glint(a, 98, 60, 10, kWhite * 0.5f);
}

// --- textures ---------------------------------------------------------------

// Tiling panels of glowing tech stone: the walls of the tunnel.
void paint_tunnel(Art* a) {
    paint(a, [&](int x, int y) {
        const float u = x / 32.f, v = y / 32.f;  // 8 cells across: tiles within 256
        const float rock = fbm(u, v, 5, 8, 41);
        const float crack = cell_edges(u * 0.75f, v * 0.75f, 6, 43);
        const int px = x % 64, py = y % 32;
        const float tone = lattice(x / 64, y / 32, 45);  // each panel its own shade
        const float seam = (px < 2 || py < 2) ? 1.f : 0.f;
        const float bevel = (px < 5 || py < 5) ? 0.5f : 0.f;
        Rgb c = mix(Rgb{8, 10, 40}, Rgb{110, 70, 160}, rock * 0.6f + tone * 0.4f);
        c = c + Rgb{50, 50, 60} * bevel;
        c = c * (1 - 0.95f * seam);
        // Glowing cracks, broken up so they read as veins rather than a net.
        const float broken = smoothstep(0.35f, 0.6f, noise(u * 1.5f, v * 1.5f, 12, 47));
        c = c + Rgb{255, 140, 50} * ((1 - smoothstep(0.0f, 0.05f, crack)) * broken);
        // A light in the middle of every panel.
        const float lx = (px - 32) / 7.f, ly = (py - 16) / 7.f;
        c = c + Rgb{120, 220, 255} * clamp01(1 - (lx * lx + ly * ly));
        return c;
    });
}

// Pool floor: stones and pebbles under a net of caustic light. With
// period_cells > 0 it tiles every period_cells * cell pixels.
Rgb pool_floor(float x, float y, int period_cells, float cell, uint32_t seed, float light) {
    const float u = x / cell, v = y / cell;
    const float stone = fbm(u * 2, v * 2, 4, period_cells * 2, seed);
    const float pebbles = smoothstep(0.5f, 0.56f, noise(u * 4, v * 4, period_cells * 4, seed + 3));
    const float wobble = 0.15f * (noise(u * 3, v * 3, period_cells * 3, seed + 9) - 0.5f);
    const float net = cell_edges(u * 2 + wobble, v * 2 - wobble, period_cells * 2, seed + 7);
    const float caustic = 1 - smoothstep(0.0f, 0.12f, net);
    Rgb c = mix(Rgb{10, 50, 70}, Rgb{40, 110, 120}, stone);
    c = c * (1 - 0.45f * pebbles) + Rgb{30, 50, 30} * pebbles;
    return c + Rgb{140, 230, 255} * (caustic * light);
}

void paint_water(Art* a) {
    paint(a, [&](int x, int y) {
        // Soft light: scene 3 is drawn over this water and must stand out.
        return pool_floor(static_cast<float>(x), static_cast<float>(y), 0, 56, 51, 0.45f) * 0.8f;
    });
    // A mosaic emblem on the pool floor.
    Mask m(a->width, a->height);
    mask_text_centred(&m, 160, 92, "MG", 8);
    for (size_t i = 0; i < m.v.size(); ++i) a->px[i] = mix(a->px[i], Rgb{200, 160, 60}, m.v[i] * 0.55f);
}

void paint_water_overlay(Art* a) {
    // Light from the surface: a gradient with slanting shafts; half blended
    // over the water, so mid tones keep the water visible through it.
    paint(a, [&](int x, int y) {
        const float v = static_cast<float>(y) / a->height;
        const float shaft = 0.5f + 0.5f * trig_sin((x + y * 0.45f) * 0.05f) * trig_sin((x - y * 0.2f) * 0.021f + 1);
        Rgb c = mix(Rgb{60, 150, 190}, Rgb{10, 40, 90}, v);
        return c + Rgb{90, 120, 110} * (shaft * shaft * (1 - v));
    });
    vignette(a, 0.6f);
}

void paint_texture_water(Art* a) {
    // Tiles within 256: 4 cells of 64.
    paint(a, [&](int x, int y) { return pool_floor(static_cast<float>(x), static_cast<float>(y), 4, 64, 61, 0.85f); });
}

// --- title and the strips of scene 3 ---------------------------------------

void paint_title(Art* a) {
    Mask m(a->width, a->height);
    mask_text_centred(&m, 160, 92, "GLEAM", 8);
    // A faint halo: added over the bright tunnel, a strong one would
    // swallow the letters.
    glow(a, m, kGold, 6, 0.5f);
    Mask streak(a->width, a->height);
    mask_line(&streak, 20, 160, 300, 160, 1);
    glow(a, streak, kCyan, 4, 1.4f);
    add_glint(a, 160, 160, 60, kWhite * 0.6f);
    add_glint(a, 262, 88, 20, kWhite * 0.7f);
}

// Sine lines along a long horizontal strip, fading at its leading end.
void paint_strip_waves(Art* a, Rgb colour, float wavelength, uint32_t seed) {
    Mask m(a->width, a->height);
    Rand r{seed};
    for (int line = 0; line < 3; ++line) {
        const float phase = r.unit() * 6, amp = a->height * (0.15f + 0.1f * line);
        float px = 0, py = a->height / 2.f;
        for (int x = 0; x <= a->width; x += 2) {
            const float y = a->height / 2.f + amp * trig_sin(x * 2 * kPi / wavelength + phase + line);
            if (x > 0) mask_line(&m, px, py, static_cast<float>(x), y, 1);
            px = static_cast<float>(x), py = y;
        }
    }
    glow(a, m, colour, 3, 1.3f);
    for (int x = 0; x < a->width; ++x) {
        const float f = clamp01((a->width - x) / 80.f);
        for (int y = 0; y < a->height; ++y) a->at(x, y) = a->at(x, y) * f;
    }
}

void paint_strip_bubbles(Art* a) {
    Mask m(a->width, a->height);
    Rand r{71};
    for (int i = 0; i < 40; ++i) {
        const float x = r.unit() * a->width, y = 8 + r.unit() * (a->height - 16);
        mask_ring(&m, x, y, 2 + r.unit() * 6, 1);
    }
    glow(a, m, kTeal, 2, 1.2f);
    Mask word(a->width, a->height);
    for (int x = 20; x < a->width - 60; x += 150) mask_text(&word, x, 24, "WATER", 3);
    glow(a, word, kCyan * 0.8f, 3);
}

void paint_strip_vertical_name(Art* a) {
    Mask m(a->width, a->height);
    mask_text_vertical(&m, 18, 10, "GLIMMER", 4);
    glow(a, m, kTeal, 4);
    Mask rule(a->width, a->height);
    mask_line(&rule, 8, 4, 8, a->height - 4, 1);
    // Below the word (the part that slides in first), a slow wave.
    float px = 32, py = 240;
    for (int y = 240; y < a->height; y += 2) {
        const float x = 32 + 18 * trig_sin(y * 0.045f);
        mask_line(&rule, px, py, x, static_cast<float>(y), 1);
        px = x, py = static_cast<float>(y);
    }
    glow(a, rule, kCyan, 3, 1.0f);
    for (int y = 300; y < a->height; y += 60) add_glint(a, 32 + 18 * trig_sin(y * 0.045f), static_cast<float>(y), 8, kWhite * 0.6f);
}

void paint_strip_drops(Art* a) {
    Mask m(a->width, a->height);
    Rand r{83};
    for (int i = 0; i < 26; ++i) {
        const float x = 10 + r.unit() * (a->width - 20), y = r.unit() * a->height;
        mask_disc(&m, x, y, 1.5f + r.unit() * 2.5f);
        mask_line(&m, x, y - 14, x, y - 3, 1);
    }
    glow(a, m, kCyan, 3, 1.3f);
}

void paint_s3_horizontal(Art* a) { paint_strip_waves(a, kCyan, 140, 91); }

struct PictureFile {
    const char* name;
    int width, height;
    void (*paint)(Art*);
};

// Sizes: full-screen pictures 320x240; textures 256x256; the feature
// pictures fit the logo where they stand; a strip sliding in from -n is n
// long in the direction it moves and stays on screen across it.
const PictureFile kPictures[] = {
    {"LOADING.JPG", 320, 240, paint_loading},
    {"vavudu.jpg", 320, 240, paint_logo},
    {"FEAT1.JPG", 120, 100, paint_feature_planet},
    {"FEAT2.JPG", 128, 72, paint_feature_text},
    {"S1STR1.JPG", 80, 120, paint_strip_vertical_word},
    {"S1BARRA1.JPG", 80, 80, paint_bar_rings},
    {"S1STR2.JPG", 160, 80, paint_strip_name},
    {"S1BARRA2.JPG", 120, 80, paint_bar_equaliser},
    {"S1STR3.JPG", 160, 120, paint_strip_software},
    {"S1BARRA3.JPG", 120, 80, paint_bar_screen},
    {"S1STR4.JPG", 160, 120, paint_strip_seconds},
    {"S1BARRA4.JPG", 120, 80, paint_bar_glint},
    {"tun.jpg", 256, 256, paint_tunnel},
    {"GLEAM.JPG", 320, 240, paint_title},
    {"water.jpg", 320, 240, paint_water},
    {"wat1.jpg", 320, 240, paint_water_overlay},
    {"S3STR8.JPG", 60, 580, paint_strip_vertical_name},
    {"S3STR3.JPG", 580, 58, paint_s3_horizontal},
    {"S3STR6.JPG", 480, 65, paint_strip_bubbles},
    {"S3STR5.JPG", 65, 480, paint_strip_drops},
    {"waters4.jpg", 256, 256, paint_texture_water},
};
static_assert(sizeof kPictures / sizeof kPictures[0] == kPictureFileCount);

}  // namespace

void write_pictures(Output* out) {
    for (const PictureFile& file : kPictures) {
        Art art(file.width, file.height);
        file.paint(&art);
        const Paper paper(art);
        write_jpeg(out, file.name, paper.canvas());
    }
}
