// morrowglint - plays the show; with options, the player for its makers
// (runtime/player.h).
#include <cstdio>
#include <string>

#include "platform/message.h"
#include "runtime/player.h"
#include "runtime/shell.h"

int main(int argc, char** argv) {
    PlayerOptions options;
    std::string error;
    if (!player_parse(argc, argv, &options, &error)) {
        const std::string text = "morrowglint: " + error + " (morrowglint --help lists the options)";
        message_and_exit(text.c_str());
    }
    if (options.help) {
        std::fputs(kPlayerUsage, stdout);
        return 0;
    }
    if (player_is_plain(options)) shell_main();
    player_main(options);
}
