// mg-dataset - writes the show's default data set into a folder.
//
//   mg-dataset build/data
//
// The pictures (pictures.cpp) and the music (music.cpp) are made by our own
// code from fixed seeds: two runs, on any machine, write the same bytes.
#include <cstdio>
#include <cstring>
#include <string>

#include "music.h"
#include "output.h"
#include "pictures.h"
#include "scenes.h"

namespace {

const char kUsage[] =
    "usage: mg-dataset DIR\n"
    "\n"
    "Writes the Morrowglint show's default data set into DIR (created when\n"
    "missing): every picture the show loads, as JPEG files, the music\n"
    "module \"&glimmer.mo3\" (an XM module of our own), and the seven scenes\n"
    "SCENA1 to SCENA7 with their side files (.QZM, .QZL, .QZD) and textures\n"
    "(JPEG and PCX). Files already in DIR with the same names are replaced.\n"
    "The output is the same, byte for byte, on every run.\n"
    "\n"
    "  --help   this text\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A bad command line: what is wrong, on one line, and where the usage is.
    std::string wrong;
    if (argc < 2) wrong = "no folder given";
    else if (argc > 2) wrong = "one folder only, not " + std::to_string(argc - 1) + " arguments";
    else if (!*argv[1]) wrong = "the folder name is empty";
    else if (argv[1][0] == '-') wrong = std::string("unknown option ") + argv[1];
    if (!wrong.empty()) {
        std::fprintf(stderr, "mg-dataset: %s (mg-dataset --help for the usage)\n", wrong.c_str());
        return 1;
    }
    Output out = open_output(argv[1], kPictureFileCount + kMusicFileCount + kSceneFileCount);
    write_pictures(&out);
    write_music(&out);
    write_scenes(&out);
    finish_output(&out);
    return 0;
}
