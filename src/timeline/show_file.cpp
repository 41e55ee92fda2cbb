/*
 * Reads a show written in TOML into a ShowTable and reports the first fault with its line, column,
 * key and what was expected there. The text is scanned for bytes the parser must not get, then
 * parsed, then walked by one Reader, which holds the state its steps share. The order of the walk
 * matters: the length comes before the positions that divide by it, sections before the windows
 * that name them, instances before the targets between them, and track keys last. A failed read
 * can leave the table partly filled, so it may be used only when the result is ok.
 */
#include "timeline/show_file.h"

// Must stand before the include: it makes toml::parse return a result that read() can test, where
// the library would otherwise throw on bad input.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/data_file.h"
#include "platform/module_song.h"
#include "platform/module_timing.h"
#include "timeline/show_tracks.h"

namespace {

// The place of the first byte the parser must not see: a control
// character other than tab and line ends (TOML allows none anywhere), or a
// byte above 127 outside comments. The parser's test for Unicode white
// space has a fault of its own for many characters above 127, and a file
// it cannot read may reach that test from inside what looks like a
// string, so show files are plain ASCII outside comments. A quote opens a
// string only where TOML has one (at a line's start, after "=", "[", ",",
// "{" or "."), so that a "#" inside a string is not taken for a comment.
// {0, 0} when there is none.
toml::source_position first_byte_not_for_the_parser(const std::string& text) {
    // The four string states differ in what ends them: a single quote mark or the line's end for
    // BASIC and LITERAL, three quote marks for the long ones. Only the BASIC kinds know backslash
    // escapes.
    enum State { PLAIN, COMMENT, BASIC, LITERAL, LONG_BASIC, LONG_LITERAL } state = PLAIN;
    bool trimming = false;  // after a line-ending backslash of a long basic string
    // Starts as a line end, so that a quote as the very first byte of the text opens a string.
    unsigned char before = '\n';  // the last plain character of the line but blanks
    toml::source_index line = 1, column = 0;
    const size_t n = text.size();
    auto at = [&](size_t i, const char* s) { return text.compare(i, std::strlen(s), s) == 0; };
    for (size_t i = 0; i < n; ++i) {
        // Plain char may be signed; without the cast a byte above 127 would be negative and would
        // pass for a control character.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // UTF-8 continuation bytes (10xxxxxx) do not count, so the column is in characters: a
        // two-byte letter in a comment moves it by one.
        if ((c & 0xC0) != 0x80) ++column;
        if (c == '\n') {
            ++line;
            column = 0;
            // Comments and one-line strings cannot go past the line's end. Closing an unfinished
            // string here keeps it from swallowing the rest of the file; the parser then reports
            // it.
            if (state == COMMENT || state == BASIC || state == LITERAL) state = PLAIN;
            if (state == PLAIN) before = '\n';
            continue;
        }
        if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) return {line, column};
        if (c >= 0x80 && state != COMMENT) return {line, column};
        if (trimming) {
            if (c == ' ' || c == '\t' || c == '\r') continue;
            trimming = false;
            if (c >= 0x80) return {line, column};
        }
        switch (state) {
        case PLAIN: {
            if (c >= 0x80) return {line, column};
            // For name = "a#b" the last plain character before the quote is "=", so the quote
            // opens a string and the "#" stays inside it. A quote after a letter opens nothing.
            const bool opens = before != 0 && std::strchr("\n=[,{.", before) != nullptr;
            // Comes after opens is worked out; the other way round a quote would be tested against
            // itself and never open a string.
            if (c != ' ' && c != '\t' && c != '\r') before = c;
            // Three quote marks are tested before one, since a long string also begins with a
            // single mark. The index moves on by 2 and the loop adds the third step, so the
            // opening marks are not read again as closing ones.
            if (c == '#') state = COMMENT;
            else if (!opens) break;
            else if (at(i, "\"\"\"")) state = LONG_BASIC, i += 2, column += 2;
            else if (at(i, "'''")) state = LONG_LITERAL, i += 2, column += 2;
            else if (c == '"') state = BASIC;
            else if (c == '\'') state = LITERAL;
            break;
        }
        case COMMENT: break;
        case BASIC:
            // Passes over the escaped character, so that \" does not end the string. A line end is
            // left for the loop, which must count the line.
            if (c == '\\' && i + 1 < n && text[i + 1] != '\n') ++i, ++column;
            else if (c == '"') state = PLAIN, before = c;
            break;
        case LITERAL:
            // Literal strings have no escapes: a backslash before the closing mark is an ordinary
            // character. The mark is kept in before, so that a quote right after it opens nothing.
            if (c == '\'') state = PLAIN, before = c;
            break;
        case LONG_BASIC:
            if (c == '\\') {
                size_t j = i + 1;
                while (j < n && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r')) ++j;
                if (j < n && text[j] == '\n') trimming = true;
                else if (i + 1 < n && text[i + 1] != '\n') ++i, ++column;
            } else if (at(i, "\"\"\"")) {
                // TOML lets a long string end in up to five marks. The first three close it here,
                // and the one or two left over open nothing, because before is now a quote.
                state = PLAIN, before = '"', i += 2, column += 2;
            }
            break;
        case LONG_LITERAL:
            if (at(i, "'''")) state = PLAIN, before = '\'', i += 2, column += 2;
            break;
        }
    }
    return {0, 0};
}

// Stops at the first fault: every check after it returns at once.
struct Reader {
    const char* file;
    const ShowKinds* kinds;
    ShowTable* table;
    ShowFilePlaces* places;
    ShowFileError* error;
    ReadResult result;
    // Null until open_timing needs it; read_show_text closes it once the read is over.
    ModuleTiming* timing = nullptr;
    // Kept from read_module, so that a module which fails to open later is still reported at the
    // place that names it.
    const toml::node* module_node = nullptr;
    // Entry i names table->sections[i]; a section without a name has an empty entry, which keeps
    // the two in step.
    std::vector<std::string> section_names;
    const char* track_folder = nullptr;  // null: the show file's own
    int entry = 0;                       // the instance being read
    // Where each track of the table is first named.
    struct TrackPlace {
        toml::source_region at;
        std::string key;
    };
    // Grows together with table->tracks, so the same index serves both. read_tracks needs it to
    // report a bad key file at the place in the show that asked for the track.
    std::vector<TrackPlace> track_places;

    bool failed() const { return !result.ok; }

    // Returns false in every case, so a bool method can write "return fail(...)". The format is
    // argument 4 and its values start at 5, because the hidden this counts as argument 1.
    __attribute__((format(printf, 4, 5))) bool fail(const toml::source_region& at, const std::string& key,
                                                    const char* format, ...) {
        // Keeps the first fault: a caller that goes on after a failure cannot overwrite it with
        // one that merely follows from it.
        if (failed()) return false;
        char text[kShowErrorTextCapacity];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        error->line = int(at.begin.line);
        error->column = int(at.begin.column);
        show_copy_name(error->key, key.c_str());
        show_copy_name(error->expected, text);
        if (error->line > 0)
            result = read_failuref("%s:%d:%d: %s: %s", file, error->line, error->column, key.c_str(), text);
        else
            result = read_failuref("%s: %s: %s", file, key.c_str(), text);
        return false;
    }

    // Every key of the table is one of `known`.
    bool only_keys(const toml::table& t, const std::string& key, std::initializer_list<const char*> known) {
        // The table hands out its keys sorted, so with several unknown keys the one reported is
        // the first by name, not the first in the file.
        for (auto&& [k, v] : t) {
            bool found = false;
            for (const char* name : known) found = found || k.str() == name;
            if (found) continue;
            std::string list;
            for (const char* name : known) list += (list.empty() ? "" : ", ") + std::string(name);
            return fail(k.source(), join(key, std::string(k.str())), "unknown key; expected one of %s", list.c_str());
        }
        // Also false when something failed earlier, so the caller stops although these keys are
        // fine.
        return !failed();
    }

    // Builds the dotted path shown in messages, such as section[2].start; at the root, where key
    // is empty, there is no leading dot.
    static std::string join(const std::string& key, const std::string& part) {
        return key.empty() ? part : key + "." + part;
    }

    // Copies a string into a fixed field of the table. The node must not be null; a value of
    // another type is a fault at its own place.
    bool text(const toml::node* node, const std::string& key, char* field, int capacity) {
        const toml::value<std::string>* s = node->as_string();
        if (!s) return fail(node->source(), key, "expected a text in quotes");
        const std::string& v = s->get();
        if (v.empty()) return fail(node->source(), key, "expected a text that is not empty");
        // The field also holds the closing zero, so a capacity of 32 takes 31 bytes. A zero byte
        // inside the text, which TOML allows as an escape, would cut the copy short without notice
        // and is refused too.
        if (v.size() >= size_t(capacity) || v.find('\0') != std::string::npos)
            return fail(node->source(), key, "expected at most %d characters", capacity - 1);
        show_copy_name(field, capacity, v.c_str());
        return true;
    }

    // Takes whole numbers as well, so that seconds = 60 works like seconds = 60.0.
    bool number(const toml::node* node, const std::string& key, double* out) {
        if (const auto* f = node->as_floating_point()) {
            *out = f->get();
            // TOML has inf and nan as floating-point values; they are stopped here, before any
            // position is worked out from them.
            if (!std::isfinite(*out)) return fail(node->source(), key, "expected a finite number");
            return true;
        }
        if (const auto* i = node->as_integer()) {
            *out = double(i->get());
            return true;
        }
        return fail(node->source(), key, "expected a number");
    }

    // Only a TOML integer will do: 1.0 is refused. Both ends of the range are allowed, and the
    // range is checked on the 64-bit value before it is narrowed to int, so low and high must
    // themselves fit an int.
    bool integer(const toml::node* node, const std::string& key, long long low, long long high, int* out) {
        const auto* i = node->as_integer();
        if (!i || i->get() < low || i->get() > high)
            return fail(node->source(), key, "expected a whole number from %lld to %lld", low, high);
        *out = int(i->get());
        return true;
    }

    // seconds -> a position of the show.
    double position_of(double seconds) const { return seconds / table->seconds; }

    // Compares whole names, case included, and gives -1 when there is no match.
    int section_index(const std::string& name) const {
        for (size_t i = 0; i < section_names.size(); ++i)
            if (section_names[i] == name) return int(i);
        return -1;
    }

    // The section named or numbered by node, among those read so far.
    bool section_ref(const toml::node* node, const std::string& key, int count, int* out) {
        if (const auto* i = node->as_integer()) {
            // The negative test and the upper one both run on the 64-bit value, so a huge number
            // cannot wrap round into a valid index.
            if (i->get() < 0 || i->get() >= count)
                return fail(node->source(), key, "expected a section number from 0 to %d", count - 1);
            *out = int(i->get());
            return true;
        }
        if (const auto* s = node->as_string()) {
            const int found = section_index(s->get());
            // A section's name is entered before its bounds are read, so a section can find itself
            // here. With section 2 named "outro", start_of = "outro" gives found 2 against count 2
            // and is refused, because its start is not known yet.
            if (found < 0 || found >= count)
                return fail(node->source(), key, "expected the name of a section before this place; \"%s\" is none",
                            s->get().c_str());
            *out = found;
            return true;
        }
        return fail(node->source(), key, "expected a section's name or number");
    }

    // A section bound: seconds, or a table of position, start_of/end_of
    // and an offset.
    bool bound(const toml::node* node, const std::string& key, int sections_before, double* out) {
        // In a show of 120 seconds, start = 30 becomes the position 0.25. The table form { end_of
        // = "intro", seconds = 6 }, with intro ending at 0.25, becomes 0.25 + 0.05 = 0.3.
        if (node->is_number()) {
            double s = 0;
            if (!number(node, key, &s)) return false;
            *out = position_of(s);
            return true;
        }
        const toml::table* t = node->as_table();
        if (!t) return fail(node->source(), key, "expected seconds or a table such as { position = 0.5 }");
        if (!only_keys(*t, key, {"position", "seconds", "start_of", "end_of"})) return false;
        const toml::node* start_of = t->get("start_of");
        const toml::node* end_of = t->get("end_of");
        const toml::node* pos = t->get("position");
        const toml::node* sec = t->get("seconds");
        // These pairs exclude each other, but one of each may be given together: start_of or
        // end_of sets the base, and position or seconds is then the offset from it.
        if (start_of && end_of) return fail(t->source(), key, "expected start_of or end_of, not both");
        if (pos && sec) return fail(t->source(), key, "expected position or seconds, not both");
        double base = 0;
        if (start_of || end_of) {
            int s = 0;
            if (!section_ref(start_of ? start_of : end_of, join(key, start_of ? "start_of" : "end_of"),
                             sections_before, &s))
                return false;
            // Only sections already read can be named, so these bounds are final. Both are
            // positions, as is the offset added below.
            base = start_of ? table->sections[s].start : table->sections[s].end;
        } else if (!pos && !sec) {
            return fail(t->source(), key, "expected position, seconds, start_of or end_of");
        }
        double offset = 0;
        if (pos && !number(pos, join(key, "position"), &offset)) return false;
        if (sec) {
            if (!number(sec, join(key, "seconds"), &offset)) return false;
            // Seconds are turned into a share of the show, so that both kinds of offset add to the
            // base in the same unit. A negative offset is accepted here; read_sections checks the
            // resulting range.
            offset = position_of(offset);
        }
        // A start_of or end_of without an offset is that bound, bit for bit.
        *out = (start_of || end_of) ? (pos || sec ? base + offset : base) : offset;
        return true;
    }

    void read_module(const toml::node* node) {
        module_node = node;
        if (!node) {
            fail({}, "module", "expected the module's file name (module = \"song.xm\")");
            return;
        }
        // The result is not looked at here; read() asks failed() right after this call.
        text(node, "module", table->module, kShowFileCapacity);
    }

    // The module is read when a window is given in bars: a show in
    // seconds plays without it, as the show plays silent without music.
    bool open_timing(const std::string& why) {
        // The module is opened once and then shared by every window in bars and, where needed, by
        // read_tracks.
        if (timing) return true;
        // A failure shows why the module was needed, for instance "instance[3].window.bars is in
        // bars", since a show timed in seconds would have been read without opening it.
        const ReadResult r = open_module_timing(table->module, &timing);
        if (r.ok) return true;
        return fail(module_node->source(), "module", "expected a module that can be read (%s): %s", why.c_str(),
                    r.message);
    }

    void read_sections(const toml::node* node) {
        const toml::array* list = node ? node->as_array() : nullptr;
        // After this test every element is known to be a table, so as_table() in the loop needs no
        // check of its own.
        if (!list || list->empty() || !list->is_array_of_tables()) {
            fail(node ? node->source() : toml::source_region{}, "section",
                 "expected one or more [[section]] tables");
            return;
        }
        // table->sections has a fixed size, so the count is checked before the first one is
        // written.
        if (int(list->size()) > kMaxShowSections) {
            fail(list->source(), "section", "expected at most %d sections", kMaxShowSections);
            return;
        }
        for (size_t i = 0; i < list->size() && !failed(); ++i) {
            const toml::table& t = *list->get(i)->as_table();
            const std::string key = "section[" + std::to_string(i) + "]";
            if (!only_keys(t, key, {"name", "start", "end", "clear"})) return;
            std::string name;
            if (const toml::node* n = t.get("name")) {
                char field[kShowNameCapacity];
                if (!text(n, key + ".name", field, kShowNameCapacity)) return;
                name = field;
                // Runs before this section's own name is added, so a match is always with an
                // earlier section. Unnamed sections skip the test.
                if (section_index(name) >= 0) {
                    fail(n->source(), key + ".name", "expected a name no other section has; \"%s\" is taken",
                         field);
                    return;
                }
            }
            // Added for unnamed sections as well; skipping them would shift every later name to
            // the wrong index. It is also added before the bounds are read, which section_ref
            // allows for.
            section_names.push_back(name);
            ShowSection& s = table->sections[i];
            const toml::node* start = t.get("start");
            const toml::node* end = t.get("end");
            if (!start || !end) {
                fail(t.source(), key, "expected both start and end");
                return;
            }
            // Passing i as the count limits both bounds to earlier sections: the end of a section
            // cannot be given by its own start.
            if (!bound(start, key + ".start", int(i), &s.start) || !bound(end, key + ".end", int(i), &s.end)) return;
            // Equal bounds pass, so a section may be empty. One that starts before 0 or ends after
            // 1 lies outside the show.
            if (!(s.start >= 0.0 && s.end <= 1.0 && s.start <= s.end)) {
                fail(start->source(), key, "expected start before end, both within the show's %g seconds",
                     table->seconds);
                return;
            }
            // Only the starts must not go backwards. Two sections may start together, and one may
            // start before the last has ended.
            if (i > 0 && s.start < table->sections[i - 1].start) {
                fail(start->source(), key + ".start", "expected sections in order of their starts");
                return;
            }
            s.clear = CLEAR_NONE;
            if (const toml::node* c = t.get("clear")) {
                const auto* v = c->as_string();
                // The index of the matching name is used as the ClearRule value, so
                // kClearRuleNames and the enum must keep the same order. A value that is not a
                // string skips the loop and fails with the same message as an unknown name.
                int found = -1;
                for (int k = 0; v && k < 3; ++k)
                    if (v->get() == kClearRuleNames[k]) found = k;
                if (found < 0) {
                    fail(c->source(), key + ".clear", "expected \"none\", \"section\" or \"to_next\"");
                    return;
                }
                s.clear = ClearRule(found);
            }
            // Raised only once the section is complete, so section_count never takes in one with
            // unchecked bounds.
            table->section_count = int(i) + 1;
        }
    }

    // One (bar, row) place of the module, in seconds.
    bool bar_time(const toml::node* node, const std::string& key, double* seconds) {
        const toml::array* pair = node->as_array();
        int bar = 0, row = 0;
        // The types are checked first, so that a wrong shape is reported as a pair, while a number
        // out of range is reported by integer().
        if (!pair || pair->size() != 2 || !pair->get(0)->as_integer() || !pair->get(1)->as_integer())
            return fail(node->source(), key, "expected [bar, row], two whole numbers");
        if (!integer(pair->get(0), key, 0, 1 << 20, &bar) || !integer(pair->get(1), key, 0, 1 << 20, &row))
            return false;
        // Opened only after the pair has proved well formed, so a slip in the show file is
        // reported before any trouble with the module.
        if (!open_timing(key + " is in bars")) return false;
        if (!module_seconds_at(timing, bar, row, seconds)) {
            // The lookup does not say which of the two numbers was wrong. If the bar has rows, the
            // row was; otherwise the bar is not one the module has.
            const int rows = module_bar_rows(timing, bar);
            if (rows > 0)
                return fail(node->source(), key, "expected a row from 0 to %d of bar %d", rows, bar);
            return fail(node->source(), key, "expected a bar the module plays: it has %d bars (0 to %d)",
                        module_bar_count(timing), module_bar_count(timing) - 1);
        }
        return true;
    }

    // Reads one of two forms. With a section, f0 and f1 are shares of that section; with seconds
    // or bars they are positions of the whole show, and section holds the marker kWindowPositions.
    // In a show of 120 seconds, seconds = [30, 45] gives f0 = 0.25 and f1 = 0.375.
    bool window(const toml::node* node, const std::string& key, ShowWindow* w) {
        const toml::table* t = node->as_table();
        if (!t) return fail(node->source(), key, "expected a table such as { section = \"intro\", from = 0, to = 1 }");
        const toml::node* section = t->get("section");
        const toml::node* sec = t->get("seconds");
        const toml::node* bars = t->get("bars");
        if (int(section != nullptr) + int(sec != nullptr) + int(bars != nullptr) != 1)
            return fail(t->source(), key, "expected one of section, seconds or bars");
        // The window's ends as positions of the show, whichever form it was given in, so that both
        // forms share the range checks at the end.
        double a = 0, b = 0;
        toml::source_region at = t->source();
        if (section) {
            if (!only_keys(*t, key, {"section", "from", "to"})) return false;
            if (!section_ref(section, key + ".section", table->section_count, &w->section)) return false;
            // Without from and to the window covers the whole section. The stored numbers stay
            // relative to the section; show_window turns them into positions only for the checks
            // below.
            w->f0 = 0.0;
            w->f1 = 1.0;
            if (const toml::node* f = t->get("from"); f && !number(f, key + ".from", &w->f0)) return false;
            if (const toml::node* f = t->get("to"); f && !number(f, key + ".to", &w->f1)) return false;
            show_window(*table, *w, &a, &b);
        } else {
            if (!only_keys(*t, key, {"seconds", "bars"})) return false;
            const toml::node* pair = sec ? sec : bars;
            const std::string part = key + (sec ? ".seconds" : ".bars");
            const toml::array* list = pair->as_array();
            if (!list || list->size() != 2)
                return fail(pair->source(), part, sec ? "expected [start, end] in seconds"
                                                      : "expected [[bar, row], [bar, row]]");
            double s0 = 0, s1 = 0;
            if (sec ? !number(list->get(0), part, &s0) || !number(list->get(1), part, &s1)
                    : !bar_time(list->get(0), part, &s0) || !bar_time(list->get(1), part, &s1))
                return false;
            w->section = kWindowPositions;
            w->f0 = a = position_of(s0);
            w->f1 = b = position_of(s1);
            at = pair->source();
        }
        // Equal ends pass, so a window may have no length.
        if (!(a <= b)) return fail(at, key, "expected a window whose start is not after its end");
        // Checked on the resolved positions: from and to may go outside 0 to 1 as long as the
        // window still lies within the show.
        if (!(a >= 0.0 && b <= 1.0))
            return fail(at, key, "expected a window within the show (0 to %g seconds); it runs %g to %g",
                        table->seconds, a * table->seconds, b * table->seconds);
        return true;
    }

    // Stores names only. An instance may draw into one that comes later in the file, so
    // check_targets looks the names up after all of them are read.
    bool target(const toml::node* node, const std::string& key, ShowTarget* out) {
        if (const auto* s = node->as_string()) {
            if (s->get() == "frame_buffer") {
                *out = target_frame_buffer();
                return true;
            }
        }
        // A string other than "frame_buffer" also arrives here and fails as not being a table.
        const toml::table* t = node->as_table();
        if (!t)
            return fail(node->source(), key,
                        "expected \"frame_buffer\", { picture = \"INSTANCE\" } or { texture = \"FILE\", of = \"INSTANCE\" }");
        if (const toml::node* p = t->get("picture")) {
            // The keys are checked per form, so picture together with of is refused instead of one
            // of them being dropped.
            if (!only_keys(*t, key, {"picture"})) return false;
            out->kind = TARGET_PICTURE;
            return text(p, key + ".picture", out->instance, kShowNameCapacity);
        }
        if (!only_keys(*t, key, {"texture", "of"})) return false;
        const toml::node* tex = t->get("texture");
        const toml::node* of = t->get("of");
        if (!tex || !of) return fail(t->source(), key, "expected picture, or texture and of");
        // Here picture holds the texture's file name and instance the one it belongs to; a
        // TARGET_PICTURE fills only instance.
        out->kind = TARGET_TEXTURE;
        return text(tex, key + ".texture", out->picture, kShowFileCapacity) &&
               text(of, key + ".of", out->instance, kShowNameCapacity);
    }

    // A number of a live parameter that follows a track: { track = "NAME" }.
    bool track_number(const toml::table& t, const std::string& key, const ParamDecl& decl, ParamValue* v) {
        if (!decl.live)
            return fail(t.source(), key,
                        "expected a number: %s is read once, before the show plays, so it cannot follow a track",
                        decl.name);
        if (!only_keys(t, key, {"track"})) return false;
        const toml::node* name_node = t.get("track");
        if (!name_node) return fail(t.source(), key, "expected { track = \"NAME\" }");
        char name[kSyncNameCapacity];
        if (!text(name_node, key + ".track", name, kSyncNameCapacity)) return false;
        // Tracks are shared by name: two parameters that follow "zoom" get one entry in tracks and
        // two in track_uses, and its keys are read once.
        int track = 0;
        while (track < table->track_count && std::strcmp(table->tracks[track].name, name) != 0) ++track;
        if (track == table->track_count) {
            if (track == kShowTrackCapacity)
                return fail(name_node->source(), key + ".track", "expected at most %d tracks in a show",
                            kShowTrackCapacity);
            show_copy_name(table->tracks[track].name, name);
            // track_places must grow in the same step, since read_tracks uses one index for both.
            table->track_count += 1;
            track_places.push_back({name_node->source(), key + ".track"});
        }
        if (table->track_use_count == kShowTrackUseCapacity)
            return fail(t.source(), key, "expected at most %d numbers following tracks in a show",
                        kShowTrackUseCapacity);
        ShowTrackUse& use = table->track_uses[table->track_use_count++];
        use.entry = entry;
        show_copy_name(use.param, decl.name);
        // The index in the flat list of numbers. For [1, { track = "x" }, 3] it is 1, and
        // read_tracks later overwrites that number and leaves its neighbours alone.
        use.number = v->count;
        use.track = track;
        // Until the keys are read: a value the declaration takes.
        v->numbers[v->count++] = show_track_number(decl, 0.0);
        return true;
    }

    // Flattens a number, a list, or a list of groups into v->numbers in file order: [[0, 1], [2,
    // 3]] with a group of 2 becomes 0, 1, 2, 3. Deeper nesting ends in number(), which refuses an
    // array.
    bool param(const toml::node* node, const std::string& key, const ParamDecl& decl, ParamValue* v) {
        auto add = [&](const toml::node* n) {
            // The check stands ahead of both ways of adding, because track_number and the plain
            // number each write at v->count without testing it.
            if (v->count == kParamNumberCapacity)
                return fail(n->source(), key, "expected at most %d numbers", kParamNumberCapacity);
            if (const toml::table* t = n->as_table()) return track_number(*t, key, decl, v);
            return number(n, key, &v->numbers[v->count++]);
        };
        if (node->is_number() || node->is_table()) {
            if (!add(node)) return false;
        } else if (const toml::array* list = node->as_array()) {
            for (const toml::node& item : *list) {
                if (const toml::array* group = item.as_array()) {
                    // Only nested groups are measured here; a flat list goes on as it is, and
                    // check_param judges the finished value.
                    if (int(group->size()) != decl.group)
                        return fail(item.source(), key, "expected groups of %d numbers", decl.group);
                    for (const toml::node& n : *group)
                        if (!add(&n)) return false;
                } else if (!add(&item)) {
                    return false;
                }
            }
        } else {
            return fail(node->source(), key, "expected a number or a list of numbers%s",
                        decl.live ? " (or { track = \"NAME\" } in place of a number)" : "");
        }
        const ReadResult checked = check_param(decl, *v);
        if (!checked.ok) {
            // Skips the message's own prefix up to the colon and the blank after it, since fail()
            // puts the full key in front. The rest is passed through "%s", so that a percent sign
            // in it is not taken for a format.
            const char* what = std::strchr(checked.message, ':');
            return fail(node->source(), key, "%s", what ? what + 2 : checked.message);
        }
        return true;
    }

    // Fills entry index of the table. The kind is settled early, because the files, the operation
    // and the parameters are all judged by what the kind declares.
    void read_instance(const toml::table& t, int index) {
        const std::string key = "instance[" + std::to_string(index) + "]";
        if (!only_keys(t, key, {"name", "kind", "files", "target", "window", "operation", "params"})) return;
        ShowEntry& e = table->entries[index];
        e = ShowEntry{};
        // track_number reads this to note which instance a track use belongs to, so it must be set
        // before the parameters are read.
        entry = index;
        places->entries[index] = {int(t.source().begin.line), int(t.source().begin.column)};
        // Points at the instance itself until a files key is found, so there is a place to report
        // even when the key is absent.
        places->files[index] = places->entries[index];
        const toml::node* name = t.get("name");
        const toml::node* kind = t.get("kind");
        const toml::node* win = t.get("window");
        if (!name || !kind || !win) {
            fail(t.source(), key, "expected name, kind and window");
            return;
        }
        if (!text(name, key + ".name", e.name, kShowNameCapacity)) return;
        // entry_count does not take in this entry until the end of the method, so the name is
        // compared with the earlier instances.
        if (show_find_entry(*table, e.name) >= 0) {
            fail(name->source(), key + ".name", "expected a name no other instance has; \"%s\" is taken", e.name);
            return;
        }
        if (!text(kind, key + ".kind", e.kind, kShowNameCapacity)) return;
        const EffectKind* k = show_kind(*kinds, e.kind);
        if (!k) {
            std::string list;
            for (int i = 0; i < kinds->count; ++i) list += (i ? ", " : "") + std::string(kinds->kinds[i]->name);
            fail(kind->source(), key + ".kind", "expected one of the kinds %s; \"%s\" is none", list.c_str(), e.kind);
            return;
        }
        if (const toml::node* files = t.get("files")) {
            places->files[index] = {int(files->source().begin.line), int(files->source().begin.column)};
            const toml::array* list = files->as_array();
            if (!list) {
                fail(files->source(), key + ".files", "expected a list of file names");
                return;
            }
            // e.files is a fixed array and the loop below writes to it unchecked.
            if (int(list->size()) > kShowEntryFiles) {
                fail(files->source(), key + ".files", "expected at most %d files", kShowEntryFiles);
                return;
            }
            for (size_t i = 0; i < list->size(); ++i)
                if (!text(list->get(i), key + ".files", e.files[e.file_count++], kShowFileCapacity)) return;
        }
        // Outside the files block on purpose: without the key the count is 0, which is a fault for
        // a kind that needs at least one file.
        if (e.file_count < k->min_files || e.file_count > k->max_files) {
            fail(t.get("files") ? t.get("files")->source() : t.source(), key + ".files",
                 "expected %d to %d files for kind %s (%s)", k->min_files, k->max_files, k->name,
                 k->files_meaning ? k->files_meaning : "");
            return;
        }
        if (const toml::node* tg = t.get("target"); tg && !target(tg, key + ".target", &e.target)) return;
        if (!window(win, key + ".window", &e.window)) return;
        if (const toml::node* op = t.get("operation")) {
            if (!text(op, key + ".operation", e.operation, kShowNameCapacity)) return;
            if (!find_operation(*k, e.operation)) {
                std::string list;
                for (int i = 0; i < k->operation_count; ++i) list += (i ? ", " : "") + std::string(k->operations[i].name);
                fail(op->source(), key + ".operation", "expected one of the operations of kind %s: %s", k->name,
                     list.c_str());
                return;
            }
        }
        // Stays null when there is no params table; the check for missing parameters at the end
        // handles both cases.
        const toml::table* params = nullptr;
        if (const toml::node* p = t.get("params")) {
            params = p->as_table();
            if (!params) {
                fail(p->source(), key + ".params", "expected a table of parameters");
                return;
            }
            // In the order the file gives them (the table keeps its keys sorted).
            std::vector<std::pair<const toml::key*, const toml::node*>> given;
            // Collects pointers into the parsed document, which read() keeps alive for the whole
            // walk.
            for (auto&& [pk, pv] : *params) given.push_back({&pk, &pv});
            // File order decides both the order of e.params and which fault is met first when
            // several parameters are wrong.
            std::sort(given.begin(), given.end(), [](const auto& a, const auto& b) {
                const toml::source_position& x = a.first->source().begin;
                const toml::source_position& y = b.first->source().begin;
                return x.line != y.line ? x.line < y.line : x.column < y.column;
            });
            for (const auto& [key_node, value_node] : given) {
                const toml::key& pk = *key_node;
                const toml::node& pv = *value_node;
                const std::string pkey = key + ".params." + std::string(pk.str());
                const std::string pname(pk.str());
                const ParamDecl* decl = find_param(*k, pname.c_str());
                if (!decl) {
                    std::string list;
                    for (int i = 0; i < k->param_count; ++i) list += (i ? ", " : "") + std::string(k->params[i].name);
                    fail(pk.source(), pkey, "expected a parameter of kind %s: %s", k->name,
                         list.empty() ? "it has none" : list.c_str());
                    return;
                }
                // TOML refuses a key given twice in a table, so each slot belongs to a different
                // parameter.
                if (e.param_count == kShowEntryParams) {
                    fail(pk.source(), pkey, "expected at most %d parameters", kShowEntryParams);
                    return;
                }
                ShowParam& slot = e.params[e.param_count++];
                show_copy_name(slot.name, decl->name);
                if (!param(&pv, pkey, *decl, &slot.value)) return;
            }
        }
        // Looks for parameters that were left out. One with a default, or one that may have no
        // groups at all, can be absent; it gets no slot in e.params, which lists only what the
        // file gives.
        for (int i = 0; i < k->param_count; ++i) {
            const ParamDecl& d = k->params[i];
            if (d.default_count > 0 || d.min_groups == 0 || (params && params->get(d.name))) continue;
            fail(params ? params->source() : t.source(), key + ".params." + d.name,
                 "expected this parameter of kind %s (%s): it has no default", k->name, d.meaning);
            return;
        }
        // Last on purpose: an entry counts only when everything in it has been read without a
        // fault.
        table->entry_count = index + 1;
    }

    // Targets name other instances that hand out a picture; following
    // them never comes back.
    void check_targets(const toml::array& list) {
        // Needs every instance in the table, since a target can name a later one. Entry i was read
        // from list element i, which is how the place for a message is found again.
        for (int i = 0; i < table->entry_count && !failed(); ++i) {
            const ShowEntry& e = table->entries[i];
            if (e.target.kind == TARGET_FRAME_BUFFER) continue;
            const toml::node* node = list.get(size_t(i))->as_table()->get("target");
            const std::string key = "instance[" + std::to_string(i) + "].target";
            const int j = show_find_entry(*table, e.target.instance);
            if (j < 0) {
                fail(node->source(), key, "expected the name of an instance; \"%s\" is none", e.target.instance);
                return;
            }
            if (j == i) {
                fail(node->source(), key, "expected another instance than this one");
                return;
            }
            const EffectKind* k = show_kind(*kinds, table->entries[j].kind);
            // Asked of both kinds of target: a texture's owner must hand out a picture too.
            if (!k->picture) {
                fail(node->source(), key, "expected an instance with a picture; kind %s has none", k->name);
                return;
            }
            int at = i;
            // Follows the targets on from instance i. With A into B and B into A, the walk from A
            // is back at A after two steps. With A into B, B into C and C into B it never returns
            // to A, so the step count ends it, and the ring is reported when the outer loop gets
            // to B.
            for (int steps = 0; steps <= table->entry_count; ++steps) {
                const ShowEntry& here = table->entries[at];
                if (here.target.kind == TARGET_FRAME_BUFFER) break;
                at = show_find_entry(*table, here.target.instance);
                if (at == i) {
                    fail(node->source(), key, "expected targets that do not come back to \"%s\"", e.name);
                    return;
                }
            }
        }
    }

    void read(const std::string& text) {
        const toml::source_position plain = first_byte_not_for_the_parser(text);
        if (plain.line > 0) {
            toml::source_region at;
            // Only begin is filled in, as fail() uses nothing else of the region.
            at.begin = plain;
            fail(at, "(file)", "expected plain ASCII characters outside comments, and no control characters");
            return;
        }
        toml::parse_result parsed = toml::parse(std::string_view(text), std::string_view(file));
        if (!parsed) {
            const toml::parse_error& e = parsed.error();
            // The description comes with a length, which "%.*s" takes, so it need not end in a
            // zero byte.
            fail(e.source(), "(file)", "%.*s", int(e.description().size()), e.description().data());
            return;
        }
        const toml::table& root = parsed.table();
        // Checked before the table is cleared: up to here a text that cannot be used leaves the
        // caller's table as it was.
        if (!only_keys(root, "", {"module", "seconds", "loading_picture", "section", "instance"})) return;
        *table = ShowTable{};
        // Read ahead of everything timed, because position_of divides by it. Without the key the
        // value a fresh ShowTable has is used.
        if (const toml::node* s = root.get("seconds")) {
            if (!number(s, "seconds", &table->seconds)) return;
            // Zero would make every position a division by zero. A million seconds or more is
            // refused as well.
            if (!(table->seconds > 0 && table->seconds < 1e6)) {
                fail(s->source(), "seconds", "expected a length above 0 seconds");
                return;
            }
        }
        // Optional; this-> is needed because the parameter text hides the method of the same name.
        if (const toml::node* l = root.get("loading_picture");
            l && !this->text(l, "loading_picture", table->loading_picture, kShowFileCapacity))
            return;
        read_module(root.get("module"));
        if (failed()) return;
        read_sections(root.get("section"));
        if (failed()) return;
        const toml::node* instances = root.get("instance");
        const toml::array* list = instances ? instances->as_array() : nullptr;
        if (!list || !list->is_array_of_tables()) {
            fail(instances ? instances->source() : toml::source_region{}, "instance",
                 "expected one or more [[instance]] tables");
            return;
        }
        if (int(list->size()) > kMaxShowEntries) {
            fail(list->source(), "instance", "expected at most %d instances", kMaxShowEntries);
            return;
        }
        for (size_t i = 0; i < list->size() && !failed(); ++i) read_instance(*list->get(i)->as_table(), int(i));
        // Can be called after a failed instance, because its loop tests failed() before it looks
        // at anything.
        check_targets(*list);
        // Comes last: it needs every track name and every use of one, and it writes into
        // parameters that must already have their slots.
        if (!failed()) read_tracks();
    }

    // "DIR/BASE" of the show file: its folder (or the one given) and its
    // name without ".toml".
    std::string track_base() const {
        // For shows/demo.toml this gives shows/demo, or keys/demo when the track folder is "keys".
        // Only "/" counts as a separator.
        std::string path = file;
        const size_t slash = path.rfind('/');
        std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        // The length must be above 5, so a file called just ".toml" keeps its name instead of
        // ending up with an empty one.
        if (base.size() > 5 && base.compare(base.size() - 5, 5, ".toml") == 0) base.resize(base.size() - 5);
        if (track_folder) {
            std::string folder = track_folder;
            if (!folder.empty() && folder.back() != '/') folder += '/';
            return folder + base;
        }
        return slash == std::string::npos ? base : path.substr(0, slash + 1) + base;
    }

    // The keys of every track named, from BASE_NAME.keys (ours, written by
    // hand or saved) or else BASE_NAME.track (the editors'), on the rows
    // of the module.
    void read_tracks() {
        // A show without tracks does not open the module here and leaves track_base and the rows
        // as they were.
        if (table->track_count == 0) return;
        const std::string base = track_base();
        // The field also needs room for the closing zero, so a path of exactly its size is too
        // long.
        if (base.size() >= sizeof table->track_base) {
            fail({}, "(file)", "expected a show file path shorter than %d characters to keep tracks beside it",
                 int(sizeof table->track_base) - 1);
            return;
        }
        show_copy_name(table->track_base, base.c_str());
        // The rows from the module's own structure where our reader takes
        // it, as the page has them, so that both draw the same frames;
        // else from the module library.
        std::vector<uint8_t> bytes;
        ModuleSong song;
        // Either step may fail, reading the file or understanding it, and both lead to the module
        // library below. Only when that fails too is the show refused.
        if (read_data_file(table->module, &bytes) &&
            read_module_song(table->module, bytes.data(), bytes.size(), &song).ok) {
            table->row_count = sync_row_starts(song, table->row_seconds, kShowRowCapacity);
        } else {
            if (!open_timing("the show's tracks follow its rows")) return;
            table->row_count = sync_row_starts(timing, table->row_seconds, kShowRowCapacity);
        }
        // Filled before the loop because text key files are read against these rows; the binary
        // form is read without them.
        const SyncRowTimes rows{table->row_seconds, table->row_count};
        for (int k = 0; k < table->track_count; ++k) {
            ShowTrack& track = table->tracks[k];
            const TrackPlace& place = track_places[size_t(k)];
            const std::string text_path = sync_track_path(base.c_str(), track.name, ".keys");
            const std::string binary_path = sync_track_path(base.c_str(), track.name, ".track");
            SyncTrack keys;
            ReadResult r;
            // Opened only to see whether it is there; the reader opens it by its path. A .keys
            // file that opens but has a fault fails the show: the .track file is used only when
            // .keys cannot be opened.
            if (std::FILE* f = std::fopen(text_path.c_str(), "rb")) {
                std::fclose(f);
                r = read_track_text_file(text_path.c_str(), &keys, &rows);
            } else if (std::FILE* g = std::fopen(binary_path.c_str(), "rb")) {
                std::fclose(g);
                r = read_track_file(binary_path.c_str(), &keys);
            } else {
                fail(place.at, place.key, "expected the track's keys in %s or %s; neither can be read",
                     text_path.c_str(), binary_path.c_str());
                return;
            }
            if (!r.ok) {
                fail(place.at, place.key, "%s", r.message);
                return;
            }
            // The limit is for all tracks together, so what is left shrinks with each one. The
            // check must come before the copy into the fixed array.
            if (keys.keys.size() > size_t(kShowTrackKeyCapacity - table->track_key_count)) {
                fail(place.at, place.key, "expected at most %d keys in all the show's tracks", kShowTrackKeyCapacity);
                return;
            }
            // All keys lie end to end in track_keys. With 3 keys in the first track and 5 in the
            // second, first_key is 0 and then 3, and track_key_count ends at 8.
            track.first_key = table->track_key_count;
            track.key_count = int(keys.keys.size());
            std::copy(keys.keys.begin(), keys.keys.end(), table->track_keys + table->track_key_count);
            table->track_key_count += track.key_count;
        }
        // The values set up before the first frame: the tracks at row 0.
        for (int u = 0; u < table->track_use_count; ++u) {
            const ShowTrackUse& use = table->track_uses[u];
            ShowEntry& e = table->entries[use.entry];
            // Both lookups succeeded in read_instance, which refuses an unknown kind or parameter,
            // so their results are used without a test.
            const ParamDecl* decl = find_param(*show_kind(*kinds, e.kind), use.param);
            for (int p = 0; p < e.param_count; ++p)
                if (std::strcmp(e.params[p].name, use.param) == 0)
                    e.params[p].value.numbers[use.number] =
                        show_track_number(*decl, show_track_value(*table, use.track, 0.0));
        }
    }
};

}  // namespace

// Gives the first kind with exactly this name, or null. A caller with a name from outside must
// test for null, as read_instance does.
const EffectKind* show_kind(const ShowKinds& kinds, const char* name) {
    for (int i = 0; i < kinds.count; ++i)
        if (std::strcmp(kinds.kinds[i]->name, name) == 0) return kinds.kinds[i];
    return nullptr;
}

// Puts a place kept in ShowFilePlaces in front of a message, in the same file:line:column form
// that the reader uses for its own faults.
ReadResult show_failure_at(const char* file_name, ShowPlace place, const char* text) {
    return read_failuref("%s:%d:%d: %s", file_name, place.line, place.column, text);
}

// The error is cleared first, so after a good read it holds just the file name. On failure the
// result has the full message and error has the same fault in parts.
ReadResult read_show_text(const std::string& text, const char* file_name, const ShowKinds& kinds, ShowTable* table,
                          ShowFilePlaces* places, ShowFileError* error, const char* track_folder) {
    *error = ShowFileError{};
    show_copy_name(error->file, file_name);
    // The values follow the order in which Reader declares its fields; a field added or moved
    // there must be matched here.
    Reader r{file_name, &kinds, table, places, error, ReadResult{}, nullptr, nullptr, {}, track_folder, 0, {}};
    r.read(text);
    // Done after success and failure alike, since read() returns from many places. The pointer is
    // still null when nothing needed the module's timing.
    close_module_timing(r.timing);
    return r.result;
}

// Replaces text with the file's bytes as they are; binary mode keeps line ends unchanged, so the
// scan and the parser see what is on disk.
ReadResult read_show_bytes(const char* path, std::string* text) {
    text->clear();
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        ReadResult r = read_failuref("%s: cannot read the show file", path);
        // Set only when the file cannot be opened, so a caller can tell that from a read that
        // broke off halfway, which has the same message.
        r.missing = true;
        return r;
    }
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text->append(buffer, n);
    // fread gives 0 both at the end of the file and on an error, so the error flag decides; it
    // must be asked before the file is closed.
    const bool read_error = std::ferror(f) != 0;
    std::fclose(f);
    if (read_error) return read_failuref("%s: cannot read the show file", path);
    return ReadResult{};
}

ReadResult read_show_file(const char* path, const ShowKinds& kinds, ShowTable* table, ShowFilePlaces* places,
                          ShowFileError* error) {
    std::string text;
    const ReadResult read = read_show_bytes(path, &text);
    // No text means no line or key to point at, so error gets only the file and what was expected.
    // The table and places are not touched.
    if (!read.ok) {
        *error = ShowFileError{};
        show_copy_name(error->file, path);
        show_copy_name(error->expected, "expected a show file that can be read");
        return read;
    }
    // No track folder is passed, so tracks are looked for beside the show file.
    return read_show_text(text, path, kinds, table, places, error);
}
