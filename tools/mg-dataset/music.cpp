// music.cpp - composition of "&glimmer.mo3".
//
// 101 bars at tempo 250, speed 9, one pattern per bar (identical bars
// share a pattern). A row lasts 0.09 s (9 ticks of 441 frames at 44.1 kHz,
// 480 at 48 kHz: no rounding drift) and a bar of 27 rows 2.43 s, so bar
// lines fall on the show's cuts: sections start 0.01 bar before bars 4, 19,
// 25, 33, 66 and 69. Section 5 starts 36.19 bars in: bar 35 is five rows
// longer (a fill) so that bar 36 begins with it, and bar 65 five rows
// shorter so that bar 66 is back on the grid. The last bar is a tail after
// the show's 243 s.
//
// Rows group as 6 + 6 + 6 + 9 (beats at rows 0, 6, 12 and 18, the last
// beat long), a limping four. Every flash of the show gets a crash on the
// row nearest its peak.
#include "music.h"

#include <cmath>

#include "output.h"
#include "show_grid.h"
#include "show_times.h"
#include "synth.h"
#include "xm_writer.h"

namespace {

constexpr int kRows = kBarRows;
constexpr int kChannels = 18;

enum Channel {
    kChKick = 0,
    kChSnare = 1,
    kChHat = 2,
    kChCrash = 3,  // also carries the global volume command
    kChBass = 4,
    kChPadA = 5,   // three voices; bars alternate between A and B so
    kChPadB = 8,   // the old chord releases while the new one rises
    kChLead = 11,
    kChPluck = 12,
    kChEcho = 13,  // the lead again, three rows later, softer, to the left
    kChRiser = 14, // swells into the big cuts
    kChBoom = 15,  // the kick an octave down on the cuts
    kChPluckEcho = 16,  // the pluck three rows later, to the right
    kChEchoFar = 17,    // the lead six rows later, softer still, to the right
};

// Where each channel stands from left (0) to right (255): a panning
// command goes with every note, since a note of an instrument takes its
// sample's panning. The pad's three voices spread wide, the two halves
// mirrored, so each new chord comes in from the other side. -1: the
// sample's own.
constexpr int kChannelPan[kChannels] = {
    -1, 0x68, 0xB8, 0x48,              // kick, snare, hat, crash
    -1, 0x18, 0xE8, 0x80,              // bass, pad A
    0xE8, 0x18, 0x80,                  // pad B
    0x98, 0x40, 0x28, 0x90, -1,        // lead, pluck, echo, riser, boom
    0xD8, 0xE0,                        // pluck echo, far echo
};

constexpr uint8_t kFxPanning = 0x08;
constexpr uint8_t kFxGlobalVolume = 0x10;
// The global volume commands ride on the kick's channel, which has no
// panning commands of its own.
constexpr int kChLevel = kChKick;


// XM note number: C-0 is 1.
constexpr uint8_t note(int octave, int semitone) { return static_cast<uint8_t>(1 + 12 * octave + semitone); }

enum Pitch { C = 0, Cs, D, Ds, E, F, Fs, G, Gs, A, As, B };

struct Chord {
    int root, third, fifth;
};
constexpr Chord kAm{A, C, E}, kF{F, A, C}, kC{C, E, G}, kG{G, B, D}, kDm{D, F, A}, kE{E, Gs, B},
    kEm{E, G, B};

using Progression = const Chord*;
constexpr Chord kProgA[4] = {kAm, kF, kC, kG};
constexpr Chord kProgB[4] = {kDm, kAm, kF, kE};
constexpr Chord kProgC[4] = {kF, kG, kEm, kAm};
constexpr Chord kProgEnd[4] = {kF, kG, kAm, kAm};

struct MelodyNote {
    int bar, row;
    uint8_t pitch;
    int length;
};
// Eight-bar tunes: the second four bars answer the first.
constexpr MelodyNote kMelodyA[] = {
    {0, 0, note(4, A), 6}, {0, 6, note(5, C), 6}, {0, 12, note(5, E), 6}, {0, 18, note(5, D), 6},
    {0, 24, note(5, C), 3}, {1, 0, note(4, A), 9}, {1, 9, note(5, C), 3}, {1, 12, note(5, F), 12},
    {1, 24, note(5, E), 3}, {2, 0, note(5, E), 12}, {2, 12, note(5, G), 6}, {2, 18, note(5, E), 3},
    {2, 21, note(5, D), 6}, {3, 0, note(5, D), 12}, {3, 12, note(4, B), 6}, {3, 18, note(4, G), 9},
    {4, 0, note(5, E), 6}, {4, 6, note(5, A), 6}, {4, 12, note(6, C), 6}, {4, 18, note(5, B), 6},
    {4, 24, note(5, A), 3}, {5, 0, note(5, A), 9}, {5, 9, note(5, G), 3}, {5, 12, note(5, F), 12},
    {5, 24, note(5, E), 3}, {6, 0, note(5, E), 6}, {6, 6, note(5, G), 6}, {6, 12, note(6, C), 9},
    {6, 21, note(5, B), 6}, {7, 0, note(5, B), 12}, {7, 12, note(5, G), 6}, {7, 18, note(5, D), 6},
    {7, 24, note(4, B), 3},
};
constexpr MelodyNote kMelodyB[] = {
    {0, 0, note(5, C), 6}, {0, 6, note(4, A), 6}, {0, 12, note(5, F), 6}, {0, 18, note(5, A), 6},
    {0, 24, note(5, G), 3}, {1, 0, note(5, G), 12}, {1, 12, note(5, D), 6}, {1, 18, note(4, B), 9},
    {2, 0, note(5, E), 6}, {2, 6, note(5, G), 3}, {2, 9, note(5, B), 9}, {2, 18, note(5, G), 6},
    {2, 24, note(5, E), 3}, {3, 0, note(5, A), 18}, {3, 18, note(5, E), 9},
    {4, 0, note(5, A), 12}, {4, 12, note(6, C), 6}, {4, 18, note(5, A), 6}, {4, 24, note(5, F), 3},
    {5, 0, note(5, B), 6}, {5, 6, note(6, D), 6}, {5, 12, note(5, B), 6}, {5, 18, note(5, G), 9},
    {6, 0, note(5, G), 6}, {6, 6, note(5, E), 6}, {6, 12, note(4, B), 6}, {6, 18, note(5, E), 6},
    {6, 24, note(5, G), 3}, {7, 0, note(5, E), 9}, {7, 9, note(5, C), 9}, {7, 18, note(4, A), 9},
};
constexpr MelodyNote kMelodyC[] = {
    {0, 0, note(5, F), 18}, {0, 18, note(5, E), 9}, {1, 0, note(5, C), 12}, {1, 12, note(5, E), 15},
    {2, 0, note(5, A), 18}, {2, 18, note(5, G), 9}, {3, 0, note(5, Gs), 12}, {3, 12, note(5, B), 6},
    {3, 18, note(5, E), 9},
};

struct Melody {
    const MelodyNote* notes;
    int count;
    int bars;  // length of the tune; it repeats after that
};
constexpr Melody kNoMelody{nullptr, 0, 1};
constexpr Melody kLeadA{kMelodyA, sizeof kMelodyA / sizeof kMelodyA[0], 8};
constexpr Melody kLeadB{kMelodyB, sizeof kMelodyB / sizeof kMelodyB[0], 8};
constexpr Melody kLeadC{kMelodyC, sizeof kMelodyC / sizeof kMelodyC[0], 4};

enum class Drums { None, Sparse, Groove, Drive, Half };
enum class Bass { None, Long, Groove, Pulse };

// One stretch of bars with the same arrangement; its melody restarts at
// its first bar, its progression at chord `chord_offset`.
struct Stretch {
    int first, last;
    Progression chords;
    int chord_offset;
    Drums drums;
    Bass bass;
    int pad_volume;  // 0: no pad
    bool pluck;
    Melody lead;
    bool fill;       // a snare roll into the next stretch
    int level;       // global volume from its first bar, 0..64
};

// Sections: 0 bars 0-3, 1 4-18, 2 19-24, 3 25-32, 4 33-35, 5 36-65,
// 6 66-68, 7 69-100.
constexpr Stretch kPlan[] = {
    {0, 1, kProgA, 0, Drums::None, Bass::None, 36, false, kNoMelody, false, 16},
    {2, 3, kProgA, 2, Drums::Sparse, Bass::Long, 46, true, kNoMelody, true, 30},
    {4, 7, kProgA, 0, Drums::Sparse, Bass::Groove, 44, false, kNoMelody, false, 44},
    {8, 11, kProgA, 0, Drums::Groove, Bass::Groove, 44, false, kNoMelody, false, 48},
    {12, 15, kProgA, 0, Drums::Groove, Bass::Groove, 40, false, kLeadA, false, 50},
    {16, 18, kProgA, 0, Drums::Groove, Bass::Groove, 40, true, kLeadA, true, 52},
    {19, 24, kProgC, 0, Drums::Drive, Bass::Pulse, 40, true, kLeadB, true, 64},
    {25, 31, kProgB, 0, Drums::Half, Bass::Long, 48, false, kLeadC, false, 40},
    {32, 32, kProgB, 3, Drums::None, Bass::Long, 40, true, kNoMelody, false, 34},
    {33, 35, kProgA, 0, Drums::Sparse, Bass::Long, 44, true, kNoMelody, true, 30},
    {36, 43, kProgA, 0, Drums::Groove, Bass::Groove, 42, true, kNoMelody, false, 46},
    {44, 51, kProgA, 0, Drums::Groove, Bass::Groove, 40, false, kLeadA, true, 50},
    {52, 59, kProgC, 0, Drums::Drive, Bass::Pulse, 40, true, kLeadB, false, 60},
    {60, 65, kProgA, 0, Drums::Drive, Bass::Pulse, 42, true, kLeadA, true, 64},
    {66, 68, kProgB, 0, Drums::Half, Bass::Long, 0, true, kNoMelody, true, 30},
    {69, 76, kProgA, 0, Drums::Drive, Bass::Pulse, 40, true, kLeadA, false, 64},
    {77, 84, kProgC, 0, Drums::Groove, Bass::Groove, 42, true, kLeadB, false, 54},
    {85, 92, kProgA, 0, Drums::Drive, Bass::Pulse, 42, true, kLeadA, true, 64},
    {93, 96, kProgB, 0, Drums::Half, Bass::Long, 46, false, kLeadC, false, 40},
    {97, 100, kProgEnd, 0, Drums::None, Bass::Long, 44, true, kNoMelody, false, 40},
};

struct Song {
    std::vector<XmPattern> bars;

    // Rows past the end of a (short) bar are dropped: each bar's parts
    // fit their bar.
    XmCell& cell(int bar, int row, int channel) {
        static XmCell dropped;
        if (row >= bars[bar].rows) return dropped = XmCell{};
        return xm_cell(&bars[bar], kChannels, row, channel);
    }
    // Notes that ring past their bar end in the next one.
    XmCell& carried_cell(int bar, int row, int channel) {
        while (bar < kBars && row >= bars[bar].rows) row -= bars[bar++].rows;
        static XmCell dropped;
        if (bar >= kBars) return dropped = XmCell{};
        return xm_cell(&bars[bar], kChannels, row, channel);
    }
    void play(int bar, int row, int channel, uint8_t pitch, uint8_t instrument, int volume) {
        set_note(&cell(bar, row, channel), channel, pitch, instrument, volume);
    }
    void play_carried(int bar, int row, int channel, uint8_t pitch, uint8_t instrument, int volume) {
        set_note(&carried_cell(bar, row, channel), channel, pitch, instrument, volume);
    }
    static void set_note(XmCell* c, int channel, uint8_t pitch, uint8_t instrument, int volume) {
        c->note = pitch;
        c->instrument = instrument;
        c->volume = static_cast<uint8_t>(0x10 + (volume < 0 ? 0 : (volume > 64 ? 64 : volume)));
        if (kChannelPan[channel] >= 0) {
            c->effect = kFxPanning;
            c->param = static_cast<uint8_t>(kChannelPan[channel]);
        }
    }
    void key_off(int bar, int row, int channel) {
        XmCell& c = carried_cell(bar, row, channel);
        if (c.note == 0) c.note = kXmKeyOff;
    }
    void effect(int bar, int row, int channel, uint8_t fx, uint8_t param) {
        XmCell& c = cell(bar, row, channel);
        c.effect = fx;
        c.param = param;
    }
};

// The chord tone nearest the middle of a range: keeps voices moving little.
uint8_t in_window(int semitone, int lowest) {
    int n = lowest;
    while ((n - 1) % 12 != semitone) ++n;
    return static_cast<uint8_t>(n);
}

void write_drums(Song* s, int bar, Drums style, int loudness) {
    auto kick = [&](int row, int v) { s->play(bar, row, kChKick, note(4, C), kKick, v * loudness / 64); };
    auto snare = [&](int row, int v) { s->play(bar, row, kChSnare, note(4, C), kSnare, v * loudness / 64); };
    auto hat = [&](int row, int v) { s->play(bar, row, kChHat, note(4, C), kClosedHat, v * loudness / 64); };
    auto open = [&](int row, int v) { s->play(bar, row, kChHat, note(4, C), kOpenHat, v * loudness / 64); };
    switch (style) {
        case Drums::None:
            break;
        case Drums::Sparse:
            kick(0, 56);
            kick(12, 40);
            for (int r = 3; r < kRows; r += 6) hat(r, 26);
            break;
        case Drums::Groove:
            kick(0, 60), kick(12, 52), kick(21, 44);
            snare(6, 50), snare(18, 54);
            for (int r = 0; r < kRows; r += 3) hat(r, (r % 6 == 3) ? 34 : 20);
            open(24, 28);
            break;
        case Drums::Drive:
            kick(0, 62), kick(6, 50), kick(12, 56), kick(18, 50), kick(24, 46);
            snare(6, 52), snare(18, 56), snare(25, 24);
            for (int r = 0; r < kRows; ++r) hat(r, (r % 3 == 0) ? 32 : 14);
            open(15, 26);
            break;
        case Drums::Half:
            kick(0, 58), kick(21, 40);
            snare(12, 50);
            for (int r = 0; r < kRows; r += 3) hat(r, (r % 6 == 3) ? 26 : 14);
            break;
    }
}

// A snare roll over the last nine rows of a bar, louder and denser.
void write_fill(Song* s, int bar) {
    const int end = s->bars[bar].rows;
    const int from_end[] = {9, 7, 6, 4, 3, 2, 1};
    int v = 26;
    for (int back : from_end) {
        s->play(bar, end - back, kChSnare, note(4, C), kSnare, v);
        v += 5;
    }
}

void write_bass(Song* s, int bar, Bass style, const Chord& chord) {
    const uint8_t root = in_window(chord.root, note(1, A));
    const uint8_t fifth = in_window(chord.fifth, root);
    const uint8_t octave = static_cast<uint8_t>(root + 12);
    switch (style) {
        case Bass::None:
            break;
        case Bass::Long:
            s->play(bar, 0, kChBass, root, kBass, 50);
            s->play(bar, 18, kChBass, fifth, kBass, 38);
            s->key_off(bar, 26, kChBass);
            break;
        case Bass::Groove: {
            const int rows[] = {0, 6, 9, 12, 18, 21, 24};
            const uint8_t pitches[] = {root, root, octave, root, fifth, root, octave};
            const int volumes[] = {54, 40, 36, 48, 44, 38, 34};
            for (int i = 0; i < 7; ++i) s->play(bar, rows[i], kChBass, pitches[i], kBass, volumes[i]);
            break;
        }
        case Bass::Pulse:
            for (int r = 0; r < kRows; r += 3)
                s->play(bar, r, kChBass, (r % 6 == 3) ? octave : root, kBass, (r % 6 == 0) ? 50 : 38);
            break;
    }
}

void write_pad(Song* s, int bar, const Chord& chord, int volume) {
    const int on = (bar % 2) ? kChPadB : kChPadA;
    const int off = (bar % 2) ? kChPadA : kChPadB;
    const int tones[3] = {chord.root, chord.third, chord.fifth};
    for (int v = 0; v < 3; ++v) {
        s->key_off(bar, 0, off + v);
        s->play(bar, 0, on + v, in_window(tones[v], note(3, G)), kPad, volume);
    }
}

void write_pluck(Song* s, int bar, const Chord& chord, int volume) {
    const uint8_t a = in_window(chord.root, note(4, E));
    const uint8_t b = in_window(chord.third, a);
    const uint8_t c = in_window(chord.fifth, b);
    const uint8_t up[9] = {a, b, c, static_cast<uint8_t>(a + 12), c, b, static_cast<uint8_t>(b + 12), c, b};
    for (int i = 0; i < 9; ++i) {
        s->play(bar, i * 3, kChPluck, up[i], kPluck, volume - (i % 3 ? 8 : 0));
        s->play_carried(bar, i * 3 + 3, kChPluckEcho, up[i], kPluck, (volume - (i % 3 ? 8 : 0)) / 2);
    }
}

void write_lead(Song* s, int bar, int phrase_bar, const Melody& melody, int volume) {
    for (int i = 0; i < melody.count; ++i) {
        const MelodyNote& n = melody.notes[i];
        if (n.bar != phrase_bar % melody.bars) continue;
        s->play(bar, n.row, kChLead, n.pitch, kLead, volume);
        const int end = n.row + n.length;
        s->key_off(bar, end, kChLead);
        // The echo: three rows later within the bar.
        s->play_carried(bar, n.row + 3, kChEcho, n.pitch, kLead, volume * 2 / 5);
        s->key_off(bar, end + 3, kChEcho);
        s->play_carried(bar, n.row + 6, kChEchoFar, n.pitch, kLead, volume / 4);
        s->key_off(bar, end + 6, kChEchoFar);
    }
}

// Start second of each bar and the bar and row nearest to a time.
struct Timing {
    double start[kBars + 1];
    Timing() {
        for (int b = 0; b <= kBars; ++b) start[b] = bar_start(b);
    }
    void nearest_row(double seconds, int* bar, int* row) const {
        int b = 0;
        while (b + 1 < kBars && start[b + 1] <= seconds) ++b;
        int r = static_cast<int>(std::floor((seconds - start[b]) / kRowSeconds + 0.5));
        if (r >= bar_rows(b)) r = 0, ++b;
        *bar = b;
        *row = r;
    }
};

// The riser lasts 1.62 s, 18 rows.
constexpr int kRiserRows = 18;

void write_accents(Song* s) {
    const Timing timing;
    for (double peak : show_flash_peaks()) {
        int bar, row;
        timing.nearest_row(peak, &bar, &row);
        s->play(bar, row, kChCrash, note(4, C), kCrash, 56);
        if (s->cell(bar, row, kChKick).note == 0) s->play(bar, row, kChKick, note(4, C), kKick, 56);
    }
    // A crash on the first bar of a section without a flash at its cut;
    // the cuts with one are big: a swell over the last 18 rows before, a
    // boom on them.
    for (const ShowCut& cut : show_cuts()) {
        int bar, row;
        timing.nearest_row(cut.seconds, &bar, &row);
        if (!cut.flashed) {
            s->play(bar, row, kChCrash, note(4, C), kCrash, 44);
            continue;
        }
        s->play(bar - 1, s->bars[bar - 1].rows - kRiserRows, kChRiser, note(4, C), kRiser, 44);
        s->play(bar, row, kChBoom, note(3, C), kKick, 60);
    }
}

void write_stretch(Song* s, const Stretch& st) {
    for (int bar = st.first; bar <= st.last; ++bar) {
        const int i = bar - st.first;
        const Chord& chord = st.chords[(i + st.chord_offset) % 4];
        int loudness = 64;
        if (bar >= 97) loudness = 64 - (bar - 96) * 10;  // the ending dies away
        write_drums(s, bar, st.drums, loudness);
        write_bass(s, bar, st.bass, chord);
        if (st.pad_volume) write_pad(s, bar, chord, st.pad_volume * loudness / 64);
        if (st.pluck) write_pluck(s, bar, chord, 34 * loudness / 64);
        if (st.lead.count) write_lead(s, bar, i, st.lead, 46);
        if (st.fill && bar == st.last) write_fill(s, bar);
    }
}

// The loudness follows the show: each stretch sets its level at its first
// bar; the intro rises beat by beat from the first stretch's level to the
// second's; breakdowns stand well below the climaxes.
void write_levels(Song* s) {
    for (const Stretch& st : kPlan) s->effect(st.first, 0, kChLevel, kFxGlobalVolume, static_cast<uint8_t>(st.level));
    const Stretch &from = kPlan[0], &to = kPlan[2];
    const int beats = (to.first - from.first) * 4;
    for (int beat = 1; beat < beats; ++beat) {
        const int level = from.level + (to.level - from.level) * beat / beats;
        s->effect(from.first + beat / 4, (beat % 4) * 6, kChLevel, kFxGlobalVolume, static_cast<uint8_t>(level));
    }
}

}  // namespace

std::vector<uint8_t> compose_music() {
    Song song;
    for (int bar = 0; bar < kBars; ++bar) song.bars.push_back(xm_pattern(bar_rows(bar), kChannels));
    for (const Stretch& st : kPlan) write_stretch(&song, st);
    write_accents(&song);

    // The intro fades in over its first two bars.
    for (int v = 0; v < 3; ++v) song.cell(0, 0, kChPadA + v).volume = 0x10 + 20;
    // The last bar: the final chord rings and is released.
    for (int v = 0; v < 3; ++v) song.key_off(100, 18, kChPadA + v), song.key_off(100, 18, kChPadB + v);
    song.key_off(100, 18, kChBass);

    write_levels(&song);

    XmModule m;
    m.name = "glimmer";
    m.channels = kChannels;
    m.speed = kSpeed;
    m.tempo = kTempo;
    // Bars with the same cells share one pattern.
    for (const XmPattern& bar : song.bars) {
        size_t index = 0;
        while (index < m.patterns.size()) {
            const XmPattern& p = m.patterns[index];
            bool same = p.rows == bar.rows;
            for (size_t c = 0; same && c < p.cells.size(); ++c) {
                const XmCell &a = p.cells[c], &b = bar.cells[c];
                same = a.note == b.note && a.instrument == b.instrument && a.volume == b.volume &&
                       a.effect == b.effect && a.param == b.param;
            }
            if (same) break;
            ++index;
        }
        if (index == m.patterns.size()) m.patterns.push_back(bar);
        m.order.push_back(static_cast<uint8_t>(index));
    }
    m.instruments = make_instruments();
    return write_xm(m);
}

void write_music(Output* out) { write_bytes(out, kMusicFileName, compose_music()); }
