/*
 * Picks frames at even times, shrinks each to half size and draws it with a time label into one
 * canvas. sheet_init turns the span into ascending frame numbers and allocates the canvas;
 * sheet_wants compares a frame with the one the next cell needs, and sheet_add fills that cell and
 * moves on. As only the next cell is compared, frames must come in ascending order with no wanted
 * one left out.
 */
#include "sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/png_file.h"

namespace {

// A 3 x 5 font of the characters a time label needs; bit 2 is the left
// column.
struct Glyph {
    char c;
    // One byte per row, top first: 6 is binary 110, so the left and middle columns are lit.
    uint8_t rows[5];
};
constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 3, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {':', {0, 2, 0, 2, 0}}, {'.', {0, 0, 0, 0, 2}},
};
constexpr int kGlyphScale = 2;

const Glyph* glyph(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

void draw_text(Canvas* canvas, int x, int y, const std::string& text, uint32_t colour) {
    for (char c : text) {
        const Glyph* g = glyph(c);
        if (g) {
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col) {
                    if (!(g->rows[row] & (4 >> col))) continue;
                    for (int dy = 0; dy < kGlyphScale; ++dy)
                        for (int dx = 0; dx < kGlyphScale; ++dx) {
                            const int px = x + col * kGlyphScale + dx, py = y + row * kGlyphScale + dy;
                            if (px >= 0 && py >= 0 && px < canvas->width && py < canvas->height)
                                canvas->pixels[canvas->rows[py] + px] = colour;
                        }
                }
        }
        // Three columns and a gap at scale 2 make 8 pixels; a character without a glyph still
        // takes that width.
        x += 4 * kGlyphScale;
    }
}

// The average of a 2 x 2 block, channel by channel.
uint32_t average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const uint32_t sum = ((a >> shift) & 255) + ((b >> shift) & 255) + ((c >> shift) & 255) +
                             ((d >> shift) & 255);
        // Adding 2 rounds to nearest: a sum of 7 gives 2, where plain division gives 1.
        out |= ((sum + 2) / 4) << shift;
    }
    return out;
}

}  // namespace

std::string sheet_time_label(double seconds) {
    // Rounding before splitting lets 59.999 carry over to 1:00.00 instead of showing 0:60.00.
    const long long hundredths = std::llround(std::max(0.0, seconds) * 100.0);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", hundredths / 6000, (hundredths / 100) % 60,
                  hundredths % 100);
    return text;
}

void sheet_init(ContactSheet* s, int count, int width, int height, double start_s, double end_s, FrameRate rate) {
    s->rate = rate;
    s->cell_width = width / 2;
    s->cell_height = height / 2 + kSheetLabelHeight;
    s->frames.clear();
    for (int i = 0; i < count; ++i) {
        // Four cells over 0 to 8 s fall at 1, 3, 5 and 7 s: frames 60, 180, 300 and 420 at 60 a
        // second. A short span can give several cells the same frame.
        const double t = start_s + (i + 0.5) * (end_s - start_s) / count;
        s->frames.push_back(static_cast<int64_t>(std::floor(t * double(rate.num) / double(rate.den))));
    }
    const int columns = std::min(count, kSheetColumns);
    // Rounds up: 10 cells need (10 + 7) / 8 = 2 rows. count must be at least 1, as columns divides
    // here.
    const int rows = (count + columns - 1) / columns;
    canvas_allocate(&s->canvas, columns * s->cell_width, rows * s->cell_height);
    canvas_clear(&s->canvas, 0x20);
    s->next = 0;
}

bool sheet_wants(const ContactSheet* s, int64_t frame) {
    return s->next < s->frames.size() && s->frames[s->next] == frame;
}

void sheet_add(ContactSheet* s, const Canvas* frame, int64_t frame_number) {
    while (sheet_wants(s, frame_number)) {
        const int cell = static_cast<int>(s->next++);
        const int x0 = (cell % kSheetColumns) * s->cell_width;
        const int y0 = (cell / kSheetColumns) * s->cell_height;
        // The cell size was halved rounding down, so row 2 * y + 1 stays inside the frame and an
        // odd last row or column is dropped.
        for (int y = 0; y < s->cell_height - kSheetLabelHeight; ++y) {
            const uint32_t* a = frame->pixels + frame->rows[2 * y];
            const uint32_t* b = frame->pixels + frame->rows[2 * y + 1];
            uint32_t* out = s->canvas.pixels + s->canvas.rows[y0 + y] + x0;
            for (int x = 0; x < s->cell_width; ++x)
                out[x] = average4(a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]);
        }
        // The time comes from the frame number, not from the middle of the part that sheet_init
        // picked it for.
        const std::string label = sheet_time_label(fixed_step_elapsed_ms(frame_number, s->rate) / 1000.0);
        draw_text(&s->canvas, x0 + 4, y0 + s->cell_height - kSheetLabelHeight + 3, label, 0xFFFFFF);
    }
}

bool sheet_write(const ContactSheet* s, const std::string& path, std::string* error) {
    return write_png(&s->canvas, path, error);
}
