// The player's live reload: a file written in the data directory is loaded
// again by every instance that reads it, first in a child process.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/child_process.h"
#include "runtime/player_state.h"
#include "runtime/show.h"
#include "runtime/show_snapshots.h"
#include "timeline/timeline.h"

namespace {

constexpr double kReloadQuietSeconds = 0.1;  // an editor's writes come in bursts
constexpr int kChildSeconds = 10;             // a reader that hangs is given up
constexpr int kCheckPoints = 32;              // frames across the window drawn in the check

// The reload and frames drawn with it, in a child process: whatever the
// file holds can only end the child. The instance is also drawn at points
// across its window, so a file that breaks a later frame is caught too.
bool check_in_child(void* context) {
    const int index = *static_cast<const int*>(context);
    const ReadResult read = show_reload(&g_show, index, &g_timeline);
    if (!read.ok) {
        std::fprintf(stderr, "%s\n", read.message);
        return false;
    }
    const ShowInstance& in = g_show.instances[index];
    const DispatchOperation operation = find_operation(*in.kind, in.entry->operation);
    DemoEffect* e = in.effect;
    for (int k = 0; k <= kCheckPoints; ++k) operation(e, section_lerp(e->start, e->end, double(k) / kCheckPoints));
    draw_frame(g_position);
    return true;
}

}  // namespace

void player_set_message(int instance, const std::string& text) {
    int slot = 0;
    while (slot < g_player.message_count && g_player.messages[slot].instance != instance) ++slot;
    if (text.empty()) {
        if (slot == g_player.message_count) return;
        std::copy(g_player.messages + slot + 1, g_player.messages + g_player.message_count, g_player.messages + slot);
        --g_player.message_count;
        return;
    }
    if (slot == g_player.message_count) {
        if (slot == kPlayerMaxMessages) slot = kPlayerMaxMessages - 1;  // the newest replaces the last
        else ++g_player.message_count;
    }
    g_player.messages[slot].instance = instance;
    std::snprintf(g_player.messages[slot].text, kPlayerMessageChars, "%s", text.c_str());
}

int reload_targets_of(const char* file, int* instances, int capacity) {
    return show_readers_of(g_show, file, instances, capacity);
}

bool reload_target(int index, std::string* message) {
    int context = index;
    if (!run_in_child(check_in_child, &context, kChildSeconds, message)) return false;
    const ReadResult read = show_reload(&g_show, index, &g_timeline);
    // The state's layout follows what was loaded.
    snapshots_relayout(&g_snapshots, g_show);
    if (read.ok) return true;
    // The file changed again after the check.
    *message = read.message;
    if (g_show.instances[index].left_out) *message += " (left out until it loads)";
    return false;
}

void collect_changes() {
    if (!g_player.watching) return;
    char name[kWatchNameCapacity];
    while (file_watch_next(&g_player.watch, name)) {
        g_player.last_change = player_now_seconds();
        bool known = false;
        for (int i = 0; i < g_player.pending_count; ++i) known = known || std::strcmp(g_player.pending[i], name) == 0;
        if (!known && g_player.pending_count < kMaxReloadFiles)
            std::memcpy(g_player.pending[g_player.pending_count++], name, kWatchNameCapacity);
    }
}

void process_changes() {
    if (g_player.pending_count == 0 || player_now_seconds() - g_player.last_change < kReloadQuietSeconds) return;
    bool done[kMaxShowEntries] = {};
    bool changed = false;
    for (int n = 0; n < g_player.pending_count; ++n) {
        int readers[kMaxShowEntries];
        const int count = reload_targets_of(g_player.pending[n], readers, kMaxShowEntries);
        for (int i = 0; i < count; ++i) {
            const int index = readers[i];
            if (done[index]) continue;
            done[index] = true;
            std::string message;
            const std::string label = show_label(g_show, index);
            const double t0 = player_now_seconds();
            if (reload_target(index, &message)) {
                player_set_message(index, "");
                changed = true;
                std::fprintf(stderr, "morrowglint: %s loaded again (%.0f ms)\n", label.c_str(),
                             (player_now_seconds() - t0) * 1000.0);
            } else {
                player_set_message(index, label + ": " + message);
                std::fprintf(stderr, "morrowglint: %s kept: %s\n", label.c_str(), message.c_str());
            }
        }
    }
    g_player.pending_count = 0;
    // A paused show shows the new version of the same frame.
    if (changed && g_player.paused) draw_frame(timeline_position(g_player.shown_ms, g_show.table.seconds));
}
