/*
 * Turns a show table into running effects and keeps them in step with later changes to files and
 * table. build_show() copies the table into g_show, sets up its instances and binds the tracks to
 * their parameters; build_dispatch_list() then hands effects, operations and sections to the
 * timeline, so it has to come after. While the show plays, show_reload() loads one instance's
 * files again and show_apply() takes over an edited table, both working on the effects that exist
 * instead of making new ones. Faults during set-up go to exit_on_failure(), while faults in a
 * reload or a changed table are returned to the caller.
 */
#include "runtime/show.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "effects/kinds.h"
#include "runtime/show_files.h"

Show g_show;

namespace {

// Null means that the default show file's table is played.
const ShowTable* g_to_play = nullptr;

// Stands in for the operation of an instance that is left out: its timeline entry stays in place
// and draws nothing.
void dispatch_left_out(DemoEffect*, double) {}

ReadResult entry_failure(const ShowEntry& e, const char* what) {
    return read_failuref("show: %s: %s", e.name, what);
}

// What the table itself may get wrong: the kind, files, parameters,
// operation and section of an entry.
ReadResult check_entry(const ShowTable& table, const ShowEntry& e, const EffectKind* kind) {
    // The kind is tested first because the checks after it read its declarations. A failure names
    // the entry and stops at the first fault found.
    char text[160];
    if (!kind) {
        std::snprintf(text, sizeof text, "no kind of effect is called \"%s\"", e.kind);
        return entry_failure(e, text);
    }
    if (e.file_count < kind->min_files || e.file_count > kind->max_files) {
        if (kind->min_files == kind->max_files)
            std::snprintf(text, sizeof text, "a %s reads %d file%s (%s), not %d", kind->name, kind->min_files,
                          kind->min_files == 1 ? "" : "s", kind->files_meaning, e.file_count);
        else
            std::snprintf(text, sizeof text, "a %s reads %d to %d files (%s), not %d", kind->name, kind->min_files,
                          kind->max_files, kind->files_meaning, e.file_count);
        return entry_failure(e, text);
    }
    for (int p = 0; p < e.param_count; ++p) {
        const ParamDecl* decl = find_param(*kind, e.params[p].name);
        if (!decl) {
            std::snprintf(text, sizeof text, "a %s has no parameter \"%s\"", kind->name, e.params[p].name);
            return entry_failure(e, text);
        }
        const ReadResult checked = check_param(*decl, e.params[p].value);
        if (!checked.ok) return entry_failure(e, checked.message);
    }
    if (!find_operation(*kind, e.operation)) {
        std::snprintf(text, sizeof text, "a %s has no operation \"%s\"", kind->name, e.operation);
        return entry_failure(e, text);
    }
    // kWindowPositions marks a window that refers to no section. Other values are indices, so a
    // show with 4 sections accepts 0 to 3.
    if (e.window.section != kWindowPositions && (e.window.section < 0 || e.window.section >= table.section_count)) {
        std::snprintf(text, sizeof text, "the show has no section %d", e.window.section);
        return entry_failure(e, text);
    }
    return ReadResult{};
}

// Goes through the kind's declarations and not the entry's list, so a parameter the entry doesn't
// give is set to its default. show_apply() relies on this: a line taken out of the table puts the
// default back instead of leaving the old value.
void apply_params(const ShowInstance& in) {
    const EffectKind& kind = *in.kind;
    for (int p = 0; p < kind.param_count; ++p) {
        const ParamDecl& decl = kind.params[p];
        const ShowParam* given = nullptr;
        for (int q = 0; q < in.entry->param_count; ++q)
            if (std::strcmp(in.entry->params[q].name, decl.name) == 0) given = &in.entry->params[q];
        decl.set(in.effect, given ? given->value : param_default(decl));
    }
}

// Progress of the recursive set-up. An entry is busy while the owner of its target is being set
// up, and done once its own set-up has finished.
struct Builder {
    Show* show;
    bool done[kMaxShowEntries] = {};
    bool busy[kMaxShowEntries] = {};
};

// Sets entry i up, after the entry whose picture it draws into.
void set_up(Builder* b, int i) {
    Show& show = *b->show;
    // build_show() also comes to entries that were already set up as the owner of an earlier one's
    // target; a second pass would make another effect for them.
    if (b->done[i]) return;
    const ShowEntry& e = show.table.entries[i];
    ShowInstance& in = show.instances[i];
    in.entry = &e;
    in.kind = find_kind(e.kind);
    exit_on_failure(check_entry(show.table, e, in.kind));
    if (e.target.kind != TARGET_FRAME_BUFFER) {
        in.owner = show_find_entry(show.table, e.target.instance);
        // The busy test catches circles. If A draws into B and B into A, set_up(A) marks A busy
        // and calls set_up(B), which finds its owner A busy and fails here instead of recursing
        // without end.
        if (in.owner < 0 || in.owner == i || b->busy[in.owner]) {
            char text[120];
            std::snprintf(text, sizeof text, "its target \"%s\" is no other instance drawn before it",
                          e.target.instance);
            exit_on_failure(entry_failure(e, text));
        }
        b->busy[i] = true;
        // The owner must be complete first, since show_resolve_target() below asks its effect for
        // the picture to draw into.
        set_up(b, in.owner);
        b->busy[i] = false;
    }
    // Effects come from a limited supply for each kind, and null means that the supply is used up.
    in.effect = in.kind->make();
    if (!in.effect) {
        char text[120];
        std::snprintf(text, sizeof text, "the show has more than %d of kind \"%s\"", in.kind->capacity,
                      in.kind->name);
        exit_on_failure(entry_failure(e, text));
    }
    double start = 0.0, end = 0.0;
    show_window(show.table, e.window, &start, &end);
    // Window, target and parameters are given before load and start run, so both can work from
    // them.
    in.effect->set_window(start, end);
    Canvas* target = nullptr;
    exit_on_failure(show_resolve_target(show, i, &target));
    in.effect->set_target(target);
    apply_params(in);
    if (in.kind->load) {
        const ReadResult read = in.kind->load(in.effect, e);
        // A missing file is forgiven where the kind declares its files optional: it is reported
        // and set-up goes on. Other read failures are passed to exit_on_failure().
        if (read.missing && in.kind->optional_files)
            report_left_out(e.files[0]);
        else
            exit_on_failure(read);
    }
    if (in.kind->start) exit_on_failure(in.kind->start(in.effect));
    b->done[i] = true;
}

// Both the full dispatch list and single updates get their operation here, so an instance left out
// stays so when show_apply() rebuilds the list.
DispatchOperation operation_of(const ShowInstance& in) {
    return in.left_out ? dispatch_left_out : find_operation(*in.kind, in.entry->operation);
}

// Exchanges the operation in place, which keeps the drawing order. Without a timeline there is
// nothing to update.
void update_dispatch(const ShowInstance& in, Timeline* timeline) {
    if (!timeline) return;
    for (int t = 0; t < timeline->count; ++t)
        if (timeline->entries[t].effect == in.effect) timeline->entries[t].operation = operation_of(in);
}

// The table's tracks into the session (keys, save base) and their uses
// bound to the instances' parameters.
void bind_tracks(Show* show, bool keep_keys) {
    const ShowTable& table = show->table;
    ShowTracks& t = show->tracks;
    SyncSession& s = t.session;
    // With keep_keys the session's tracks, keys and save base stay as they are, because an editor
    // is working on them; row times and bindings are still renewed from the table.
    if (!keep_keys) {
        s.track_count = 0;
        for (int k = 0; k < table.track_count; ++k) {
            const ShowTrack& from = table.tracks[k];
            SyncTrack& to = s.tracks[sync_session_add_track(&s, from.name)];
            // The keys of the tracks lie in one shared array, each track having a run of it:
            // first_key 10 with key_count 3 takes keys 10, 11 and 12.
            to.keys.assign(table.track_keys + from.first_key, table.track_keys + from.first_key + from.key_count);
        }
        show_copy_name(s.save_base, table.track_base);
    }
    t.rows = SyncRowTimes{table.row_seconds, table.row_count};
    t.binding_count = 0;
    for (int u = 0; u < table.track_use_count; ++u) {
        const ShowTrackUse& use = table.track_uses[u];
        const ShowInstance& in = show->instances[use.entry];
        const ParamDecl* decl = find_param(*in.kind, use.param);
        // A track changes its parameter during play, so the parameter has to be one declared live.
        if (!decl || !decl->live) {
            char text[160];
            std::snprintf(text, sizeof text, "%s cannot follow a track: it is not read while the show plays",
                          use.param);
            exit_on_failure(entry_failure(*in.entry, text));
        }
        t.bindings[t.binding_count++] = TrackBinding{in.effect, decl, use.number, use.track};
    }
}

// Turns the timeline position into seconds: in a show of 200 seconds, position 0.25 applies the
// track values of second 50.
void apply_show_tracks(double p) { show_tracks_apply(g_show.tracks, p * g_show.table.seconds); }

}  // namespace

const ShowTable& show_to_play() { return g_to_play ? *g_to_play : default_show_file_table(); }

void set_show_to_play(const ShowTable* table) { g_to_play = table; }

void build_show(Canvas* frame_buffer, const ShowTable& table) {
    Show& show = g_show;
    // The instances keep pointers to their entries, and set_up() takes those from this copy, not
    // from the caller's table.
    show.table = table;
    show.count = table.entry_count;
    show.frame_buffer = frame_buffer;
    for (ShowInstance& in : show.instances) in = ShowInstance{};
    Builder b{&show};
    for (int i = 0; i < show.count; ++i) set_up(&b, i);
    // Binding comes last because it needs the effects and kinds that set_up() fills in.
    bind_tracks(&show, false);
}

void build_dispatch_list(Timeline* timeline) {
    timeline->count = 0;
    // Entries are added in table order, whatever order the recursion in set_up() made them in.
    for (int i = 0; i < g_show.count; ++i)
        timeline_add(timeline, g_show.instances[i].effect, operation_of(g_show.instances[i]));
    timeline->section_count = g_show.table.section_count;
    for (int s = 0; s < g_show.table.section_count; ++s) timeline->sections[s] = g_show.table.sections[s];
    // Without bindings there is no track value to apply, so the timeline gets no prepare step.
    timeline->prepare = g_show.tracks.binding_count > 0 ? apply_show_tracks : nullptr;
}

int show_instance_index(const char* name) {
    for (int i = 0; i < g_show.count; ++i)
        if (std::strcmp(g_show.table.entries[i].name, name) == 0) return i;
    return -1;
}

DemoEffect* show_instance(const char* name) {
    const int i = show_instance_index(name);
    return i < 0 ? nullptr : g_show.instances[i].effect;
}

int show_index_of(const DemoEffect* effect) {
    for (int i = 0; i < g_show.count; ++i)
        if (g_show.instances[i].effect == effect) return i;
    return -1;
}

const char* show_effect_name(const DemoEffect* effect) {
    const int i = show_index_of(effect);
    return i < 0 ? "?" : g_show.table.entries[i].name;
}

// Finds the canvas that an instance draws into. For a target in another instance, the owner's
// effect must exist already. On failure *canvas is left null, so callers check the result before
// using it.
ReadResult show_resolve_target(const Show& show, int index, Canvas** canvas) {
    const ShowInstance& in = show.instances[index];
    const ShowTarget& t = in.entry->target;
    *canvas = show.frame_buffer;
    if (t.kind == TARGET_FRAME_BUFFER) return ReadResult{};
    const ShowInstance& owner = show.instances[in.owner];
    // An empty name asks the owner for its own picture, a given name for one of its textures.
    const char* name = t.kind == TARGET_TEXTURE ? t.picture : "";
    *canvas = owner.kind->picture ? owner.kind->picture(owner.effect, name) : nullptr;
    if (*canvas) return ReadResult{};
    if (t.kind == TARGET_TEXTURE)
        return read_failuref("%s: the scene has no picture \"%s\" (a texture of its materials file), "
                             "which the show draws into",
                             show_label(show, in.owner), t.picture);
    return read_failuref("%s: %s has no picture of its own, which the show draws into", show_label(show, in.owner),
                         owner.entry->name);
}

// Writes the indices of the instances that read the file and returns their number, stopping at
// capacity. A kind with its own reads function decides alone; otherwise the entry's file names are
// compared without regard to case.
int show_readers_of(const Show& show, const char* file, int* indices, int capacity) {
    int n = 0;
    for (int i = 0; i < show.count && n < capacity; ++i) {
        const ShowInstance& in = show.instances[i];
        bool reads = false;
        if (in.kind->reads) {
            reads = in.kind->reads(in.effect, *in.entry, file);
        } else {
            for (int f = 0; f < in.entry->file_count; ++f)
                reads = reads || strcasecmp(in.entry->files[f], file) == 0;
        }
        if (reads) indices[n++] = i;
    }
    return n;
}

ReadResult show_reload(Show* show, int index, Timeline* timeline) {
    ShowInstance& in = show->instances[index];
    if (!in.kind->load) return ReadResult{};
    ReadResult read = in.kind->load(in.effect, *in.entry);
    if (!read.ok) {
        // Some kinds cannot be drawn after a failed load. They are taken out of the picture until
        // a later load succeeds; the others keep their operation.
        if (in.kind->failed_load_unfit) {
            in.left_out = true;
            update_dispatch(in, timeline);
        }
        return read;
    }
    if (in.left_out) {
        in.left_out = false;
        update_dispatch(in, timeline);
    }
    // Those that draw into its pictures: the old pictures stay valid should
    // the new version lack one.
    for (int j = 0; j < show->count; ++j) {
        ShowInstance& user = show->instances[j];
        if (user.owner != index) continue;
        Canvas* target = nullptr;
        read = show_resolve_target(*show, j, &target);
        if (!read.ok) return read;
        // An unchanged canvas needs no new start. Where it did change, the effect is started again
        // after set_target(), as in set_up().
        if (target == user.effect->target) continue;
        user.effect->set_target(target);
        if (user.kind->start) read = user.kind->start(user.effect);
        if (!read.ok) return read;
    }
    if (in.kind->settle) in.kind->settle(in.effect);
    return read;
}

void report_left_out(const char* file) {
    std::fprintf(stderr, "demo: cannot open the picture \"%s\"; its layer is left out\n", file);
}

const char* show_label(const Show& show, int index) {
    const ShowEntry& e = *show.instances[index].entry;
    return e.file_count > 0 ? e.files[0] : e.name;
}

namespace {

bool same_instance(const ShowEntry& a, const ShowEntry& b) {
    if (std::strcmp(a.name, b.name) != 0 || std::strcmp(a.kind, b.kind) != 0 || a.file_count != b.file_count)
        return false;
    for (int k = 0; k < a.file_count; ++k)
        if (std::strcmp(a.files[k], b.files[k]) != 0) return false;
    return a.target.kind == b.target.kind && std::strcmp(a.target.instance, b.target.instance) == 0 &&
           std::strcmp(a.target.picture, b.target.picture) == 0;
}

// The value in effect for a parameter, whether written in the entry or defaulted. Comparing these
// lets show_apply() accept a table that merely spells out a default or drops it.
ParamValue value_in(const ShowEntry& e, const ParamDecl& decl) {
    for (int q = 0; q < e.param_count; ++q)
        if (std::strcmp(e.params[q].name, decl.name) == 0) return e.params[q].value;
    return param_default(decl);
}

bool same_value(const ParamValue& a, const ParamValue& b) {
    if (a.count != b.count) return false;
    for (int n = 0; n < a.count; ++n)
        if (a.numbers[n] != b.numbers[n]) return false;
    return true;
}

}  // namespace

// Works in two stages: the checks down to the editor's tracks only read, so a table refused there
// leaves the playing show as it was. Copying starts after them.
ReadResult show_apply(Show* show, const ShowTable& next, Timeline* timeline) {
    ShowTable& now = show->table;
    if (next.entry_count != now.entry_count || next.seconds != now.seconds || std::strcmp(next.module, now.module) != 0)
        return read_failure("the show's instances, length or module changed: start the player again to play it");
    for (int i = 0; i < now.entry_count; ++i) {
        const ShowEntry& a = now.entries[i];
        const ShowEntry& b = next.entries[i];
        if (!same_instance(a, b))
            return read_failuref("%s: its name, kind, files or target changed: start the player again to play it",
                                 a.name);
        const EffectKind& kind = *show->instances[i].kind;
        if (!find_operation(kind, b.operation)) return entry_failure(b, "no such operation");
        for (int p = 0; p < kind.param_count; ++p) {
            const ParamDecl& decl = kind.params[p];
            if (!decl.live && !same_value(value_in(a, decl), value_in(b, decl)))
                return read_failuref("%s: %s cannot change while the show plays: start the player again", a.name,
                                     decl.name);
        }
    }
    // An editor holds the keys of the tracks it was asked for: they stay,
    // and so must the tracks.
    const bool editor = sync_connected(show->tracks.session.connection);
    if (editor) {
        bool same = next.track_count == now.track_count;
        // Bindings refer to tracks by number, so the names must match in the same order for the
        // kept keys to go with the right uses.
        for (int k = 0; same && k < next.track_count; ++k)
            same = std::strcmp(next.tracks[k].name, now.tracks[k].name) == 0;
        if (!same) return read_failure("the show's tracks changed while an editor has them: start the player again");
    }
    // Sections are copied before the loop over the entries, because show_window() works out each
    // new window from them.
    now.section_count = next.section_count;
    for (int s = 0; s < next.section_count; ++s) now.sections[s] = next.sections[s];
    show_copy_name(now.track_base, next.track_base);
    now.track_count = next.track_count;
    std::copy(next.tracks, next.tracks + next.track_count, now.tracks);
    now.track_key_count = next.track_key_count;
    std::copy(next.track_keys, next.track_keys + next.track_key_count, now.track_keys);
    now.track_use_count = next.track_use_count;
    std::copy(next.track_uses, next.track_uses + next.track_use_count, now.track_uses);
    now.row_count = next.row_count;
    std::copy(next.row_seconds, next.row_seconds + next.row_count, now.row_seconds);
    for (int i = 0; i < now.entry_count; ++i) {
        ShowEntry& e = now.entries[i];
        const ShowEntry& b = next.entries[i];
        e.window = b.window;
        e.param_count = b.param_count;
        for (int p = 0; p < b.param_count; ++p) e.params[p] = b.params[p];
        std::memcpy(e.operation, b.operation, sizeof e.operation);
        ShowInstance& in = show->instances[i];
        double start = 0.0, end = 0.0;
        show_window(now, e.window, &start, &end);
        in.effect->set_window(start, end);
        // Comes after the entry's parameters were copied, since it reads them through in.entry,
        // which points into this same table.
        apply_params(in);
    }
    // With an editor connected its keys win over those just copied into the table; without one the
    // session is filled from the new table.
    bind_tracks(show, editor);
    // Rebuilding the list brings in the changed operations and sections, and adds or removes the
    // prepare step when the first binding appears or the last one goes.
    if (timeline) build_dispatch_list(timeline);
    return ReadResult{};
}
