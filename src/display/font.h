// font.h - a 5x7 bitmap font, ASCII 32 to 126 (the data set's pictures, the player's overlay).
//
// Each glyph is 5 pixels wide and 7 high inside a 6x8 cell (one column and
// one row of spacing). Codes outside 32..126 draw as blanks.
//
//   if (glyph_pixel('A', x, y)) ...                  // x 0..4, y 0..6
//   draw_text(&canvas, 10, 20, "GLEAM", 3, 0xFFD080);  // 3x3 per font pixel
//   draw_text_mask(grid, w, h, 0, 0, "QZ", 1, 255);  // into a byte grid
//   for_each_text_pixel("QZ", [](int x, int y) { ... });  // font units
//
// Text is one line; the width of n characters at scale s is
// text_width() = (6n - 1) * s, the height 7 * s.
#pragma once

#include <cstdint>

struct Canvas;

constexpr int kFontFirst = 32;
constexpr int kFontLast = 126;
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kCellWidth = 6;
constexpr int kCellHeight = 8;

// Row `row` (0 = top) of the glyph as 5 bits, bit 4 the leftmost pixel;
// 0 for rows or codes outside the font.
uint8_t glyph_row_bits(int code, int row);

// True when pixel (x, y) of the glyph is set.
bool glyph_pixel(int code, int x, int y);

// Width in pixels of text drawn at scale (no spacing after the last cell).
int text_width(const char* text, int scale);

// Sets value into every byte of the width x height grid that the text
// covers, its top-left at (x, y), each font pixel scale x scale bytes.
// Parts outside the grid are clipped.
void draw_text_mask(uint8_t* grid, int width, int height, int x, int y, const char* text,
                    int scale, uint8_t value);

// Writes colour (0x00RRGGBB) into the canvas pixels the text covers, clipped.
void draw_text(Canvas* canvas, int x, int y, const char* text, int scale, uint32_t colour);

// Calls plot(x, y) for every set font pixel of the text, in font units:
// character i's pixels lie in columns 6i to 6i + 4, rows 0 to 6.
template <class Plot>
void for_each_text_pixel(const char* text, Plot plot) {
    for (int i = 0; text[i] != '\0'; ++i) {
        const int code = static_cast<unsigned char>(text[i]);
        for (int y = 0; y < kGlyphHeight; ++y) {
            const uint8_t bits = glyph_row_bits(code, y);
            for (int x = 0; x < kGlyphWidth; ++x)
                if (bits & (0x10 >> x)) plot(i * kCellWidth + x, y);
        }
    }
}
