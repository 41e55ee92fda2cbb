// show.h - the show built from a table: one instance per entry, made by
// its kind, in the table's (layer) order.
//
//   build_show(g_display.frame_buffer);              // the default show
//   build_dispatch_list(&g_timeline);                // entries and sections
//   DemoEffect* wave = show_instance("logo_wave");
//   const ShowInstance& i = g_show.instances[show_instance_index("scene4")];
//
// build_show gives every entry, in table order, its window, its target,
// its parameters (the kind's defaults, then the entry's), its files
// (the kind's checked load) and its start; an entry whose target is the
// picture of another entry is built after that one. A failure ends the
// program with its message, except a file of a kind whose files are
// optional (picture layers), which only leaves that instance empty; one
// line on standard error names it. Set-up texts of the default show:
// "qwave2D error: texture not found", "File .3DS e .Q3D not present!",
// "warmhole error: texture not found", "water error: texture not found",
// "SCENA1: the scene has no picture "efx.jpg" (a texture of its materials
// file), which the show draws into".
//
// The player and tools use the pieces: reload an entry, ask which
// entries read a file, name an effect.
#pragma once

#include "display/canvas.h"
#include "platform/message.h"
#include "timeline/effect_kind.h"
#include "timeline/show_table.h"
#include "timeline/show_tracks.h"
#include "timeline/timeline.h"

struct ShowInstance {
    const ShowEntry* entry = nullptr;  // in g_show.table
    const EffectKind* kind = nullptr;
    DemoEffect* effect = nullptr;
    int owner = -1;         // the instance whose picture is the target; -1: the frame buffer
    bool left_out = false;  // read in part by a failed load: not drawn until one succeeds
};

struct Show {
    ShowTable table;
    ShowInstance instances[kMaxShowEntries];
    int count = 0;
    Canvas* frame_buffer = nullptr;
    // The table's tracks bound to their instances' parameters; applied
    // by every frame drawn (build_dispatch_list hooks them into draw_frame).
    ShowTracks tracks;
};

extern Show g_show;

// The show the program plays: the default one unless another was given.
const ShowTable& default_show_table();
const ShowTable& show_to_play();
void set_show_to_play(const ShowTable* table);  // null: the default again

// Builds the table's instances for the frame buffer (see above).
void build_show(Canvas* frame_buffer, const ShowTable& table = show_to_play());
// The dispatch list in table order, and the table's sections.
void build_dispatch_list(Timeline* timeline);

// By name; -1 or null when the show has none.
int show_instance_index(const char* name);
DemoEffect* show_instance(const char* name);
// The entry's name; "?" for an effect of no entry.
const char* show_effect_name(const DemoEffect* effect);
// The index of the instance that holds the effect, or -1.
int show_index_of(const DemoEffect* effect);

// What an instance's target resolves to now: the frame buffer, or the
// picture its owner hands out. Failure: the owner has no such picture.
ReadResult show_resolve_target(const Show& show, int index, Canvas** canvas);

// The instances whose kind reads the file (names ignore case), in order.
int show_readers_of(const Show& show, const char* file, int* indices, int capacity);

// Loads the instance's files again through its kind, then gives every
// instance that draws into one of its pictures its target again (and its
// start when the target changed). Failure: the kind's message; the old
// data stays, or, for a kind whose failed loads leave it read in part,
// the instance is left out of the dispatch until a load succeeds.
ReadResult show_reload(Show* show, int index, Timeline* timeline);

// Takes a new table for the playing show (a show file saved under --dev):
// each instance keeps its effect and gets the new window, parameters and
// operation; then the dispatch list and the sections again. Refused,
// nothing changed: a table with other instances (added, removed, renamed,
// another kind, other files or another target), another length or module,
// or a parameter that may not change while the show plays given another
// value; the message says which.
ReadResult show_apply(Show* show, const ShowTable& next, Timeline* timeline);

// The line that names a picture a kind with optional files could not
// open: "demo: cannot open the picture "FILE"; its layer is left out".
void report_left_out(const char* file);

// The label a message about the instance starts with: its first file
// ("SCENA5", "vavudu.jpg"), or its name when it reads none.
const char* show_label(const Show& show, int index);
