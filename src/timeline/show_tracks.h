// show_tracks.h - the playing show's tracks: their keys (a SyncSession,
// which a sync editor may edit), where the music's rows start, and which
// number of which live parameter each track drives.
//
//   ShowTracks& t = g_show.tracks;                 // runtime/show.h fills it
//   show_tracks_apply(t, seconds);                 // before a frame's effects
//   double row = show_tracks_row(t, seconds);      // the fractional row playing
//   double at = show_tracks_row_seconds(t, 128);   // where row 128 starts
//
// The show applies the tracks itself at the start of every frame it
// draws (draw_frame), live, offline and in the page alike, at the frame's
// time (its position times the show's length): a key edited in the
// session shows in the next frame drawn. Applying sets every bound
// parameter through its declaration, allocating nothing.
#pragma once

#include <cstdint>

#include "timeline/demo_effect.h"
#include "timeline/effect_kind.h"
#include "timeline/show_table.h"
#include "timeline/sync_session.h"
#include "timeline/sync_track.h"

constexpr int kShowBindingCapacity = kShowTrackUseCapacity;

// A track driving one number of a live parameter of an instance.
struct TrackBinding {
    DemoEffect* effect = nullptr;
    const ParamDecl* decl = nullptr;
    int number = 0;  // which number of the parameter's value
    int track = 0;   // index in the session
};

struct ShowTracks {
    SyncSession session;  // every track the show names, in the order first named
    TrackBinding bindings[kShowBindingCapacity];
    int binding_count = 0;
    SyncRowTimes rows;    // the module's row starts (held by the show's table)
};

// A track's value as a number of the parameter: held in its range,
// whole numbers the nearest (halves up).
double show_track_number(const ParamDecl& decl, double value);
// A track of a show's table at a row.
double show_track_value(const ShowTable& table, int track, double row);

// The fractional row playing at a time of the song (sync_row_position).
double show_tracks_row(const ShowTracks& tracks, double seconds);
// Where a row starts; rows past the last go on at the last row's length,
// and a show without rows counts none (0).
double show_tracks_row_seconds(const ShowTracks& tracks, uint32_t row);
// Every binding's track at the row playing, set into its parameter (the
// other numbers of the value as the instance holds them).
void show_tracks_apply(const ShowTracks& tracks, double seconds);
