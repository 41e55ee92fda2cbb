// show_file.h - reads a show file (TOML, written by hand) into a ShowTable.
//
//   ShowTable* table = new ShowTable;
//   ShowFilePlaces places;
//   ShowFileError error;
//   const ShowKinds kinds{registry, registry_count};         // effects/kinds.h
//   ReadResult r = read_show_file("shows/mine.toml", kinds, table, &places, &error);
//   // or read_show_text(text, "mine.toml", ...) for a file already in memory
//
// The file, key by key ("#" starts a comment; times are seconds unless a
// table says otherwise):
//
//   module = "&glimmer.mo3"          # the music, a file of the data set
//   seconds = 243.0                  # the show's length
//   loading_picture = "LOADING.JPG"  # shown while the rest loads (optional)
//
//   [[section]]                      # in order of their starts
//   name = "intro"                   # optional; windows may name it
//   start = 0.0                      # a bound: seconds, or a table:
//   end = { position = 0.0399 }      #   { position = P }: P of the show's length
//   clear = "section"                #   { start_of = "NAME" } or { end_of = "NAME" },
//                                    #   plus `position = P` or `seconds = S` (optional)
//                                    # clear: "none" (default), "section", "to_next"
//   [[instance]]                     # in layer order
//   name = "feature_pictures[0]"     # unique
//   kind = "picture"                 # a kind of the registry
//   files = ["FEAT1.JPG"]            # as many as the kind reads
//   target = { picture = "logo_wave" }    # default "frame_buffer", or
//                                    #   { texture = "efx.jpg", of = "scene1" }
//   window = { section = "intro", from = 0.5, to = 1.0 }   # fractions (default 0 and 1);
//                                    #   section by name or number, or
//                                    #   { seconds = [9.7, 46.1] } or
//                                    #   { bars = [[4, 0], [19, 0]] }  (bar, row of the module)
//   operation = "blit_blend"         # optional: the kind's first one
//   params = { mode = 70, keys = [[0, 180, 30, 1, 1], [1, 180, 30, 1, 1]] }
//
// A parameter is a number, a list of numbers, or a list of groups (lists
// of the parameter's group size), checked against the kind's declaration;
// in a live parameter any number may be { track = "NAME" }: it follows
// that track (the table's tracks, keys and uses), whose keys are read
// from BASE_NAME.keys beside the show file, or else BASE_NAME.track
// (sync_track_path; BASE is the show file's name without ".toml"), on
// the rows of the module, which is read then;
// parameters left out take their defaults, and one without a default must
// be given. Windows given in seconds or bars are stored as positions
// (kWindowPositions); section fractions keep their section.
//
// Every fault is refused, the first one found: the message is
// "FILE:LINE:COLUMN: KEY: what was expected", and *error holds its parts
// (line and column from 1; 0 when the fault belongs to the whole file).
// Refused: a file that is not TOML, unknown keys, values of the wrong type
// or out of range, an unknown kind, operation or parameter, a parameter
// without a default left out, a window reversed or outside the show, a bar
// and row the module does not reach, a module that cannot be read (read
// only when a window is in bars: without them the show plays, silent if
// the music is missing, as the show always has), a
// target naming no instance, itself, an instance with no picture, or
// making a cycle, two instances or sections of one name, names and file
// names too long for the table, more sections or instances than it holds;
// a track on a parameter that is not live, a track file missing, damaged
// or cut (named, at the place of the track), more tracks or keys than the
// table holds.
// On a failure *table is left in an unspecified state.
//
// *places gets where each instance and its files stand, so that a load
// that fails later (a missing file) can be reported at its place.
#pragma once

#include <string>

#include "platform/message.h"
#include "timeline/effect_kind.h"
#include "timeline/show_table.h"

struct ShowKinds {
    const EffectKind* const* kinds;
    int count;
};

constexpr int kShowErrorKeyCapacity = 96;
constexpr int kShowErrorTextCapacity = 256;

struct ShowFileError {
    char file[kShowFileCapacity * 2] = {};
    int line = 0;
    int column = 0;
    char key[kShowErrorKeyCapacity] = {};       // "instance[3].params.mode"
    char expected[kShowErrorTextCapacity] = {};  // what would have been right
};

struct ShowPlace {
    int line = 0;
    int column = 0;
};

struct ShowFilePlaces {
    ShowPlace entries[kMaxShowEntries];  // the instance's table
    ShowPlace files[kMaxShowEntries];    // its `files` key (else the table)
};

ReadResult read_show_file(const char* path, const ShowKinds& kinds, ShowTable* table, ShowFilePlaces* places,
                          ShowFileError* error);
// The tracks' files are read from `track_folder` when one is given (a
// program that entered its data directory since it read the text), else
// from the show file's folder.
ReadResult read_show_text(const std::string& text, const char* file_name, const ShowKinds& kinds,
                          ShowTable* table, ShowFilePlaces* places, ShowFileError* error,
                          const char* track_folder = nullptr);

// The bytes of a show file ("PATH: cannot read the show file", missing).
ReadResult read_show_bytes(const char* path, std::string* text);

// "FILE:LINE:COLUMN: " + text, for a failure found after the reading (a
// kind's load) at a place of the file.
ReadResult show_failure_at(const char* file_name, ShowPlace place, const char* text);

// The names of the clear rules in a show file, by ClearRule.
constexpr const char* kClearRuleNames[] = {"none", "section", "to_next"};

// The kind of that name, or null.
const EffectKind* show_kind(const ShowKinds& kinds, const char* name);
