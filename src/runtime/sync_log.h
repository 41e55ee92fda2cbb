// sync_log.h - measures picture against sound during a live run.
//
// With MG_SYNC_LOG=FILE in the environment, the shell writes one line per
// frame (at most one per 10 ms) to FILE after the show starts:
//
//   wall_s timeline_s module_s
//
// wall_s: seconds of the system clock since the music started; timeline_s:
// the timeline's time after the frame (p x 243); module_s: the module's
// own position (libopenmpt's) at that moment as the listener hears it: its
// position after the last buffer handed to the device, less that buffer
// and the one the device holds, plus the time since (at most a buffer).
// At the end a summary line "# offset ..." gives the spread of
// timeline_s - module_s and of wall_s - module_s (what a timeline run by
// the system clock would have shown).
#pragma once

// Opens the log when MG_SYNC_LOG names a file; call as the music starts.
void sync_log_begin();
void sync_log_frame();
// Writes the summary and closes the log.
void sync_log_end();
