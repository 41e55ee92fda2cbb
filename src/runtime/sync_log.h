// sync_log.h - measures picture against sound during a live run.
//
// With MG_SYNC_LOG=FILE in the environment, the shell writes one line per
// frame (at most one per 10 ms) to FILE after the show starts:
//
//   wall_s clock_s frame_s module_s
//
// wall_s: the show's seconds where the music last started (0, the --start
// point, or where the player resumed) plus the system clock's seconds
// since then; clock_s:
// the time the timeline's clock reads now; frame_s: the time of the frame
// just presented (its p x 243, read at the end of the frame before);
// module_s: the module's own position (libopenmpt's) now, as the listener
// hears it: its position after the last buffer handed to the device, less
// that buffer and the one the device holds, plus the time since (at most
// a buffer). At the end a summary line "# ..." gives the spread of
// clock_s - module_s, frame_s - module_s and wall_s - module_s (what a
// timeline run by the system clock would have shown).
#pragma once

// Opens the log when MG_SYNC_LOG names a file; call as the music starts.
void sync_log_begin();
// The music starts again from `seconds` of the show (a start point, a
// resume): the system clock is measured from here on.
void sync_log_start_at(double seconds);
// After a frame drawn at position frame_p has been presented.
void sync_log_frame(double frame_p);
// Writes the summary and closes the log.
void sync_log_end();
