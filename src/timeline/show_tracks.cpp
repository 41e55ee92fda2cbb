// show_tracks.cpp - the playing show's tracks set into their parameters.
#include "timeline/show_tracks.h"

#include <cmath>

double show_track_number(const ParamDecl& decl, double value) {
    double v = value;
    if (!(v >= decl.low)) v = decl.low;  // not a number too
    if (v > decl.high) v = decl.high;
    // Rounding follows the clamp, so with whole bounds the result stays in range: with a high of
    // 10, 10.7 is held to 10 first. 2.5 becomes 3 and -2.5 becomes -2.
    if (decl.type == PARAM_INT) v = std::floor(v + 0.5);
    return v;
}

double show_track_value(const ShowTable& table, int track, double row) {
    const ShowTrack& t = table.tracks[track];
    return sync_keys_value(table.track_keys + t.first_key, t.key_count, row);
}

double show_tracks_row(const ShowTracks& tracks, double seconds) { return sync_row_position(tracks.rows, seconds); }

double show_tracks_row_seconds(const ShowTracks& tracks, uint32_t row) {
    const SyncRowTimes& rows = tracks.rows;
    if (rows.count == 0) return 0.0;
    if (row < uint32_t(rows.count)) return rows.seconds[row];
    const double last = rows.seconds[rows.count - 1];
    // Starts 0, 0.5 and 1.0 put row 5 at 1.0 + 0.5 * 3 = 2.5. With a single row the length is 0,
    // so later rows share its start.
    const double length = rows.count > 1 ? last - rows.seconds[rows.count - 2] : 0.0;
    return last + length * double(row - uint32_t(rows.count - 1));
}

void show_tracks_apply(const ShowTracks& tracks, double seconds) {
    if (tracks.binding_count == 0) return;
    const double row = show_tracks_row(tracks, seconds);
    for (int b = 0; b < tracks.binding_count; ++b) {
        const TrackBinding& binding = tracks.bindings[b];
        ParamValue value;
        // The current value is read first because set takes the whole value: only the bound number
        // is replaced. A binding whose number lies beyond the value's count is skipped.
        binding.decl->get(binding.effect, &value);
        if (binding.number >= value.count) continue;
        value.numbers[binding.number] =
            show_track_number(*binding.decl, sync_track_value(tracks.session.tracks[binding.track], row));
        binding.decl->set(binding.effect, value);
    }
}
