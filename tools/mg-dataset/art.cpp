// art.cpp - noise, text glow and conversion of the procedural drawing kit.
#include "art.h"

#include <cmath>

#include "font.h"

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

float smoothstep(float e0, float e1, float v) {
    const float t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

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
    const float fx = std::floor(x), fy = std::floor(y);
    int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    int x1 = x0 + 1, y1 = y0 + 1;
    if (period > 0) {
        auto wrap = [period](int v) { return ((v % period) + period) % period; };
        x0 = wrap(x0), x1 = wrap(x1), y0 = wrap(y0), y1 = wrap(y1);
    }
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
        if (period > 0) period *= 2;
    }
    return sum / total;
}

float ridged(float x, float y, int octaves, int period, uint32_t seed) {
    float sum = 0, weight = 0.5f, total = 0;
    for (int o = 0; o < octaves; ++o) {
        const float n = 1 - std::fabs(noise(x, y, period, seed + o * 131) * 2 - 1);
        sum += n * n * weight;
        total += weight;
        x *= 2, y *= 2, weight *= 0.5f;
        if (period > 0) period *= 2;
    }
    return sum / total;
}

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

std::vector<float> text_mask(int width, int height, int x, int y, const char* text, int scale,
                             int blur_radius) {
    std::vector<uint8_t> grid(static_cast<size_t>(width) * height, 0);
    draw_text_mask(grid.data(), width, height, x, y, text, scale, 255);
    std::vector<float> mask(grid.size());
    for (size_t i = 0; i < grid.size(); ++i) mask[i] = grid[i] / 255.f;
    blur(&mask, width, height, blur_radius);
    return mask;
}

void glow_text(Art* a, int x, int y, const char* text, int scale, Rgb colour, int halo) {
    const std::vector<float> core = text_mask(a->width, a->height, x, y, text, scale, 0);
    std::vector<float> soft = core;
    blur(&soft, a->width, a->height, halo);
    for (size_t i = 0; i < core.size(); ++i) {
        const float c = core[i], s = soft[i];
        if (c == 0 && s == 0) continue;
        a->px[i] = a->px[i] + colour * (s * 1.6f) + Rgb{255, 255, 255} * (c * 0.25f) + colour * (c * 0.6f);
    }
}

void glow_text_centred(Art* a, int cx, int y, const char* text, int scale, Rgb colour, int halo) {
    glow_text(a, cx - text_width(text, scale) / 2, y, text, scale, colour, halo);
}

void add_light(Art* a, float cx, float cy, float radius, Rgb colour) {
    const int x0 = static_cast<int>(std::floor(cx - radius)), x1 = static_cast<int>(std::ceil(cx + radius));
    const int y0 = static_cast<int>(std::floor(cy - radius)), y1 = static_cast<int>(std::ceil(cy + radius));
    for (int y = y0 < 0 ? 0 : y0; y <= y1 && y < a->height; ++y)
        for (int x = x0 < 0 ? 0 : x0; x <= x1 && x < a->width; ++x) {
            const float dx = (x - cx) / radius, dy = (y - cy) / radius;
            const float d2 = dx * dx + dy * dy;
            if (d2 >= 1) continue;
            const float f = (1 - d2) * (1 - d2);
            a->at(x, y) = a->at(x, y) + colour * f;
        }
}

Paper::Paper(const Art& art)
    : pixels_(static_cast<size_t>(art.width) * art.height), rows_(art.height) {
    auto channel = [](float v) -> uint32_t {
        if (!(v > 0)) return 0;
        if (v >= 255) return 255;
        return static_cast<uint32_t>(v + 0.5f);
    };
    for (size_t i = 0; i < pixels_.size(); ++i)
        pixels_[i] = channel(art.px[i].r) << 16 | channel(art.px[i].g) << 8 | channel(art.px[i].b);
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
