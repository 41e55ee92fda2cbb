// show_snapshots.h - the state of the show at moments of its time, so
// that it can go back without playing again from its start.
//
//   SnapshotStore& s = g_snapshots;
//   snapshots_begin(&s, g_show);                // after build_show: the initial state
//   ... after drawing the frame at ms:
//   if (snapshot_due(s, ms)) snapshot_take(&s, ms);
//   ... going back to t:
//   const double from = snapshot_restore_before(&s, t);   // the show as after the frame at `from`
//   ... draw the frames after `from`
//
// The state is the blocks every instance's kind lists (timeline/effect_kind.h),
// the pixels of every target (the pictures instances draw into, of their
// owners) and the frame buffer. A snapshot holds only the blocks whose
// instances have begun and not ended at its time: those none has begun
// come back from the initial state, those all have ended are never read
// again. The frame buffer is left out where the frames that follow clear
// it anyway.
//
// Bounds: one snapshot per kSnapshotEveryMs of show time, at most
// kMaxSnapshots, and at most kSnapshotBudgetBytes in all; when a new one
// would pass either, every second one is dropped (the spacing doubles).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/show.h"

constexpr double kSnapshotEveryMs = 4000.0;
constexpr int kMaxSnapshots = 64;
constexpr size_t kSnapshotBudgetBytes = size_t(48) << 20;

struct SnapshotBlock {
    void* at = nullptr;
    size_t bytes = 0;
    double first_start = 0.0;  // the earliest window start of those that list it
    double last_end = 0.0;     // the latest window end
    bool frame_buffer = false;
};

struct Snapshot {
    double ms = -1.0;               // the state after the frame at ms
    std::vector<uint32_t> blocks;   // the blocks held, in layout order
    std::vector<uint8_t> bytes;
};

struct SnapshotStore {
    bool active = false;
    const Timeline* timeline = nullptr;  // the clear rule
    double seconds = 243.0;
    std::vector<SnapshotBlock> layout;  // made at the start and after a reload
    Snapshot initial;                 // every block, before the first frame
    Snapshot taken[kMaxSnapshots];    // in order of time
    int count = 0;
    double every_ms = kSnapshotEveryMs;
};

extern SnapshotStore g_snapshots;

// The layout of the show's state and the initial snapshot; drops the others.
void snapshots_begin(SnapshotStore* store, const Show& show, const Timeline* timeline);
// After a reload: the layout again. Blocks that kept their place keep
// their initial bytes; new ones take what they hold now (the state of a
// fresh load). Every snapshot after the initial one is dropped.
void snapshots_relayout(SnapshotStore* store, const Show& show);

// Drops the snapshots of frames at or after ms (what the show draws from
// there has changed).
void snapshots_drop_from(SnapshotStore* store, double ms);

// True when no snapshot holds the stretch of show time of ms yet.
bool snapshot_due(const SnapshotStore& store, double ms);
// The state now, as after the frame at ms (later than every held one,
// or in a stretch none holds).
void snapshot_take(SnapshotStore* store, double ms);

// Puts back the latest state from before ms (the initial one when no
// snapshot is older) and returns its time (-1 for the initial state).
double snapshot_restore_before(SnapshotStore* store, double ms);
// The time of the snapshot snapshot_restore_before would use.
double snapshot_time_before(const SnapshotStore& store, double ms);

// The bytes held by every snapshot, the initial one included.
size_t snapshots_bytes(const SnapshotStore& store);
