/*
 * Works out when each row of a module first plays, without a player. read_module_song picks a
 * reader by signature; read_xm or read_mod reduces the file to a Layout, where take_effect keeps
 * just the effects that touch timing. walk then follows the order list through that Layout and
 * stamps start times into the ModuleSong, which song_row_seconds looks up. Pattern loops are
 * refused before the walk, as it would time them wrongly.
 */
#include "platform/module_song.h"

#include <cstring>
#include <string>

namespace {

constexpr int kSampleRate = 48000;

// What a row does to the song's timing.
struct RowTiming {
    uint8_t speed = 0;  // 0: unchanged
    uint8_t tempo = 0;
    int16_t jump = -1;   // order to go to
    int16_t break_row = -1;
    uint8_t delay = 0;   // rows repeated
    bool loops = false;  // E6x: the walk does not time pattern loops
};

// timing holds one entry per row, so its size equals rows.
struct Pattern {
    int rows = 0;
    std::vector<RowTiming> timing;
};

// What both readers fill and walk consumes. An order entry may name a pattern that does not exist;
// walk skips it. The default speed and tempo stand for MOD files, whose reader does not set them.
struct Layout {
    std::vector<uint8_t> order;
    std::vector<Pattern> patterns;
    int speed = 6, tempo = 125;
};

uint32_t get_u16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t get_u32(const uint8_t* p) { return get_u16(p) | get_u16(p + 2) << 16; }

// Called for each channel's cell of a row, all merging into one RowTiming. A later channel
// overrides speed, tempo, jump and break, while for the delay the first nonzero value stays.
void take_effect(RowTiming* t, unsigned effect, unsigned param) {
    if (effect == 0x0F) {
        if (param == 0) return;
        // One effect serves both: 0x06 sets speed 6, 0x7D sets tempo 125.
        if (param < 32) t->speed = uint8_t(param);
        else t->tempo = uint8_t(param);
    } else if (effect == 0x0B) {
        t->jump = int16_t(param);
    } else if (effect == 0x0D) {
        // The parameter's two hex digits are read as decimal ones: 0x32 means row 32, not 50.
        t->break_row = int16_t((param >> 4) * 10 + (param & 15));
    } else if (effect == 0x0E && (param >> 4) == 0x0E) {
        // E6 with parameter 0 only marks a loop's start and repeats nothing, so just a nonzero
        // count sets loops.
        if (t->delay == 0) t->delay = uint8_t(param & 15);
    } else if (effect == 0x0E && (param >> 4) == 0x06 && (param & 15)) {
        t->loops = true;
    }
}

// Empty message: read.
std::string read_xm(const uint8_t* b, size_t size, Layout* out) {
    // The fixed fields end at byte 80, so the reads up to the tempo at 78 stay inside.
    if (size < 80) return "the file is cut short inside the module header";
    // The stored size counts from byte 60: a size of 276 puts the first pattern at 336.
    const uint64_t header_end = 60 + uint64_t(get_u32(b + 60));
    const uint32_t orders = get_u16(b + 64), channels = get_u16(b + 68), patterns = get_u16(b + 70);
    if (orders > 256 || patterns > 256 || channels == 0 || channels > 64)
        return "the header's counts are beyond the format (" + std::to_string(orders) + " orders, " +
               std::to_string(patterns) + " patterns, " + std::to_string(channels) + " channels)";
    if (80 + uint64_t(orders) > size) return "the file is cut short inside the order list";
    out->order.assign(b + 80, b + 80 + orders);
    out->speed = int(get_u16(b + 76));
    out->tempo = int(get_u16(b + 78));
    if (out->speed <= 0 || out->speed > 31) out->speed = 6;
    // tick_samples divides by the tempo, so it must not be 0. take_effect likewise stores only
    // values from 32 up.
    if (out->tempo < 32 || out->tempo > 255) out->tempo = 125;
    uint64_t at = header_end;
    out->patterns.resize(patterns);
    for (uint32_t p = 0; p < patterns; ++p) {
        if (at + 9 > size) return "the file is cut short: pattern " + std::to_string(p) + " has no header";
        uint32_t rows = get_u16(b + at + 5);
        const uint64_t data = at + get_u32(b + at);
        const uint64_t end = data + get_u16(b + at + 7);
        if (end > size) return "the file is cut short: pattern " + std::to_string(p) + " ends past the file";
        // The upper limit matters to walk, which gives each bar exactly kSongMaxRows slots in
        // row_seconds.
        if (rows == 0 || rows > uint32_t(kSongMaxRows))
            return "pattern " + std::to_string(p) + " has " + std::to_string(rows) + " rows (1 to 256)";
        Pattern& pattern = out->patterns[p];
        pattern.rows = int(rows);
        pattern.timing.assign(rows, RowTiming{});
        // Its rows keep their default timing, so an empty pattern still takes up time in the song.
        if (data == end) {  // an empty pattern has no data
            at = end;
            continue;
        }
        uint64_t q = data;
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < channels; ++c) {
                uint8_t cell[5] = {};
                if (q >= end) return "pattern " + std::to_string(p) + " is cut short at row " + std::to_string(r);
                const uint8_t first = b[q];
                // With the high bit set, the low five bits tell which cell bytes follow: 0x98 has
                // bits 3 and 4, so just the effect and its parameter are stored and the others
                // stay 0. Without it, this byte is itself the first of five plain bytes.
                if (first & 0x80) {
                    ++q;
                    for (int i = 0; i < 5; ++i)
                        if (first & (1 << i)) {
                            if (q >= end)
                                return "pattern " + std::to_string(p) + " is cut short at row " + std::to_string(r);
                            cell[i] = b[q++];
                        }
                } else {
                    if (q + 5 > end)
                        return "pattern " + std::to_string(p) + " is cut short at row " + std::to_string(r);
                    std::memcpy(cell, b + q, 5);
                    q += 5;
                }
                take_effect(&pattern.timing[r], cell[3], cell[4]);
            }
        // Moves on by the stated size, even when the cells used fewer bytes.
        at = end;
    }
    return {};
}

// Returns 0 for an unknown signature. "6CHN" gives 6 and "12CH" gives 12.
int mod_channels(const uint8_t* sig) {
    const char* s = reinterpret_cast<const char*>(sig);
    if (!std::memcmp(s, "M.K.", 4) || !std::memcmp(s, "M!K!", 4) || !std::memcmp(s, "FLT4", 4) ||
        !std::memcmp(s, "4CHN", 4))
        return 4;
    if (s[0] >= '1' && s[0] <= '9' && !std::memcmp(s + 1, "CHN", 3)) return s[0] - '0';
    if (s[0] >= '1' && s[0] <= '3' && s[1] >= '0' && s[1] <= '9' && (!std::memcmp(s + 2, "CH", 2)))
        return (s[0] - '0') * 10 + (s[1] - '0');
    return 0;
}

// Reads fixed offsets up to 1080 without checking them, so size must be at least 1084; the caller
// ensures it by finding the signature first.
std::string read_mod(const uint8_t* b, size_t size, int channels, Layout* out) {
    const uint32_t orders = b[950];
    if (orders == 0 || orders > 128) return "the order list has " + std::to_string(orders) + " places (1 to 128)";
    out->order.assign(b + 952, b + 952 + orders);
    int patterns = 0;
    // The file holds no pattern count; it is the highest number in all 128 places plus one,
    // including places beyond the song's own orders. With 4 channels a pattern takes 1024 bytes,
    // so 10 patterns end at 1084 + 10240 = 11324.
    for (int i = 0; i < 128; ++i)
        if (b[952 + i] + 1 > patterns) patterns = b[952 + i] + 1;
    const uint64_t pattern_bytes = uint64_t(64) * channels * 4;
    const uint64_t end = 1084 + pattern_bytes * patterns;
    if (end > size)
        return "the file is cut short: " + std::to_string(patterns) + " patterns need " + std::to_string(end) +
               " bytes, the file has " + std::to_string(size);
    out->patterns.resize(patterns);
    for (int p = 0; p < patterns; ++p) {
        Pattern& pattern = out->patterns[p];
        pattern.rows = 64;
        pattern.timing.assign(64, RowTiming{});
        const uint8_t* cells = b + 1084 + pattern_bytes * p;
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < channels; ++c) {
                const uint8_t* cell = cells + (r * channels + c) * 4;
                take_effect(&pattern.timing[r], cell[2] & 15, cell[3]);
            }
    }
    return {};
}

uint64_t tick_samples(int tempo) {
    // As the module library rounds it: rate * 2.5 / tempo to the nearest sample.
    const uint64_t divisor = uint64_t(tempo) * 20000;
    // Integer arithmetic, with half the divisor added to round to nearest: tempo 125 gives 960
    // samples, tempo 130 gives 923.
    return (uint64_t(kSampleRate) * 50000 + divisor / 2) / divisor;
}

void walk(const Layout& layout, ModuleSong* song) {
    const int bars = int(layout.order.size());
    song->bar_count = bars;
    song->bar_rows.assign(bars, 0);
    song->row_seconds.assign(size_t(bars) * kSongMaxRows, -1.0);
    // Bars naming a missing pattern keep 0 rows. The loop below skips those, so it does not index
    // patterns out of range.
    for (int i = 0; i < bars; ++i)
        if (layout.order[i] < layout.patterns.size()) song->bar_rows[i] = int16_t(layout.patterns[layout.order[i]].rows);
    int speed = layout.speed, tempo = layout.tempo;
    uint64_t samples = 0;
    int bar = 0, row = 0;
    // Ends for any order list: a played row is stamped and stops the walk when met again, and
    // skipped bars only move forward.
    while (bar < bars) {
        const int rows = song->bar_rows[bar];
        if (rows == 0 || row >= rows) {  // no pattern here: on to the next bar
            ++bar, row = 0;
            continue;
        }
        double& at = song->row_seconds[size_t(bar) * kSongMaxRows + row];
        if (at >= 0) break;  // back at a row it played: the song ends
        at = double(samples) / kSampleRate;
        const RowTiming& t = layout.patterns[layout.order[bar]].timing[row];
        // A change applies from its own row on and carries over into later bars.
        if (t.speed) speed = t.speed;
        if (t.tempo) tempo = t.tempo;
        // At speed 6 and tempo 125 a row lasts 6 * 960 = 5760 samples, 0.12 s; a delay of 2 makes
        // it three times that.
        samples += tick_samples(tempo) * uint64_t(speed) * (1 + t.delay);
        if (t.jump >= 0 || t.break_row >= 0) {
            // Together, the jump picks the bar and the break picks the row. A jump past the order
            // list ends the song.
            bar = t.jump >= 0 ? t.jump : bar + 1;
            row = t.break_row >= 0 ? t.break_row : 0;
            // A break to a row the target pattern lacks starts that bar at row 0.
            if (bar < bars && row >= song->bar_rows[bar]) row = 0;
        } else if (++row >= rows) {
            ++bar, row = 0;
        }
    }
    song->length = double(samples) / kSampleRate;
}

}  // namespace

ReadResult read_module_song(const char* file_name, const uint8_t* bytes, size_t size, ModuleSong* song) {
    *song = ModuleSong{};
    Layout layout;
    std::string problem;
    static const char kXm[] = "Extended Module: ";
    // The signature sits in bytes 1080 to 1083. XM is tested first below, so chance bytes there do
    // not turn an XM file into a MOD.
    const int channels = size >= 1084 ? mod_channels(bytes + 1080) : 0;
    if (size >= sizeof kXm - 1 && std::memcmp(bytes, kXm, sizeof kXm - 1) == 0)
        problem = read_xm(bytes, size, &layout);
    else if (channels > 0)
        problem = read_mod(bytes, size, channels, &layout);
    else
        return read_failuref("%s: not a module the page can read (it reads XM and ProTracker MOD modules)",
                             file_name);
    if (!problem.empty()) return read_failuref("%s: %s", file_name, problem.c_str());
    // Looks at every pattern, even those the order list does not name.
    for (size_t p = 0; p < layout.patterns.size(); ++p)
        for (size_t r = 0; r < layout.patterns[p].timing.size(); ++r)
            if (layout.patterns[p].timing[r].loops)
                return read_failuref("%s: pattern %zu, row %zu loops (E6x): the page cannot time pattern loops",
                                     file_name, p, r);
    walk(layout, song);
    return ReadResult{};
}

double song_row_seconds(const ModuleSong& song, int bar, int row) {
    // Rows from the bar's own end up to 255 pass this check and find the -1 that walk filled in.
    if (bar < 0 || bar >= song.bar_count || row < 0 || row >= kSongMaxRows) return -1;
    return song.row_seconds[size_t(bar) * kSongMaxRows + row];
}
