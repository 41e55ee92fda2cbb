// art.cpp - noise, text glow and conversion of the procedural drawing kit.
#include "art.h"

#include <cmath>

#include "display/font.h"

// NaN fails both comparisons and comes back unchanged.
float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The edges must differ, as their distance divides. Reversed edges give a falling ramp:
// smoothstep(1, 0, 0.25) has t = 0.75 and returns 0.84375.
float smoothstep(float e0, float e1, float v) {
    const float t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Coordinates go through uint32_t, so negative ones wrap in a defined way. The low 24 bits fit a
// float exactly, which keeps the result below 1.
float lattice(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
                 seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFFF) / 16777216.f;
}

float noise(float x, float y, int period, uint32_t seed) {
    // floor, not a plain cast, keeps cells even across zero: x = -0.25 lies in cell -1 at 0.75,
    // where a cast would give cell 0.
    const float fx = std::floor(x), fy = std::floor(y);
    int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    int x1 = x0 + 1, y1 = y0 + 1;
    if (period > 0) {
        // The remainder of a negative number is negative in C++, so the period is added and the
        // remainder taken again: -1 with period 4 becomes 3.
        auto wrap = [period](int v) { return ((v % period) + period) % period; };
        x0 = wrap(x0), x1 = wrap(x1), y0 = wrap(y0), y1 = wrap(y1);
    }
    // Offsets come from the unwrapped floor; the wrapped indices serve only to pick lattice
    // values. The curve that follows has zero slope at both ends, so neighbouring cells join
    // without a crease.
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = lattice(x0, y0, seed), b = lattice(x1, y0, seed);
    const float c = lattice(x0, y1, seed), d = lattice(x1, y1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float fbm(float x, float y, int octaves, int period, uint32_t seed) {
    float sum = 0, weight = 0.5f, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += noise(x, y, period, seed + o * 101) * weight;
        total += weight;
        x *= 2, y *= 2, weight *= 0.5f;
        // The period doubles along with the coordinates, so each octave still repeats over the
        // same distance in the caller's units.
        if (period > 0) period *= 2;
    }
    return sum / total;
}

float cell_edges(float x, float y, int period, uint32_t seed) {
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    float f1 = 1e9f, f2 = 1e9f;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            int gx = cx + i, gy = cy + j;
            if (period > 0) gx = ((gx % period) + period) % period, gy = ((gy % period) + period) % period;
            // The hash takes the wrapped cell but the position keeps the unwrapped one, so
            // distances stay right across the seam of a tile. Seed + 1 gives y a value of its own.
            const float px = cx + i + lattice(gx, gy, seed), py = cy + j + lattice(gx, gy, seed + 1);
            const float d = std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
            // The old nearest moves to second place before it is overwritten.
            if (d < f1) f2 = f1, f1 = d;
            else if (d < f2) f2 = d;
        }
    return f2 - f1;
}

// Each pass sums rows into tmp, then columns back into the field. Samples outside count as 0 while
// the divisor stays 2 * radius + 1, so values fade at the borders: with radius 1, a row of ones
// gives 2/3 at its ends. The time taken grows with the radius.
void blur(std::vector<float>* field, int width, int height, int radius) {
    if (radius <= 0) return;
    std::vector<float> tmp(field->size());
    std::vector<float>& f = *field;
    const float scale = 1.f / (2 * radius + 1);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float s = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int xx = x + k;
                    if (xx >= 0 && xx < width) s += f[y * width + xx];
                }
                tmp[y * width + x] = s * scale;
            }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float s = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int yy = y + k;
                    if (yy >= 0 && yy < height) s += tmp[yy * width + x];
                }
                f[y * width + x] = s * scale;
            }
    }
}

// Text is drawn into a scratch grid first, so shapes already in the mask survive. Any nonzero grid
// value becomes full coverage.
void mask_text(Mask* m, int x, int y, const char* text, int scale) {
    std::vector<uint8_t> grid(m->v.size(), 0);
    draw_text_mask(grid.data(), m->width, m->height, x, y, text, scale, 255);
    for (size_t i = 0; i < grid.size(); ++i)
        if (grid[i]) m->v[i] = 1;
}

void mask_text_centred(Mask* m, int cx, int y, const char* text, int scale) {
    mask_text(m, cx - text_width(text, scale) / 2, y, text, scale);
}

void mask_text_vertical(Mask* m, int x, int y, const char* text, int scale) {
    for (int i = 0; text[i] != '\0'; ++i) {
        // Each character is passed on as a string of its own, since mask_text takes terminated
        // text.
        const char one[2] = {text[i], '\0'};
        mask_text(m, x, y + i * kCellHeight * scale, one, scale);
    }
}

void mask_line(Mask* m, float x0, float y0, float x1, float y1, float thickness) {
    // The margin of one pixel beyond half the thickness leaves room for the soft edge.
    const float r = thickness / 2 + 1;
    const int bx0 = static_cast<int>(std::floor(std::fmin(x0, x1) - r)), bx1 = static_cast<int>(std::ceil(std::fmax(x0, x1) + r));
    const int by0 = static_cast<int>(std::floor(std::fmin(y0, y1) - r)), by1 = static_cast<int>(std::ceil(std::fmax(y0, y1) + r));
    const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = by0 < 0 ? 0 : by0; y <= by1 && y < m->height; ++y)
        for (int x = bx0 < 0 ? 0 : bx0; x <= bx1 && x < m->width; ++x) {
            // t is the nearest point along the segment; clamping it rounds the ends. A segment of
            // zero length takes t = 0 and becomes a dot instead of dividing by 0.
            float t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
            t = clamp01(t);
            const float ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
            const float d = std::sqrt(ex * ex + ey * ey);
            // Thickness 3 gives full coverage up to distance 1, half at 1.5 and none from 2.
            m->cover(x, y, clamp01(thickness / 2 + 0.5f - d));
        }
}

void mask_ring(Mask* m, float cx, float cy, float radius, float thickness) {
    const float r = radius + thickness / 2 + 1;
    // The box is not clipped to the mask, because cover ignores points outside it.
    for (int y = static_cast<int>(std::floor(cy - r)); y <= static_cast<int>(std::ceil(cy + r)); ++y)
        for (int x = static_cast<int>(std::floor(cx - r)); x <= static_cast<int>(std::ceil(cx + r)); ++x) {
            const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
            m->cover(x, y, clamp01(thickness / 2 + 0.5f - std::fabs(d - radius)));
        }
}

void mask_disc(Mask* m, float cx, float cy, float radius) {
    for (int y = static_cast<int>(std::floor(cy - radius - 1)); y <= static_cast<int>(std::ceil(cy + radius + 1)); ++y)
        for (int x = static_cast<int>(std::floor(cx - radius - 1)); x <= static_cast<int>(std::ceil(cx + radius + 1)); ++x) {
            const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
            // Radius 5 covers fully up to distance 4.5, half at 5 and nothing from 5.5.
            m->cover(x, y, clamp01(radius + 0.5f - d));
        }
}

void mask_box(Mask* m, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) m->cover(x, y, 1);
}

// The mask and the picture must have the same size, as one index runs through both. Sums may pass
// 255 here; Paper clamps them on conversion.
void glow(Art* a, const Mask& m, Rgb colour, int halo, float halo_strength) {
    std::vector<float> soft = m.v;
    blur(&soft, m.width, m.height, halo);
    // A channel of 100 becomes 100 * 0.65 + 255 * 0.35 = 154.25 in the core.
    const Rgb core = mix(colour, Rgb{255, 255, 255}, 0.35f);
    for (size_t i = 0; i < soft.size(); ++i) {
        const float c = m.v[i], s = soft[i];
        if (c == 0 && s == 0) continue;
        a->px[i] = a->px[i] + colour * (s * halo_strength) + core * c;
    }
}

void add_glint(Art* a, float cx, float cy, float size, Rgb colour) {
    add_light(a, cx, cy, size * 0.35f, colour);
    for (int i = -static_cast<int>(size); i <= static_cast<int>(size); ++i) {
        // size divides here and must be above 0. The cube thins the rays quickly: halfway out
        // 0.125 of the colour is left.
        const float f = 1 - std::fabs(static_cast<float>(i)) / size;
        const float w = f * f * f;
        for (int k = -1; k <= 1; ++k) {
            const float side = k == 0 ? 1.f : 0.3f;
            const int x = static_cast<int>(cx) + i, y = static_cast<int>(cy) + k;
            if (x >= 0 && x < a->width && y >= 0 && y < a->height) a->at(x, y) = a->at(x, y) + colour * (w * side);
            // The same step drawn as a column. Around the centre both arms fall on the same pixels
            // and add up.
            const int x2 = static_cast<int>(cx) + k, y2 = static_cast<int>(cy) + i;
            if (x2 >= 0 && x2 < a->width && y2 >= 0 && y2 < a->height) a->at(x2, y2) = a->at(x2, y2) + colour * (w * side);
        }
    }
}

void vignette(Art* a, float strength) {
    for (int y = 0; y < a->height; ++y)
        for (int x = 0; x < a->width; ++x) {
            const float dx = (x + 0.5f) / a->width * 2 - 1, dy = (y + 0.5f) / a->height * 2 - 1;
            // Coordinates run from -1 to 1, measured at pixel centres. Corners come close to 1 -
            // strength, the middle of a side to 1 - strength / 2.
            const float f = 1 - strength * clamp01((dx * dx + dy * dy) * 0.5f);
            a->at(x, y) = a->at(x, y) * f;
        }
}

void add_light(Art* a, float cx, float cy, float radius, Rgb colour) {
    const int x0 = static_cast<int>(std::floor(cx - radius)), x1 = static_cast<int>(std::ceil(cx + radius));
    const int y0 = static_cast<int>(std::floor(cy - radius)), y1 = static_cast<int>(std::ceil(cy + radius));
    for (int y = y0 < 0 ? 0 : y0; y <= y1 && y < a->height; ++y)
        for (int x = x0 < 0 ? 0 : x0; x <= x1 && x < a->width; ++x) {
            const float dx = (x - cx) / radius, dy = (y - cy) / radius;
            const float d2 = dx * dx + dy * dy;
            if (d2 >= 1) continue;
            // Squaring makes the light run out smoothly at the rim; at half the radius d2 = 0.25
            // leaves 0.5625. The radius must be above 0, as it divides.
            const float f = (1 - d2) * (1 - d2);
            a->at(x, y) = a->at(x, y) + colour * f;
        }
}

// The canvas points into this object's own vectors, which is why copying is deleted; it is valid
// only as long as the Paper lives.
Paper::Paper(const Art& art)
    : pixels_(static_cast<size_t>(art.width) * art.height), rows_(art.height) {
    auto channel = [](float v) -> uint32_t {
        // Written as a negation so that NaN gives 0 as well; converting NaN to an integer would be
        // undefined.
        if (!(v > 0)) return 0;
        if (v >= 255) return 255;
        return static_cast<uint32_t>(v + 0.5f);
    };
    for (size_t i = 0; i < pixels_.size(); ++i)
        pixels_[i] = channel(art.px[i].r) << 16 | channel(art.px[i].g) << 8 | channel(art.px[i].b);
    // Row starts are counted in pixels, not bytes, with the rows packed without padding.
    for (int y = 0; y < art.height; ++y) rows_[y] = y * art.width;
    canvas_.base = canvas_.pixels = pixels_.data();
    canvas_.bytes = reinterpret_cast<uint8_t*>(pixels_.data());
    canvas_.bits = pixels_.data();
    canvas_.width = art.width;
    canvas_.height = art.height;
    canvas_.full_height = art.height;
    canvas_.size = canvas_.full_size = art.width * art.height;
    canvas_.rows = rows_.data();
}
