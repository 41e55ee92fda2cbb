// show_table.h - a show as data: its sections with their clear rule and
// its instances in layer order, each with its kind, files, target, window,
// parameters and dispatch operation. The default show is one such table
// (runtime/default_show.cpp); the set-up (runtime/show.h) builds the
// instances from whichever table it is given.
//
//   ShowTable t{};
//   t.sections[t.section_count++] = {0.0, 0.0399, CLEAR_NONE};
//   ShowEntry& e = t.entries[t.entry_count++];
//   e = show_entry("logo_wave", "qwave2d", {0, 0.0, 1.0}, {"vavudu.jpg"});
//   ShowEntry& f = t.entries[t.entry_count++];
//   f = show_entry("feature_pictures[0]", "picture", {0, 0.5, 1.0}, {"FEAT1.JPG"},
//                  target_picture("logo_wave"),
//                  {{"mode", {70}}, {"keys", {0, 180, 30, 1, 1, 1, 180, 30, 1, 1}}});
//
// A window inside a section [a, b] is [lerp(a, b, f0), lerp(a, b, f1)] with
// lerp(a, b, f) = a + (b - a) * f in double, so moving a section moves all
// that lies in it; fractions outside [0, 1] reach past the section.
// The sections and their clear rule are the timeline's (timeline.h).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "timeline/effect_kind.h"
#include "timeline/sync_session.h"
#include "timeline/sync_track.h"

constexpr int kShowNameCapacity = 32;   // instance, kind, parameter and operation names
constexpr int kShowFileCapacity = 64;   // file names
constexpr int kShowEntryFiles = 2;
constexpr int kShowEntryParams = 6;
constexpr int kMaxShowEntries = kMaxDispatchEntries;

enum TargetKind : uint8_t {
    TARGET_FRAME_BUFFER,
    TARGET_PICTURE,  // the picture of another instance
    TARGET_TEXTURE,  // a texture, by name, of another instance (a scene)
};

struct ShowTarget {
    TargetKind kind = TARGET_FRAME_BUFFER;
    char instance[kShowNameCapacity] = {};
    char picture[kShowFileCapacity] = {};  // TARGET_TEXTURE: the texture's name
};

// A window's section, or kWindowPositions: f0 and f1 are then positions
// of the show (a show file's windows in seconds or in bars and rows).
constexpr int kWindowPositions = -1;

struct ShowWindow {
    int section = 0;
    double f0 = 0.0;
    double f1 = 1.0;
};

struct ShowParam {
    char name[kShowNameCapacity] = {};
    ParamValue value;
};

struct ShowEntry {
    char name[kShowNameCapacity] = {};  // "scene1_strips[0]": unique in the show
    char kind[kShowNameCapacity] = {};  // an EffectKind's name
    ShowWindow window;
    char files[kShowEntryFiles][kShowFileCapacity] = {};
    int file_count = 0;
    ShowTarget target;
    ShowParam params[kShowEntryParams];
    int param_count = 0;
    char operation[kShowNameCapacity] = {};  // "": the kind's first operation
};

// Tracks: a number of a live parameter may follow a track of keys on the
// module's rows instead of a constant. The table holds every track it
// names with its keys, read from the track files beside the show file,
// and the rows' start times of its module.
constexpr int kShowTrackCapacity = kSyncTrackCapacity;
constexpr int kShowTrackKeyCapacity = 8192;   // keys of all tracks together
constexpr int kShowTrackUseCapacity = 64;       // numbers following tracks
constexpr int kShowRowCapacity = 16384;       // rows of the module

struct ShowTrack {
    char name[kSyncNameCapacity] = {};
    int first_key = 0;  // in ShowTable::track_keys
    int key_count = 0;
};

// Number `number` of parameter `param` of entry `entry` follows track `track`.
struct ShowTrackUse {
    int entry = 0;
    char param[kShowNameCapacity] = {};
    int number = 0;
    int track = 0;
};

struct ShowTable {
    double seconds = 243.0;  // the timeline's length
    char module[kShowFileCapacity] = {};           // the music, passed to the music layer so
    char loading_picture[kShowFileCapacity] = {};  // shown while the rest loads
    ShowSection sections[kMaxShowSections];
    int section_count = 0;
    ShowEntry entries[kMaxShowEntries];  // in layer (dispatch) order
    int entry_count = 0;

    char track_base[kSyncBaseCapacity] = {};  // "DIR/BASE": the tracks' files are BASE_NAME.keys / .track
    ShowTrack tracks[kShowTrackCapacity];
    int track_count = 0;
    SyncKey track_keys[kShowTrackKeyCapacity];
    int track_key_count = 0;
    ShowTrackUse track_uses[kShowTrackUseCapacity];
    int track_use_count = 0;
    double row_seconds[kShowRowCapacity] = {};   // the start of every row, when the show has tracks
    int row_count = 0;
};

// Copies text into a fixed field, cut to fit; false when it was cut.
bool show_copy_name(char* field, int capacity, const char* text);
template <int N>
bool show_copy_name(char (&field)[N], const char* text) {
    return show_copy_name(field, N, text);
}

ShowTarget target_frame_buffer();
ShowTarget target_picture(const char* instance);
ShowTarget target_texture(const char* instance, const char* picture);

struct ShowParamText {
    const char* name;
    ParamValue value;
};

// One entry from its parts (names longer than their fields are cut).
ShowEntry show_entry(const char* name, const char* kind, ShowWindow window,
                     std::initializer_list<const char*> files = {},
                     ShowTarget target = ShowTarget{},
                     std::initializer_list<ShowParamText> params = {},
                     const char* operation = "");

// lerp(a, b, f) = a + (b - a) * f.
double section_lerp(double a, double b, double f);
// The entry's window in positions (kWindowPositions: f0 and f1 as they
// are); section numbers outside the table give [2, 2], a window never
// reached.
void show_window(const ShowTable& table, const ShowWindow& window, double* start, double* end);

// The entry of that name, or -1.
int show_find_entry(const ShowTable& table, const char* name);
