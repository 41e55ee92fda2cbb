/*
 * Describes a show file as a report, or draws its windows as a timeline picture. Both entry points
 * read the file into a ShowTable first and give up with the reader's message if that fails.
 * Sections and windows are kept as shares of the show's length and become seconds when multiplied
 * by it. If the module can be opened, its timing turns those seconds into bars and rows as well;
 * without it the rest of the report is still made.
 */
#include "show_report.h"

#include <strings.h>

#include <cstdio>
#include <memory>

#include "display/canvas.h"
#include "display/png_file.h"
#include "platform/module_timing.h"
#include "runtime/show_files.h"
#include "runtime/timeline_picture.h"

namespace {

// Writes the error only on failure. The places and the fault details stay local, as the callers
// need just the message.
bool read(const std::string& path, ShowTable* table, std::string* error) {
    ShowFilePlaces places;
    ShowFileError fault;
    const ReadResult r = read_show(path.c_str(), table, &places, &fault);
    if (!r.ok) *error = r.message;
    return r.ok;
}

// A picture or texture target names the instance it belongs to. Every other kind is reported as
// the frame buffer.
std::string target_text(const ShowTarget& t) {
    if (t.kind == TARGET_PICTURE) return std::string("picture of ") + t.instance;
    if (t.kind == TARGET_TEXTURE) return std::string("texture ") + t.picture + " of " + t.instance;
    return "frame_buffer";
}

// Gives "bar:row", such as "4:32", or "-" when there is no timing or the module has no place for
// that time.
std::string place_text(const ModuleTiming* timing, double seconds) {
    int bar = 0, row = 0;
    if (!timing || !module_place_at(timing, seconds, &bar, &row)) return "-";
    return std::to_string(bar) + ":" + std::to_string(row);
}

// Joins the numbers with single spaces, so 1, 0.5 and 2 become "1 0.5 2". Nine significant digits
// with sign and exponent fit well within the 32 bytes.
std::string value_text(const ParamValue& v) {
    std::string text;
    for (int i = 0; i < v.count; ++i) {
        char n[32];
        std::snprintf(n, sizeof n, "%s%.9g", i ? " " : "", v.numbers[i]);
        text += n;
    }
    return text;
}

}  // namespace

// Compares without regard to case, so "MINE.TOML" counts too. The length must exceed 5, which
// refuses a bare ".toml".
bool is_show_file(const std::string& path) {
    return path.size() > 5 && ::strcasecmp(path.c_str() + path.size() - 5, ".toml") == 0;
}

bool inspect_show_file(const std::string& path, Report* report, std::string* error) {
    auto table = std::make_unique<ShowTable>();
    if (!read(path, table.get(), error)) return false;
    const ShowTable& t = *table;
    ModuleTiming* timing = nullptr;
    // A module that cannot be opened does not fail the inspection. The null timing makes
    // place_text answer "-" and sets "module_read" to no.
    if (!open_module_timing(t.module, &timing).ok) timing = nullptr;
    report->file = path;
    report->add("type", "show");
    report->add_number("seconds", t.seconds);
    report->add("module", t.module);
    report->add("module_read", timing ? "yes" : "no (windows in bars and rows are not shown)");
    report->add("loading_picture", t.loading_picture);
    report->add_list("sections", "section");
    for (int s = 0; s < t.section_count; ++s) {
        Record& r = report->add_item("sections", "section");
        // A section starting at 0.25 in a show of 120 seconds is reported as starting at 30.
        r.add_number("start_s", t.sections[s].start * t.seconds);
        r.add_number("end_s", t.sections[s].end * t.seconds);
        r.add("clear", kClearRuleNames[t.sections[s].clear]);
    }
    report->add_list("instances", "instance");
    for (int i = 0; i < t.entry_count; ++i) {
        const ShowEntry& e = t.entries[i];
        Record& r = report->add_item("instances", "instance");
        r.add("name", e.name);
        r.add("kind", e.kind);
        std::string files;
        for (int k = 0; k < e.file_count; ++k) files += std::string(k ? " " : "") + e.files[k];
        r.add("files", files);
        r.add("target", target_text(e.target));
        if (e.operation[0]) r.add("operation", e.operation);
        double start = 0, end = 0;
        // Resolves the entry's window to shares of the whole show, which the lines below scale to
        // seconds. The section number is added only when the window names one, as a negative
        // number means none.
        show_window(t, e.window, &start, &end);
        if (e.window.section >= 0) r.add("section", e.window.section);
        r.add_number("start_s", start * t.seconds);
        r.add_number("end_s", end * t.seconds);
        r.add("start_bar_row", place_text(timing, start * t.seconds));
        r.add("end_bar_row", place_text(timing, end * t.seconds));
        // The prefix keeps a parameter called "name" or "target" apart from the fixed entries of
        // the record.
        for (int p = 0; p < e.param_count; ++p) r.add(std::string("param_") + e.params[p].name, value_text(e.params[p].value));
    }
    // The tracks, with the numbers they drive ("title keys 1").
    report->add_list("tracks", "track");
    for (int k = 0; k < t.track_count; ++k) {
        Record& r = report->add_item("tracks", "track");
        r.add("name", t.tracks[k].name);
        r.add("keys", t.tracks[k].key_count);
        std::string drives;
        // Uses are stored in one list for all tracks, so each track picks out its own. A track
        // that drives nothing gets an empty text.
        for (int u = 0; u < t.track_use_count; ++u) {
            const ShowTrackUse& use = t.track_uses[u];
            if (use.track != k) continue;
            drives += (drives.empty() ? "" : ", ") + std::string(t.entries[use.entry].name) + " " + use.param + " " +
                      std::to_string(use.number);
        }
        r.add("drives", drives);
    }
    // Closed only now because the instances above still ask it for places. No return lies between
    // the opening and this line, so one call is enough.
    close_module_timing(timing);
    return true;
}

// Draws one row per entry, in table order, and writes the picture as a PNG. The report is filled
// only after the file has been written.
bool render_show_png(const std::string& path, const std::string& png_path, Report* report, std::string* error) {
    auto table = std::make_unique<ShowTable>();
    if (!read(path, table.get(), error)) return false;
    const ShowTable& t = *table;
    // The array is of fixed size, so the loop relies on entry_count not exceeding kMaxShowEntries.
    TimelineRow rows[kMaxShowEntries];
    for (int i = 0; i < t.entry_count; ++i) {
        rows[i].name = t.entries[i].name;
        show_window(t, t.entries[i].window, &rows[i].start, &rows[i].end);
    }
    Canvas picture{};
    draw_timeline_picture(t.sections, t.section_count, t.seconds, rows, t.entry_count, &picture);
    const bool ok = write_png(&picture, png_path, error);
    // Released before the result is looked at, so a failed write does not leak the canvas.
    canvas_release(&picture);
    if (!ok) return false;
    report->file = path;
    report->add("png", png_path);
    report->add("rows", t.entry_count);
    return true;
}
