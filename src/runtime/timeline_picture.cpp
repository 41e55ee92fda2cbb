/*
 * Draws a chart of a show's timeline into a canvas it sizes itself. Positions are fractions of the
 * show, and one scale turns them into pixel columns for the section bands, the bars and the axis,
 * so that these line up. Each fill overwrites what is there, so the bands must come first and the
 * rows and axis after them.
 */
#include "runtime/timeline_picture.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "display/font.h"

namespace {

// Fills columns x0 to x1 - 1 of lines y0 to y1 - 1, cut to the canvas; an empty or reversed range
// draws nothing.
void fill(Canvas* c, int x0, int y0, int x1, int y1, uint32_t colour) {
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > c->width) x1 = c->width;
    if (y1 > c->height) y1 = c->height;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) c->pixels[c->rows[y] + x] = colour;
}

// Section colours: the band behind the rows and the bars of its effects.
// More sections than colours take them again from the first.
constexpr uint32_t kBand[] = {0x2a2238, 0x1c2c3c, 0x35261c, 0x1a3334, 0x36321a, 0x1e2d1e, 0x3a1f2a, 0x22263a};
constexpr uint32_t kBar[] = {0xb58cff, 0x5fb4ff, 0xff9a5a, 0x4fe0d8, 0xf0dc50, 0x7ce07c, 0xff6f9a, 0x9aa4ff};
// Taken from kBand but used for kBar as well, so both tables must keep the same length.
constexpr int kColours = static_cast<int>(std::size(kBand));

}  // namespace

void draw_timeline_picture(const ShowSection* sections, int section_count, double seconds, const TimelineRow* rows,
                           int row_count, Canvas* picture) {
    constexpr int kLabelWidth = 132, kRowHeight = 11, kTop = 48, kPlot = 972, kRight = 12;
    const int width = kLabelWidth + kPlot + kRight;
    // The 24 pixels below the rows hold the axis, which starts 20 above the bottom edge, with its
    // ticks and numbers.
    const int height = kTop + row_count * kRowHeight + 24;
    Canvas& c = *picture;
    canvas_allocate(&c, width, height);
    canvas_clear(&c, 16);
    // For a show of 243 seconds this is 972 / 243 = 4 pixels a second. A length of zero cannot be
    // drawn.
    const double px_per_second = kPlot / seconds;
    auto x_of = [&](double p) { return kLabelWidth + int(std::lround(p * seconds * px_per_second)); };

    // Section bands with their numbers and first seconds.
    for (int s = 0; s < section_count; ++s) {
        const int x0 = x_of(sections[s].start);
        // A band reaches to the next section's start rather than its own end, which leaves no gap;
        // the last one runs to position 1.0, the end of the show.
        const int x1 = s + 1 < section_count ? x_of(sections[s + 1].start) : x_of(1.0);
        fill(&c, x0, 12, x1, height - 20, kBand[s % kColours]);
        fill(&c, x0, 12, x0 + 1, height - 20, 0x606060);
        char label[32];
        std::snprintf(label, sizeof label, "%d", s);
        draw_text(&c, x0 + 3, 2, label, 1, kBar[s % kColours]);
        std::snprintf(label, sizeof label, "%.1f", sections[s].start * seconds);
        // Odd sections print their time lower, which keeps neighbouring numbers apart where
        // sections are short.
        draw_text(&c, x0 + 3, s % 2 ? 26 : 16, label, 1, 0xa0a0a0);
    }
    draw_text(&c, 4, 2, "section", 1, 0xd0d0d0);
    draw_text(&c, 4, 21, "starts at (s)", 1, 0xa0a0a0);

    // One row per instance, in layer order.
    for (int i = 0; i < row_count; ++i) {
        const int y = kTop + i * kRowHeight;
        if (i % 2 == 0) fill(&c, 0, y, kLabelWidth, y + kRowHeight, 0x1c1c1c);
        draw_text(&c, 4, y + 2, rows[i].name, 1, 0xe0e0e0);
        // The last section starting at or before the row wins, so sections must be in order of
        // start: with starts 0, 0.2 and 0.5, a row at 0.3 takes section 1.
        int section = 0;
        for (int s = 0; s < section_count; ++s)
            if (sections[s].start <= rows[i].start) section = s;
        const int x0 = x_of(rows[i].start);
        int x1 = x_of(rows[i].end);
        if (x1 < x0 + 2) x1 = x0 + 2;  // the shortest flashes stay visible
        fill(&c, x0, y + 2, x1, y + kRowHeight - 2, kBar[section % kColours]);
    }

    // The time axis: a tick every 10 s, a number every 30 s.
    const int axis = height - 20;
    fill(&c, kLabelWidth, axis, kLabelWidth + kPlot, axis + 1, 0xa0a0a0);
    for (int t = 0; t <= int(seconds); t += 10) {
        // At 4 pixels a second, t = 30 falls on column 132 + 120 = 252.
        const int x = kLabelWidth + int(std::lround(t * px_per_second));
        fill(&c, x, axis, x + 1, axis + (t % 30 == 0 ? 6 : 3), 0xa0a0a0);
        if (t % 30 == 0) {
            const std::string label = std::to_string(t) + "s";
            draw_text(&c, x - text_width(label.c_str(), 1) / 2, axis + 9, label.c_str(), 1, 0xc0c0c0);
        }
    }
}
