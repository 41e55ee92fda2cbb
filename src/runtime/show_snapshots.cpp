/*
 * Saves and restores the show's changing memory as raw byte copies. snapshots_begin lists the
 * memory blocks in a layout and copies them all as the initial state; later snapshots hold indices
 * into that layout and, back to back, the bytes of the blocks in use at their time. Going back
 * copies bytes to the addresses in the layout, so a block that has moved makes the layout and the
 * snapshots stale, and snapshots_relayout must run before the next restore.
 */
#include "runtime/show_snapshots.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

SnapshotStore g_snapshots;

namespace {

constexpr double kAlways = std::numeric_limits<double>::infinity();

using Places = std::unordered_map<const void*, size_t>;

// Adds a block, or widens the span of the one at the same place.
void list_block(SnapshotStore* s, Places* places, void* at, size_t bytes, double start, double end,
                bool frame_buffer = false) {
    if (!at || bytes == 0) return;
    const auto found = places->find(at);
    // Instances that draw into one picture list the same address. Windows 0.1 to 0.3 and 0.2 to
    // 0.5 merge to 0.1 to 0.5, so the block is kept as long as either may use it.
    if (found != places->end()) {
        SnapshotBlock& block = s->layout[found->second];
        block.bytes = std::max(block.bytes, bytes);
        block.first_start = std::min(block.first_start, start);
        block.last_end = std::max(block.last_end, end);
        block.frame_buffer = block.frame_buffer || frame_buffer;
        return;
    }
    places->emplace(at, s->layout.size());
    s->layout.push_back(SnapshotBlock{at, bytes, start, end, frame_buffer});
}

size_t canvas_bytes(const Canvas* c) { return c && c->pixels ? size_t(c->size) * sizeof *c->pixels : 0; }

void make_layout(SnapshotStore* s, const Show& show) {
    s->layout.clear();
    Places places;
    list_block(s, &places, show.frame_buffer ? show.frame_buffer->pixels : nullptr, canvas_bytes(show.frame_buffer),
               -kAlways, kAlways, true);
    std::vector<StateBlock> blocks;
    for (int i = 0; i < show.count; ++i) {
        const ShowInstance& in = show.instances[i];
        DemoEffect* e = in.effect;
        if (in.kind->state) {
            // The first call, without room, asks only for the number of blocks; the second fills
            // them in. The loop is held to both counts in case they differ.
            blocks.resize(static_cast<size_t>(in.kind->state(e, nullptr, 0)));
            const int n = in.kind->state(e, blocks.data(), static_cast<int>(blocks.size()));
            for (int b = 0; b < n && b < static_cast<int>(blocks.size()); ++b)
                list_block(s, &places, blocks[b].at, blocks[b].bytes, e->start, e->end);
        }
        if (in.owner >= 0) {
            // A picture it draws into: read by its owner's frames as well.
            const DemoEffect* owner = show.instances[in.owner].effect;
            list_block(s, &places, e->target->pixels, canvas_bytes(e->target), std::min(e->start, owner->start),
                       std::max(e->end, owner->end));
        }
    }
}

double position_of(const SnapshotStore& s, double ms) { return timeline_position(ms, s.seconds); }

// True when every frame drawn after the one at ms, up to a frame's time
// on, starts from a cleared frame buffer.
bool cleared_after(const SnapshotStore& s, double ms) {
    // Without a timeline the clear rule is unknown, so the frame buffer is kept.
    if (!s.timeline) return false;
    // The frame at ms is already drawn, so the test begins at the next larger position; the 2.0
    // given to nextafter only sets the direction. The stretch ends 33.3 ms later.
    const double a = position_of(s, ms);
    const double b = position_of(s, ms + 1000.0 / 30.0);
    if (!timeline_needs_clear(s.timeline, std::nextafter(a, 2.0)) || !timeline_needs_clear(s.timeline, b))
        return false;
    // The rule changes only at a section's start and just past its end.
    for (int k = 0; k < s.timeline->section_count; ++k) {
        const ShowSection& section = s.timeline->sections[k];
        // A section shorter than this stretch can lie wholly between a and b, where the tests of
        // the two ends would miss it.
        for (double p : {section.start, std::nextafter(section.end, 2.0)})
            if (p > a && p <= b && !timeline_needs_clear(s.timeline, p)) return false;
    }
    return true;
}

// Where a block comes from on going back: kHeld from the snapshot, kInitial from the initial
// state, kUnused from neither, so that it stays as it is.
enum BlockUse { kHeld, kInitial, kUnused };

BlockUse use_of(const SnapshotStore& s, const SnapshotBlock& block, double ms) {
    // The comparisons below are strict: a window that starts or ends exactly at p still has its
    // block held.
    const double p = position_of(s, ms);
    if (block.frame_buffer) return cleared_after(s, ms) ? kUnused : kHeld;
    if (block.first_start > p) return kInitial;  // no frame up to ms has touched it
    if (block.last_end < p) return kUnused;      // no frame after ms reads it
    return kHeld;
}

// every_block is for the initial snapshot, which must also hold the blocks whose windows have not
// begun.
void capture(const SnapshotStore& s, Snapshot* snap, double ms, bool every_block) {
    snap->ms = ms;
    snap->blocks.clear();
    size_t total = 0;
    for (size_t b = 0; b < s.layout.size(); ++b)
        if (every_block || use_of(s, s.layout[b], ms) == kHeld) {
            snap->blocks.push_back(static_cast<uint32_t>(b));
            total += s.layout[b].bytes;
        }
    // Sized once for all chosen blocks. Nothing but the order of the indices tells where a block's
    // bytes begin, so put_back has to add up the same sizes in the same order.
    snap->bytes.resize(total);
    size_t at = 0;
    for (uint32_t b : snap->blocks) {
        std::memcpy(snap->bytes.data() + at, s.layout[b].at, s.layout[b].bytes);
        at += s.layout[b].bytes;
    }
}

// Copies the snapshot's blocks back; `only`, when given, limits them to
// the blocks that use_of at `ms` sends to the initial state.
void put_back(const SnapshotStore& s, const Snapshot& snap, bool only_initial, double ms) {
    size_t at = 0;
    for (uint32_t b : snap.blocks) {
        const SnapshotBlock& block = s.layout[b];
        if (!only_initial || use_of(s, block, ms) == kInitial) std::memcpy(block.at, snap.bytes.data() + at, block.bytes);
        // The offset also moves past a block that was not copied, since its bytes lie in the
        // snapshot all the same.
        at += block.bytes;
    }
}

// Keeps indices 0, 2, 4 and so on: snapshots at 0, 4, 8 and 12 s become 0 and 8 s. Doubling the
// spacing stops snapshot_due from asking for the dropped ones again.
void drop_every_second(SnapshotStore* s) {
    int kept = 0;
    for (int i = 0; i < s->count; ++i) {
        if (i % 2 == 1) continue;
        // Swapping moves the buffers without copying their bytes; the dropped snapshots gather
        // behind the kept ones and are emptied below.
        if (kept != i) std::swap(s->taken[kept], s->taken[i]);
        ++kept;
    }
    for (int i = kept; i < s->count; ++i) s->taken[i] = Snapshot{};
    s->count = kept;
    s->every_ms *= 2.0;
}

size_t held_bytes(const Snapshot& snap) { return snap.bytes.size() + snap.blocks.size() * sizeof(uint32_t); }

}  // namespace

void snapshots_begin(SnapshotStore* s, const Show& show, const Timeline* timeline) {
    s->active = true;
    s->timeline = timeline;
    s->seconds = show.table.seconds;
    s->every_ms = kSnapshotEveryMs;
    for (int i = 0; i < s->count; ++i) s->taken[i] = Snapshot{};
    s->count = 0;
    make_layout(s, show);
    // The time -1 puts this state before the frames of the show, which start at 0.
    capture(*s, &s->initial, -1.0, true);
}

void snapshots_relayout(SnapshotStore* s, const Show& show) {
    if (!s->active) return;
    // The old layout's initial bytes, by place.
    struct Old {
        void* at;
        size_t bytes;
        size_t offset;
    };
    std::vector<Old> old;
    size_t offset = 0;
    for (uint32_t b : s->initial.blocks) {
        // The offsets come from the old layout's sizes, so they are worked out before make_layout
        // replaces it.
        old.push_back(Old{s->layout[b].at, s->layout[b].bytes, offset});
        offset += s->layout[b].bytes;
    }
    Snapshot before = std::move(s->initial);
    make_layout(s, show);
    capture(*s, &s->initial, -1.0, true);
    size_t at = 0;
    for (uint32_t b : s->initial.blocks) {
        const SnapshotBlock& block = s->layout[b];
        // Address and size must both match; a block that moved or changed its size keeps the bytes
        // captured just now.
        for (const Old& o : old)
            if (o.at == block.at && o.bytes == block.bytes)
                std::memcpy(s->initial.bytes.data() + at, before.bytes.data() + o.offset, o.bytes);
        at += block.bytes;
    }
    for (int i = 0; i < s->count; ++i) s->taken[i] = Snapshot{};
    s->count = 0;
    s->every_ms = kSnapshotEveryMs;
}

// Works from the back, since the snapshots are in order of time; assigning an empty one frees its
// memory.
void snapshots_drop_from(SnapshotStore* s, double ms) {
    while (s->count > 0 && s->taken[s->count - 1].ms >= ms) s->taken[--s->count] = Snapshot{};
}

bool snapshot_due(const SnapshotStore& s, double ms) {
    if (!s.active || ms < 0.0) return false;
    // Time is cut into stretches of every_ms. At 4000, the times 4100 and 7900 both fall in
    // stretch 1, so once one is taken the other is not due.
    const double slot = std::floor(ms / s.every_ms);
    for (int i = s.count - 1; i >= 0; --i)
        if (std::floor(s.taken[i].ms / s.every_ms) == slot) return false;
    return true;
}

void snapshot_take(SnapshotStore* s, double ms) {
    if (!s->active) return;
    Snapshot fresh;
    capture(*s, &fresh, ms, false);
    // The initial snapshot and the new one count towards the budget together with those already
    // taken.
    auto over = [&] {
        size_t total = held_bytes(s->initial) + held_bytes(fresh);
        for (int i = 0; i < s->count; ++i) total += held_bytes(s->taken[i]);
        return s->count == kMaxSnapshots || total > kSnapshotBudgetBytes;
    };
    while (s->count > 0 && over()) drop_every_second(s);
    if (over()) return;
    // In order of time; a later one of the same stretch is not kept.
    int at = s->count;
    while (at > 0 && s->taken[at - 1].ms > ms) --at;
    // The empty place at the end is swapped down to where the new snapshot belongs: with 4 s and
    // 12 s held, a new one at 8 s goes to index 1 and 12 s moves to index 2.
    for (int i = s->count; i > at; --i) std::swap(s->taken[i], s->taken[i - 1]);
    s->taken[at] = std::move(fresh);
    ++s->count;
}

// Searches from the newest, so the first hit is the nearest. A snapshot at exactly ms does not
// count, as the frame at ms is to be drawn again.
double snapshot_time_before(const SnapshotStore& s, double ms) {
    for (int i = s.count - 1; i >= 0; --i)
        if (s.taken[i].ms < ms) return s.taken[i].ms;
    return -1.0;
}

double snapshot_restore_before(SnapshotStore* s, double ms) {
    const Snapshot* from = nullptr;
    for (int i = s->count - 1; i >= 0 && !from; --i)
        if (s->taken[i].ms < ms) from = &s->taken[i];
    if (!from) {
        put_back(*s, s->initial, false, -1.0);
        return -1.0;
    }
    // Blocks whose windows had not begun at that time are missing from the snapshot, yet frames
    // drawn since may have changed them, so they come from the initial state.
    put_back(*s, s->initial, true, from->ms);
    put_back(*s, *from, false, from->ms);
    return from->ms;
}

size_t snapshots_bytes(const SnapshotStore& s) {
    size_t total = held_bytes(s.initial);
    for (int i = 0; i < s.count; ++i) total += held_bytes(s.taken[i]);
    return total;
}
