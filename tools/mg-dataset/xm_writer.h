// xm_writer.h - writes FastTracker 2 extended modules (XM 1.04).
//
//   XmModule m;
//   m.channels = 10; m.speed = 9; m.tempo = 250;
//   m.patterns.push_back(xm_pattern(27, m.channels));
//   xm_cell(&m.patterns[0], m.channels, row, channel) = {49, 1, 0x50, 0, 0};
//   m.order = {0};
//   m.instruments.push_back(instrument);   // one sample each
//   std::vector<uint8_t> bytes = write_xm(m);
//
// Linear frequency table; one sample per instrument, mapped to every note;
// 16-bit or 8-bit samples stored as deltas. Patterns are packed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t kXmKeyOff = 97;

struct XmCell {
    uint8_t note = 0;        // 1..96 (C-0 = 1), 97 key off, 0 none
    uint8_t instrument = 0;  // 1-based, 0 none
    uint8_t volume = 0;      // volume column: 0x10 + 0..64 sets volume, 0 none
    uint8_t effect = 0;
    uint8_t param = 0;
};

struct XmPattern {
    int rows = 0;
    std::vector<XmCell> cells;  // rows * channels, row by row
};

struct XmEnvelopePoint {
    uint16_t tick = 0;  // position in ticks from the note start
    uint16_t value = 0; // 0..64
};

struct XmSample {
    std::vector<int16_t> data;  // at 16 bits; stored at 8 bits when eight_bit
    bool eight_bit = false;
    uint32_t loop_start = 0;    // in sample frames
    uint32_t loop_length = 0;   // 0: no loop (forward loop otherwise)
    uint8_t volume = 64;
    int8_t finetune = 0;
    int8_t relative_note = 0;
    uint8_t panning = 128;
    std::string name;
};

struct XmInstrument {
    std::string name;
    XmSample sample;
    std::vector<XmEnvelopePoint> volume_envelope;  // at most 12 points; empty: off
    int sustain_point = -1;                        // index, -1: none
    uint16_t fadeout = 0;                          // after key off, per tick of 65536
    uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
};

struct XmModule {
    std::string name;
    int channels = 8;  // even, 2..32
    int speed = 6;     // ticks per row
    int tempo = 125;   // BPM: a tick lasts 2.5 / tempo seconds
    std::vector<uint8_t> order;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};

XmPattern xm_pattern(int rows, int channels);

inline XmCell& xm_cell(XmPattern* p, int channels, int row, int channel) {
    return p->cells[static_cast<size_t>(row) * channels + channel];
}

std::vector<uint8_t> write_xm(const XmModule& module);
