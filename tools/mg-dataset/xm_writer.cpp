// xm_writer.cpp - byte layout of XM 1.04 modules.
#include "xm_writer.h"

#include <cstring>

namespace {

// Growing output buffer. Numbers go out low byte first whatever the host's byte order, so
// u16(0x0104) appends 04 01.
struct Bytes {
    std::vector<uint8_t> v;
    void u8(unsigned x) { v.push_back(static_cast<uint8_t>(x)); }
    void u16(unsigned x) { u8(x & 0xFF), u8(x >> 8 & 0xFF); }
    void u32(uint32_t x) { u16(x & 0xFFFF), u16(x >> 16); }
    // Fills exactly width bytes: a short string is padded with zeros and a long one is cut, so
    // later fields keep their offsets. A name that fills the field gets no terminator.
    void text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
    }
    void zeros(size_t n) { v.insert(v.end(), n, 0); }
};

// 4 bytes of size field, eight 16-bit fields and 256 order entries: 4 + 16 + 256 = 276.
constexpr uint32_t kModuleHeaderSize = 276;   // from the size field to the end of the order table
constexpr uint32_t kInstrumentHeaderSize = 263;
constexpr uint32_t kSampleHeaderSize = 40;

// Packs the cells into their own buffer first, because their size is written ahead of them. That
// size has 16 bits, so the packed cells must stay below 65536 bytes.
void write_pattern(Bytes* out, const XmPattern& p) {
    Bytes packed;
    for (const XmCell& c : p.cells) {
        // The top bit marks a packed cell and the low five say which fields follow, in this order.
        // An empty cell is the single byte 0x80; {49, 1, 0x50, 0, 0} becomes 0x87, 49, 1, 0x50.
        uint8_t flags = 0x80;
        if (c.note) flags |= 1;
        if (c.instrument) flags |= 2;
        if (c.volume) flags |= 4;
        if (c.effect) flags |= 8;
        if (c.param) flags |= 16;
        packed.u8(flags);
        if (c.note) packed.u8(c.note);
        if (c.instrument) packed.u8(c.instrument);
        if (c.volume) packed.u8(c.volume);
        if (c.effect) packed.u8(c.effect);
        if (c.param) packed.u8(c.param);
    }
    out->u32(9);  // pattern header length
    out->u8(0);   // packing type
    out->u16(static_cast<unsigned>(p.rows));
    out->u16(static_cast<unsigned>(packed.v.size()));
    out->v.insert(out->v.end(), packed.v.begin(), packed.v.end());
}

void write_instrument(Bytes* out, const XmInstrument& ins) {
    const size_t start = out->v.size();
    out->u32(kInstrumentHeaderSize);
    out->text(ins.name, 22);
    out->u8(0);
    out->u16(1);  // one sample
    out->u32(kSampleHeaderSize);
    out->zeros(96);  // every note plays sample 0
    // The table has 12 fixed slots; unused ones are written as zeros and points past the twelfth
    // are dropped.
    const size_t points = ins.volume_envelope.size() > 12 ? 12 : ins.volume_envelope.size();
    for (size_t i = 0; i < 12; ++i) {
        out->u16(i < points ? ins.volume_envelope[i].tick : 0);
        out->u16(i < points ? ins.volume_envelope[i].value : 0);
    }
    out->zeros(48);  // panning envelope: unused
    out->u8(static_cast<unsigned>(points));
    out->u8(0);
    out->u8(ins.sustain_point >= 0 ? static_cast<unsigned>(ins.sustain_point) : 0);
    out->u8(0), out->u8(0);  // volume loop: none
    out->u8(0), out->u8(0), out->u8(0);
    unsigned volume_type = points > 0 ? 1 : 0;
    if (points > 0 && ins.sustain_point >= 0) volume_type |= 2;
    out->u8(volume_type);
    out->u8(0);
    out->u8(ins.vibrato_type), out->u8(ins.vibrato_sweep), out->u8(ins.vibrato_depth), out->u8(ins.vibrato_rate);
    out->u16(ins.fadeout);
    // Pads to the declared size, counted from the instrument's first byte. A field added above
    // shortens this run by itself, provided the total stays within 263.
    out->zeros(kInstrumentHeaderSize - (out->v.size() - start));

    const XmSample& s = ins.sample;
    const uint32_t bytes_per_frame = s.eight_bit ? 1 : 2;
    out->u32(static_cast<uint32_t>(s.data.size()) * bytes_per_frame);
    // The format counts lengths in bytes, the structs in frames: a 128-frame loop at 16 bits is
    // written as 256.
    out->u32(s.loop_start * bytes_per_frame);
    out->u32(s.loop_length * bytes_per_frame);
    out->u8(s.volume);
    out->u8(static_cast<uint8_t>(s.finetune));
    out->u8((s.loop_length ? 1 : 0) | (s.eight_bit ? 0 : 16));
    out->u8(s.panning);
    out->u8(static_cast<uint8_t>(s.relative_note));
    out->u8(0);
    out->text(s.name, 22);

    if (s.eight_bit) {
        int8_t previous = 0;
        for (int16_t v : s.data) {
            const int8_t now = static_cast<int8_t>(v >> 8);
            // The difference wraps modulo 256 and the player's running sum wraps back: from 100 to
            // -100 is -200, stored as 56, and 100 + 56 = 156 reads as -100.
            out->u8(static_cast<uint8_t>(now - previous));
            previous = now;
        }
    } else {
        int16_t previous = 0;
        for (int16_t v : s.data) {
            out->u16(static_cast<uint16_t>(v - previous));
            previous = v;
        }
    }
}

}  // namespace

XmPattern xm_pattern(int rows, int channels) {
    XmPattern p;
    p.rows = rows;
    p.cells.resize(static_cast<size_t>(rows) * channels);
    return p;
}

std::vector<uint8_t> write_xm(const XmModule& m) {
    Bytes out;
    out.text("Extended Module: ", 17);
    out.text(m.name, 20);
    out.u8(0x1A);
    out.text("mg-dataset", 20);
    out.u16(0x0104);
    out.u32(kModuleHeaderSize);
    out.u16(static_cast<unsigned>(m.order.size()));
    out.u16(0);  // restart position
    out.u16(static_cast<unsigned>(m.channels));
    out.u16(static_cast<unsigned>(m.patterns.size()));
    out.u16(static_cast<unsigned>(m.instruments.size()));
    out.u16(1);  // linear frequency table
    out.u16(static_cast<unsigned>(m.speed));
    out.u16(static_cast<unsigned>(m.tempo));
    for (size_t i = 0; i < 256; ++i) out.u8(i < m.order.size() ? m.order[i] : 0);
    for (const XmPattern& p : m.patterns) write_pattern(&out, p);
    for (const XmInstrument& ins : m.instruments) write_instrument(&out, ins);
    return out.v;
}
