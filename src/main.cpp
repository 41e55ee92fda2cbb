// morrowglint - plays the show.
#include <cstdio>
#include <cstring>

#include "runtime/shell.h"

namespace {

const char kUsage[] =
    "usage: morrowglint\n"
    "Plays the Morrowglint show from the data files of the working directory.\n"
    "Escape or F12 ends the show (a click too, in full screen); F5 shows the\n"
    "timeline position and ends. The average frame rate is reported at the end.\n"
    "Environment: SDL_VIDEODRIVER=offscreen and SDL_AUDIODRIVER=dummy play\n"
    "headless; MG_NO_MESSAGE_BOX=1 keeps messages on standard error only.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
        std::fputs(kUsage, help ? stdout : stderr);
        return help ? 0 : 1;
    }
    shell_main();
}
