// art.h - small procedural drawing kit for the data set's pictures.
//
//   Art a(320, 240);                        // float RGB, 0..255 per channel
//   a.at(x, y) = {20, 40, 90};
//   float n = fbm(x / 64.f, y / 64.f, 5, 0, 7);   // 0..1, seed 7
//   Mask m(a.width, a.height);              // shapes: text, lines, rings
//   mask_text(&m, 40, 100, "GLEAM", 4);
//   glow(&a, m, {255, 200, 120}, 3);        // added with a soft halo
//   Paper p(a);                             // 32-bit Canvas view for encoding
//
// Everything here is plain float arithmetic with our own sine and integer
// hashes (no libm transcendental), so results are the same on every
// machine with IEEE floats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "maths.h"
#include "display/canvas.h"

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb mix(Rgb a, Rgb b, float t) { return a * (1 - t) + b * t; }

float clamp01(float v);
float smoothstep(float e0, float e1, float v);

// Hash of a lattice point, as 0..1.
float lattice(int x, int y, uint32_t seed);

// Smooth value noise, 0..1. With period > 0 it repeats every period units
// in x and y (textures that tile).
float noise(float x, float y, int period, uint32_t seed);

// Sum of octaves of noise, each twice the frequency at half the weight; 0..1.
float fbm(float x, float y, int octaves, int period, uint32_t seed);

// Cellular noise: distance from (x, y) to the second nearest of one random
// point per unit cell minus the distance to the nearest (0 on the borders
// between cells). Repeats every period cells when period > 0.
float cell_edges(float x, float y, int period, uint32_t seed);

// Small deterministic generator (LCG), for placing stars, drops, stones.
struct Rand {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    float unit() { return static_cast<float>(next() & 0xFFFF) / 65536.f; }
};

struct Art {
    int width, height;
    std::vector<Rgb> px;
    Art(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h) {}
    Rgb& at(int x, int y) { return px[static_cast<size_t>(y) * width + x]; }
    const Rgb& at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// Fills every pixel with f(x, y).
template <class F>
void paint(Art* a, F f) {
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x) a->at(x, y) = f(x, y);
}

// A 0..1 coverage field the size of a picture: shapes are drawn into it
// (max of coverage), then glowed onto the picture.
struct Mask {
    int width, height;
    std::vector<float> v;
    Mask(int w, int h) : width(w), height(h), v(static_cast<size_t>(w) * h, 0.f) {}
    void cover(int x, int y, float c) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        float& m = v[static_cast<size_t>(y) * width + x];
        if (c > m) m = c;
    }
};

void mask_text(Mask* m, int x, int y, const char* text, int scale);
void mask_text_centred(Mask* m, int cx, int y, const char* text, int scale);
// Text set top to bottom, one character per cell of 8 * scale rows.
void mask_text_vertical(Mask* m, int x, int y, const char* text, int scale);
// Antialiased segment of the given thickness.
void mask_line(Mask* m, float x0, float y0, float x1, float y1, float thickness);
void mask_ring(Mask* m, float cx, float cy, float radius, float thickness);
void mask_disc(Mask* m, float cx, float cy, float radius);
void mask_box(Mask* m, int x0, int y0, int x1, int y1);  // filled, x1 y1 exclusive

// Box blur of a width x height float field, three passes (close to Gaussian).
void blur(std::vector<float>* field, int width, int height, int radius);

// Adds the shapes: a core of colour lifted towards white, and a soft halo
// of the colour blurred by `halo` pixels.
void glow(Art* a, const Mask& m, Rgb colour, int halo, float halo_strength = 1.6f);

// Adds a soft round light (colour at the centre, falling to 0 at radius).
void add_light(Art* a, float cx, float cy, float radius, Rgb colour);

// A four-pointed glint: a light with thin horizontal and vertical rays.
void add_glint(Art* a, float cx, float cy, float size, Rgb colour);

// Multiplies towards black at the edges (strength 0..1).
void vignette(Art* a, float strength);

// A 32-bit canvas holding an Art rounded and clamped to 0..255.
class Paper {
public:
    explicit Paper(const Art& art);
    Paper(const Paper&) = delete;
    Paper& operator=(const Paper&) = delete;
    const Canvas* canvas() const { return &canvas_; }

private:
    std::vector<uint32_t> pixels_;
    std::vector<int> rows_;
    Canvas canvas_;
};
