// The player's command line.
#include <cmath>
#include <cstdlib>

#include "platform/sync_socket.h"
#include "runtime/demo_script.h"
#include "runtime/player.h"

// The limits in this text are typed by hand: 1 to 16 for --scale, 0 to 243 for --start and port
// 1338 for --sync have to change together with the checks in player_parse, kShowSeconds and
// kSyncDefaultPort.
const char kPlayerUsage[] =
    "usage: morrowglint [options]\n"
    "Plays the Morrowglint show from the data files of the working directory.\n"
    "Escape or F12 ends the show (a click too, in full screen); F5 shows the\n"
    "timeline position and ends. The average frame rate is reported at the end.\n"
    "\n"
    "Options (without any, the show plays exactly as it always does):\n"
    "  --window       play in a window (overrides the build's setting)\n"
    "  --fullscreen   play full screen (overrides the build's setting)\n"
    "  --scale K      a window K times 320x240 (1 to 16)\n"
    "  --data DIR     the data files of DIR\n"
    "  --show FILE    play the show file FILE (docs/show-files.md) instead of the\n"
    "                 default show; its files are found in the data directory\n"
    "  --start S      begin at S seconds (0 to 243): the frames before are drawn\n"
    "                 offscreen, as fast as they render, and the music starts there\n"
    "  --dev          keys and overlay for working on the show, live reload:\n"
    "                 Space pause/resume, Left/Right one second, Page Up/Down ten\n"
    "                 seconds, comma/full stop 1/60 s back/on while paused, Home\n"
    "                 the start, Tab the overlay. A scene or picture written in the\n"
    "                 data directory is loaded again; one that fails keeps the old\n"
    "                 one and shows the message in the overlay. The show pauses\n"
    "                 at its end instead of closing.\n"
    "  --sync [HOST:]PORT\n"
    "                 --dev (which it implies) with a sync editor at HOST:PORT\n"
    "                 (127.0.0.1:1338 without them; PORT alone: 127.0.0.1): it\n"
    "                 edits the show's tracks live, moves the show to its row,\n"
    "                 pauses and plays it and saves the tracks into the show\n"
    "                 file's folder; the player tells it the row. Without an\n"
    "                 editor the tracks play from their files and the player\n"
    "                 tries again every 3 seconds; R tries at once.\n"
    "  -h, --help     this text\n"
    "\n"
    "Environment: SDL_VIDEODRIVER=offscreen and SDL_AUDIODRIVER=dummy play\n"
    "headless; MG_NO_MESSAGE_BOX=1 keeps messages on standard error only.\n";

namespace {

// Takes the text only as a whole: an empty one fails on *text, and "12x" fails because strtod
// stops at the x and *end is not the terminator. The range test is written as a negated "inside",
// so that "nan", for which both comparisons are false, is refused too. On failure *value stays as
// it was.
bool parse_number(const char* text, double low, double high, double* value) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (!*text || *end || !(v >= low && v <= high)) return false;
    *value = v;
    return true;
}

}  // namespace

// Reads from left to right, so a later option overrides an earlier one of its kind, and --window
// and --fullscreen clear each other. --help does not stop the loop: a bad argument after it still
// gives false. On false the options read before the fault are already set in *o.
bool player_parse(int argc, char** argv, PlayerOptions* o, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Only a look ahead, null at the last argument; a branch that uses the value must step i
        // past it, or the next turn would read it as an option.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "-h" || a == "--help") {
            o->help = true;
        } else if (a == "--window") {
            o->window = true;
            o->fullscreen = false;
        } else if (a == "--fullscreen") {
            o->fullscreen = true;
            o->window = false;
        } else if (a == "--dev") {
            o->dev = true;
        } else if (a == "--scale") {
            double k = 0;
            // Parsed as a double and compared with its floor, so "2" and "2.0" pass while "2.5" is
            // refused instead of being cut to 2.
            if (!value || !parse_number(value, 1, 16, &k) || k != std::floor(k)) {
                *error = "--scale needs a whole number from 1 to 16";
                return false;
            }
            o->scale = static_cast<int>(k);
            ++i;
        } else if (a == "--start") {
            if (!value || !parse_number(value, 0.0, kShowSeconds, &o->start)) {
                *error = "--start needs a number of seconds from 0 to 243";
                return false;
            }
            // Tells "--start 0" from no --start at all, which o->start alone cannot, being 0.0 in
            // both cases.
            o->start_given = true;
            ++i;
        } else if (a == "--show") {
            if (!value || !*value) {
                *error = "--show needs a show file";
                return false;
            }
            o->show_file = value;
            ++i;
        } else if (a == "--sync") {
            // The address is optional: what follows is one unless it is an option.
            o->sync = true;
            o->dev = true;
            // In "--sync --window" the next argument begins with a dash, so the address is empty,
            // i is not stepped and --window is read on the next turn. In "--sync 1400" the address
            // is "1400" and is stepped over below.
            const char* address = value && value[0] != '-' ? value : "";
            char host[64];
            if (!sync_parse_address(address, host, sizeof host, &o->sync_port)) {
                *error = std::string("--sync needs [HOST:]PORT with a port from 1 to 65535, not ") + address;
                return false;
            }
            o->sync_host = host;
            if (*address) ++i;
        } else if (a == "--data") {
            if (!value || !*value) {
                *error = "--data needs a directory";
                return false;
            }
            o->data_dir = value;
            ++i;
        } else {
            *error = "unknown argument " + a;
            return false;
        }
    }
    return true;
}

// --sync needs no test of its own because player_parse sets dev with it. "--start 0" still counts
// as plain: the test is on the time, not on start_given. A new option that changes the show has to
// be added here, or a start with it alone would pass as plain.
bool player_is_plain(const PlayerOptions& o) {
    return !o.window && !o.fullscreen && o.scale == 0 && o.data_dir.empty() && o.show_file.empty() && !(o.start > 0.0) && !o.dev &&
           !o.help;
}

