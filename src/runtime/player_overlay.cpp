// The player's overlay: where the show is, what draws, and the messages
// of reloads that failed, laid over the presented picture.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/font.h"
#include "platform/music.h"
#include "runtime/player_state.h"
#include "runtime/show.h"
#include "timeline/timeline.h"

namespace {

constexpr int kOverlayLines = 29;

// The right and bottom edges are exclusive, and the rectangle is cut to the canvas. The colour
// replaces the pixels without blending.
void fill_rect(Canvas* c, int x0, int y0, int x1, int y1, uint32_t colour) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, c->width), y1 = std::min(y1, c->height);
    for (int y = y0; y < y1; ++y) std::fill(c->pixels + c->rows[y] + x0, c->pixels + c->rows[y] + x1, colour);
}

}  // namespace

// Built anew for each call: the canvas is cleared to 0 first, or the last call's text would show
// through. Without a running music clock music_order keeps its -1, which overlay_text turns into
// "(no music)".
void compose_overlay(double ms) {
    Canvas* c = &g_player.overlay;
    std::fill(c->pixels, c->pixels + c->size, 0u);
    OverlayFacts facts;
    facts.ms = ms;
    facts.frame_ms = g_player.frame_ms;
    facts.paused = g_player.paused;
    if (music_clock_running(g_music)) {
        const MusicTiming t = music_timing();
        facts.music_order = t.order;
        facts.music_row = t.row;
    }
    char lines[kOverlayLines][kOverlayLineChars + 1];
    const int count = overlay_text(facts, lines, kOverlayLines);
    int y = 2;
    auto put = [&](const char* text, uint32_t colour) {
        // A line that does not fit whole is dropped and y stays put, so those after it are dropped
        // as well. The messages come last and are the first to go.
        if (y + kCellHeight > c->height) return;
        // The backing starts one pixel above the text and y moves on by the cell height plus one,
        // so the backings of successive lines meet without a gap.
        fill_rect(c, 0, y - 1, text_width(text, 1) + 4, y + kCellHeight, 0xB0000000u);
        draw_text(c, 2, y, text, 1, colour);
        y += kCellHeight + 1;
    };
    // Long lines wrap at the overlay's width, at a space where there is one.
    auto put_wrapped = [&](const char* text, uint32_t colour) {
        const size_t length = std::strlen(text);
        for (size_t at = 0; at < length;) {
            // With 60 characters left, a cut at 53 inside a word and the last space before it at
            // offset 49, the line takes 50 characters and the next starts at 50. A word with no
            // space before the cut is split at 53. An empty text gives no line.
            size_t take = std::min(length - at, size_t(kOverlayLineChars));
            if (at + take < length && text[at + take] != ' ') {
                size_t space = take;
                while (space > 0 && text[at + space - 1] != ' ') --space;
                if (space > 0) take = space;
            }
            char line[kOverlayLineChars + 1];
            std::snprintf(line, sizeof line, "%.*s", int(take), text + at);
            put(line, colour);
            at += take;
            while (at < length && text[at] == ' ') ++at;
        }
    };
    for (int i = 0; i < count; ++i) put(lines[i], 0xFFFFFFFFu);
    put_wrapped(player_sync_status(), 0xFF80E0FFu);
    for (int m = 0; m < g_player.message_count; ++m) put_wrapped(g_player.messages[m].text, 0xFFFF7060u);
}

// Six rows to a beat: row 5 is still beat 1 and row 6 is beat 2. Any row from 18 up gives 4.
int beat_of_row(int row) {
    if (row < 6) return 1;
    if (row < 12) return 2;
    if (row < 18) return 3;
    return 4;
}

int overlay_text(const OverlayFacts& f, char (*lines)[kOverlayLineChars + 1], int capacity) {
    int n = 0;
    // Hands out the next free line, or null once capacity is reached, so each use has to test it;
    // n counts only lines handed out.
    auto line = [&]() -> char* { return n < capacity ? lines[n++] : nullptr; };
    const double p = timeline_position(f.ms, g_show.table.seconds);
    if (char* l = line())
        std::snprintf(l, kOverlayLineChars + 1, "%8.3f s  p %.6f%s", f.ms * 0.001, p, f.paused ? "  PAUSED" : "");
    if (char* l = line()) {
        if (f.music_order >= 0)
            std::snprintf(l, kOverlayLineChars + 1, "section %d  bar %d  beat %d  row %d", section_of(p),
                          f.music_order, beat_of_row(f.music_row), f.music_row);
        else
            std::snprintf(l, kOverlayLineChars + 1, "section %d  (no music)", section_of(p));
    }
    if (char* l = line()) std::snprintf(l, kOverlayLineChars + 1, "frame %.2f ms", f.frame_ms);
    // The effects drawing this frame, in dispatch order, as many to a line as fit.
    char* l = nullptr;
    for (int i = 0; i < g_timeline.count; ++i) {
        const DemoEffect* e = g_timeline.entries[i].effect;
        // Both ends belong to the window, so where one effect ends exactly as another starts, both
        // are named.
        if (!(e->start <= p && p <= e->end)) continue;
        const char* name = show_effect_name(e);
        // The 1 is the space between names: after 40 characters a name of 12 still fits in 53,
        // while one of 13 opens a new line.
        if (l && std::strlen(l) + 1 + std::strlen(name) <= size_t(kOverlayLineChars)) {
            std::strcat(l, " ");
            std::strcat(l, name);
            continue;
        }
        l = line();
        if (!l) break;
        std::snprintf(l, kOverlayLineChars + 1, "%s", name);
    }
    return n;
}

