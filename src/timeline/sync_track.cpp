// sync_track.cpp - key columns on the music's rows, their values and files.
#include "timeline/sync_track.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/module_song.h"
#include "platform/module_timing.h"

namespace {

// File sizes, not memory sizes: 4 + 4 + 1 = 9 bytes a key, while sizeof(SyncKey) normally comes
// out larger through padding. Reader and writer therefore go field by field.
constexpr size_t kKeyBytes = 9;  // row, value, interpolation
constexpr size_t kCountBytes = 4;

// Indexed by the interpolation code, so the order has to follow SyncInterpolation; a name out of
// place would change what text files mean while binary files kept the code.
const char* const kInterpolationNames[kSyncInterpolationCount] = {"step", "linear", "smooth", "ramp"};

// Binary search, so the keys must already be sorted. With rows 0, 8 and 16, a search for 8 gives
// the second key and one for 9 the third, which is also where a key at 9 belongs.
std::vector<SyncKey>::iterator key_at_or_after(std::vector<SyncKey>& keys, int32_t row) {
    return std::lower_bound(keys.begin(), keys.end(), row,
                            [](const SyncKey& k, int32_t r) { return k.row < r; });
}

// Built from single bytes, so the host's byte order and the alignment of p do not matter. Each
// byte is widened to unsigned first, since a promoted int shifted by 24 could overflow.
uint32_t read_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put_le32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

// Writes beside the file and renames, so a failed write leaves the old file.
ReadResult write_whole_file(const char* path, const void* data, size_t size) {
    std::string part = std::string(path) + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) return read_failuref("%s: cannot be written (%s)", path, std::strerror(errno));
    bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may reach the disk only then.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(part.c_str(), path) != 0) {
        const int error = errno;
        std::remove(part.c_str());
        return read_failuref("%s: cannot be written (%s)", path, std::strerror(error));
    }
    return ReadResult{};
}

ReadResult read_whole_file(const char* path, std::vector<uint8_t>* bytes) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        ReadResult r = read_failuref("%s: cannot be opened (%s)", path, std::strerror(errno));
        r.missing = true;
        return r;
    }
    bytes->clear();
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return read_failuref("%s: cannot be read", path);
    return ReadResult{};
}

// Checks one key against its predecessor; the message names file and key.
ReadResult check_key(const SyncKey& key, const SyncKey* previous, size_t index, const char* file_name,
                     int interpolation, const char* where) {
    if (key.row < 0)
        return read_failuref("%s: %s key %zu: row %d is below 0", file_name, where, index, int(key.row));
    if (!std::isfinite(key.value))
        return read_failuref("%s: %s key %zu (row %d): the value is not a finite number", file_name, where,
                             index, int(key.row));
    if (interpolation < 0 || interpolation >= kSyncInterpolationCount)
        return read_failuref("%s: %s key %zu (row %d): interpolation %d (0 step, 1 linear, 2 smooth, 3 ramp)",
                             file_name, where, index, int(key.row), interpolation);
    // Strictly ascending rows are what the binary searches and the division in sync_keys_value
    // rest on: two keys at one row would leave a span of 0.
    if (previous && key.row <= previous->row)
        return read_failuref("%s: %s key %zu: row %d does not come after the row %d of the key before it",
                             file_name, where, index, int(key.row), int(previous->row));
    return ReadResult{};
}

}  // namespace

void sync_track_set_name(SyncTrack* track, const char* name) {
    std::snprintf(track->name, sizeof track->name, "%s", name);
}

void sync_track_set_key(SyncTrack* track, const SyncKey& key) {
    auto at = key_at_or_after(track->keys, key.row);
    if (at != track->keys.end() && at->row == key.row)
        *at = key;
    else
        track->keys.insert(at, key);
}

bool sync_track_delete_key(SyncTrack* track, int32_t row) {
    auto at = key_at_or_after(track->keys, row);
    if (at == track->keys.end() || at->row != row) return false;
    track->keys.erase(at);
    return true;
}

// The early returns at both ends also guarantee that the search below finds a key on either side,
// so next - 1 and next are valid. The last key's interpolation therefore has no effect.
float sync_keys_value(const SyncKey* keys, int count, double row) {
    if (count <= 0) return 0.0f;
    const SyncKey* end = keys + count;
    if (!(row > keys[0].row)) return keys[0].value;  // NaN too
    if (row >= end[-1].row) return end[-1].value;
    // The last key at or before the row; the row lies before the next.
    const SyncKey* next =
        std::upper_bound(keys, end, row, [](double r, const SyncKey& k) { return r < double(k.row); });
    const SyncKey& a = *(next - 1);
    const SyncKey& b = *next;
    // t runs from 0 at key a to just under 1 before key b. With keys at rows 0 and 32, row 8 gives
    // 0.25; smooth bends that to 0.0625 * 2.5 = 0.15625 and ramp to 0.0625. Values going from 1 to
    // 3 then read 1.5 linear, 1.3125 smooth and 1.125 ramp.
    double t = (row - a.row) / double(b.row - a.row);
    switch (a.interpolation) {
        case SYNC_STEP: return a.value;
        case SYNC_LINEAR: break;
        case SYNC_SMOOTH: t = t * t * (3.0 - 2.0 * t); break;
        case SYNC_RAMP: t = t * t; break;
        // A code outside the enum holds the value like step; sync_track_set_key does not check for
        // one.
        default: return a.value;
    }
    return float(a.value + (double(b.value) - a.value) * t);
}

float sync_track_value(const SyncTrack& track, double row) {
    return sync_keys_value(track.keys.data(), int(track.keys.size()), row);
}

const char* sync_interpolation_name(int interpolation) {
    return interpolation >= 0 && interpolation < kSyncInterpolationCount ? kInterpolationNames[interpolation]
                                                                          : nullptr;
}

int sync_interpolation_from_name(const char* name) {
    for (int i = 0; i < kSyncInterpolationCount; ++i)
        if (std::strcmp(name, kInterpolationNames[i]) == 0) return i;
    return -1;
}

std::string sync_track_path(const char* base, const char* track_name, const char* extension) {
    std::string path = std::string(base) + "_";
    // Bytes are read as unsigned, because a negative char would print as more than two hex digits.
    // The name "my cam" with base "show" and extension ".track" becomes "show_my-20cam.track".
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(track_name); *c; ++c) {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == '_' || *c == '-' || *c == '.';
        if (plain) {
            path += char(*c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "-%02x", unsigned(*c));
            path += hex;
        }
    }
    return path + extension;
}

ReadResult read_track_bytes(const uint8_t* data, size_t size, const char* file_name, SyncTrack* track) {
    if (size < kCountBytes)
        return read_failuref("%s: %zu bytes, shorter than the key count (4 bytes)", file_name, size);
    const uint32_t count = read_le32(data);
    const size_t room = (size - kCountBytes) / kKeyBytes;
    // The count has to match the bytes exactly, so trailing data is refused like a short file:
    // three keys need 4 + 27 = 31 bytes. This also bounds the allocation below by the real size of
    // the data, not by the number claimed.
    if (count > room || (size - kCountBytes) % kKeyBytes != 0 || count != room)
        return read_failuref("%s: the file says %u keys; its %zu bytes hold %zu keys of 9 bytes after the count",
                             file_name, count, size, room);
    std::vector<SyncKey> keys(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = data + kCountBytes + size_t(i) * kKeyBytes;
        const uint32_t row = read_le32(p);
        const uint32_t bits = read_le32(p + 4);
        SyncKey& k = keys[i];
        // Tested while still unsigned: 0x80000000 and up would turn into negative rows in the
        // cast.
        if (row > uint32_t(INT32_MAX))
            return read_failuref("%s: key %u: row %u is beyond the rows a show can have", file_name, i, row);
        k.row = int32_t(row);
        // Copies the bit pattern, so NaN and infinities get this far and are turned away by
        // check_key.
        std::memcpy(&k.value, &bits, sizeof k.value);
        k.interpolation = p[8];
        ReadResult r = check_key(k, i ? &keys[i - 1] : nullptr, i, file_name, p[8], "track");
        if (!r.ok) return r;
    }
    // Reached with every key checked, so an early return above leaves the track's old keys in
    // place.
    track->keys = std::move(keys);
    return ReadResult{};
}

std::vector<uint8_t> track_bytes(const SyncTrack& track) {
    std::vector<uint8_t> out;
    out.reserve(kCountBytes + track.keys.size() * kKeyBytes);
    put_le32(&out, uint32_t(track.keys.size()));
    for (const SyncKey& k : track.keys) {
        uint32_t bits;
        std::memcpy(&bits, &k.value, sizeof bits);
        put_le32(&out, uint32_t(k.row));
        put_le32(&out, bits);
        out.push_back(k.interpolation);
    }
    return out;
}

ReadResult read_track_file(const char* path, SyncTrack* track) {
    std::vector<uint8_t> bytes;
    ReadResult r = read_whole_file(path, &bytes);
    if (!r.ok) return r;
    return read_track_bytes(bytes.data(), bytes.size(), path, track);
}

ReadResult write_track_file(const char* path, const SyncTrack& track) {
    const std::vector<uint8_t> bytes = track_bytes(track);
    return write_whole_file(path, bytes.data(), bytes.size());
}

namespace {

// Stands in for the next start when a time lies past the last row. A single row has no measurable
// length and yields 0.
double last_row_length(const SyncRowTimes& rows) {
    return rows.count >= 2 ? rows.seconds[rows.count - 1] - rows.seconds[rows.count - 2] : 0.0;
}

}  // namespace

namespace {

// Every row of every bar in order, through `at(bar, row, &seconds)`.
template <class RowsOf, class At>
int row_starts(int bars, RowsOf rows_of, At at, double* seconds, int capacity) {
    // count is also the number of the next row, so a skipped row takes no number: starts of 0,
    // 0.12, 0.12 and 0.24 seconds give rows 0 to 2. The strict ascent lets sync_row_position
    // divide by the gap between two rows.
    int count = 0;
    for (int bar = 0; bar < bars; ++bar) {
        for (int row = 0, rows = rows_of(bar); row < rows; ++row) {
            double t = 0;
            if (count == capacity) return count;
            if (!at(bar, row, &t) || (count > 0 && t <= seconds[count - 1])) continue;
            seconds[count++] = t;
        }
    }
    return count;
}

}  // namespace

int sync_row_starts(const ModuleTiming* timing, double* seconds, int capacity) {
    return row_starts(
        module_bar_count(timing), [&](int bar) { return module_bar_rows(timing, bar); },
        [&](int bar, int row, double* t) { return module_seconds_at(timing, bar, row, t); }, seconds, capacity);
}

int sync_row_starts(const ModuleSong& song, double* seconds, int capacity) {
    return row_starts(
        song.bar_count, [&](int bar) { return int(song.bar_rows[size_t(bar)]); },
        [&](int bar, int row, double* t) {
            *t = song_row_seconds(song, bar, row);
            return *t >= 0;
        },
        seconds, capacity);
}

double sync_row_position(const SyncRowTimes& rows, double seconds) {
    if (rows.count <= 0 || !(seconds > rows.seconds[0])) return 0.0;
    const double* end = rows.seconds + rows.count;
    // With starts of 0, 0.5 and 1.5, a time of 1.0 finds row 1 and adds 0.5 / 1.0, giving 1.5. At
    // 2.0 there is no next start, so the last length of 1.0 is used and the result is 2.5. With a
    // single row the position stays at 0.
    const double* next = std::upper_bound(rows.seconds, end, seconds);
    if (next == end) {
        const double length = last_row_length(rows);
        const double past = seconds - rows.seconds[rows.count - 1];
        return double(rows.count - 1) + (length > 0.0 ? past / length : 0.0);
    }
    const double* at = next - 1;
    return double(at - rows.seconds) + (seconds - *at) / (*next - *at);
}

int32_t sync_row_nearest(const SyncRowTimes& rows, double seconds) {
    if (rows.count <= 0 || !std::isfinite(seconds) || seconds < rows.seconds[0] ||
        seconds > rows.seconds[rows.count - 1] + last_row_length(rows))
        return -1;
    const double* end = rows.seconds + rows.count;
    const double* next = std::upper_bound(rows.seconds, end, seconds);
    if (next == end) return rows.count - 1;
    const double* at = next - 1;
    // A tie goes to the earlier row because the comparison is strict: with starts 0.5 and 1.5, a
    // time of 1.0 stays on the first and 1.1 moves to the second.
    return int32_t(at - rows.seconds) + (*next - seconds < seconds - *at ? 1 : 0);
}

ReadResult read_track_text(const char* text, size_t size, const char* file_name, SyncTrack* track,
                           const SyncRowTimes* rows) {
    // Keys gather in a local track, so an error on a later line leaves the caller's keys as they
    // were.
    SyncTrack read;
    size_t pos = 0;
    int line_number = 0;
    while (pos < size) {
        size_t end = pos;
        while (end < size && text[end] != '\n') ++end;
        ++line_number;
        std::string line(text + pos, end - pos);
        pos = end + 1;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        char row_text[32], value_text[64], name[16], extra[2];
        // The widths are one below the buffer sizes, for the closing zero. The fourth field
        // catches surplus text: "32 1.5 linear x" yields 4 and is refused. A carriage return
        // counts as white space, so CRLF files read the same.
        const int fields = std::sscanf(line.c_str(), " %31s %63s %15s %1s", row_text, value_text, name, extra);
        if (fields <= 0) continue;  // blank or comment
        if (fields != 3)
            return read_failuref("%s:%d: expected \"ROW VALUE INTERPOLATION\" (for instance \"32 1.5 linear\")",
                                 file_name, line_number);
        char* stop = nullptr;
        errno = 0;
        long row = 0;
        const size_t row_length = std::strlen(row_text);
        if (row_length > 1 && row_text[row_length - 1] == 's') {
            const double at = std::strtod(row_text, &stop);
            if (stop != row_text + row_length - 1 || !std::isfinite(at) || at < 0)
                return read_failuref("%s:%d: the time \"%s\" is not a number of seconds from 0", file_name,
                                     line_number, row_text);
            if (!rows || rows->count <= 0)
                return read_failuref("%s:%d: a key at %s needs the music's rows to find its row", file_name,
                                     line_number, row_text);
            row = sync_row_nearest(*rows, at);
            if (row < 0)
                return read_failuref("%s:%d: %s is past the end of the music", file_name, line_number, row_text);
        } else {
            row = std::strtol(row_text, &stop, 10);
            // Both range tests are needed: where long has 32 bits an overflow shows up in errno
            // alone, and where it has 64 a row above INT32_MAX converts without an error.
            if (*stop || errno || row < 0 || row > INT32_MAX)
                return read_failuref("%s:%d: the row \"%s\" is not a whole number from 0", file_name,
                                     line_number, row_text);
        }
        const double value = std::strtod(value_text, &stop);
        // The limit lies just under the largest float, so the narrowing below cannot produce an
        // infinity.
        if (*stop || !std::isfinite(value) || std::fabs(value) > 3.4e38)
            return read_failuref("%s:%d: the value \"%s\" is not a number", file_name, line_number, value_text);
        const int interpolation = sync_interpolation_from_name(name);
        if (interpolation < 0)
            return read_failuref("%s:%d: the interpolation \"%s\" is none of step, linear, smooth, ramp",
                                 file_name, line_number, name);
        // Lines come in any order, and a time can land on a row already taken; inserting in place
        // sorts the keys and exposes the duplicate at once.
        auto at = key_at_or_after(read.keys, int32_t(row));
        if (at != read.keys.end() && at->row == row)
            return read_failuref("%s:%d: a second key at row %ld", file_name, line_number, row);
        read.keys.insert(at, SyncKey{int32_t(row), float(value), uint8_t(interpolation)});
    }
    track->keys = std::move(read.keys);
    return ReadResult{};
}

ReadResult read_track_text_file(const char* path, SyncTrack* track, const SyncRowTimes* rows) {
    std::vector<uint8_t> bytes;
    ReadResult r = read_whole_file(path, &bytes);
    if (!r.ok) return r;
    return read_track_text(reinterpret_cast<const char*>(bytes.data()), bytes.size(), path, track, rows);
}

std::string track_text(const SyncTrack& track) {
    std::string out = "# track " + std::string(track.name) + ": row value interpolation\n";
    char line[96];
    for (const SyncKey& k : track.keys) {
        const char* name = sync_interpolation_name(k.interpolation);
        // Nine significant digits are enough to bring a float back exactly. An unknown code is
        // written as step, in line with how sync_keys_value plays it.
        std::snprintf(line, sizeof line, "%d %.9g %s\n", int(k.row), double(k.value), name ? name : "step");
        out += line;
    }
    return out;
}

ReadResult write_track_text_file(const char* path, const SyncTrack& track) {
    const std::string text = track_text(track);
    return write_whole_file(path, text.data(), text.size());
}
