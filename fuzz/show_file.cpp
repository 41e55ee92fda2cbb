// fuzz_show_file - libFuzzer target for the show file reader: the input is
// read as a show file's text against three kinds that declare parameters,
// operations and a picture, in a fresh directory that holds a module of
// two bars ("song.mod") and the files of two tracks ("a" in text, "b" in
// the binary layout) of a show named "fuzz". A refusal must carry a message;
// anything the sanitizers report is a fault. The target changes
// directory, so corpus paths must be absolute (scripts/ci-fuzz.sh).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "timeline/show_file.h"

namespace {

void op_frame(DemoEffect*, double) {}
void op_blend(DemoEffect*, double) {}
Canvas* a_picture(DemoEffect*, const char*) { return nullptr; }

constexpr ParamDecl kParams[] = {
    {"mode", PARAM_INT, 1, 1, 1, 0, 100, {70}, 1, false, "paint mode", nullptr, nullptr},
    {"keys", PARAM_NUMBER, 5, 0, 10, -1000, 1000, {}, 0, false, "keys", nullptr, nullptr},
    {"speed", PARAM_NUMBER, 1, 1, 1, -10, 10, {}, 0, true, "speed", nullptr, nullptr},
};
constexpr KindOperation kOps[] = {{"do_frame", op_frame}, {"blit_blend", op_blend}};

EffectKind g_picture, g_scene, g_needs;
const EffectKind* const g_list[] = {&g_picture, &g_scene, &g_needs};

void make_kinds() {
    g_picture = {};
    g_picture.name = "picture";
    g_picture.min_files = g_picture.max_files = 1;
    g_picture.params = kParams;
    g_picture.param_count = 2;
    g_picture.operations = kOps;
    g_picture.operation_count = 2;
    g_picture.picture = a_picture;
    g_scene = g_picture;
    g_scene.name = "scene";
    g_scene.param_count = 0;
    g_needs = g_picture;
    g_needs.name = "needs";
    g_needs.min_files = 0;
    g_needs.params = kParams + 2;
    g_needs.param_count = 1;
    g_needs.picture = nullptr;
}

// A ProTracker module of two empty patterns (64 rows each).
std::vector<uint8_t> two_bar_module() {
    std::vector<uint8_t> m(1084 + 2 * 1024, 0);
    for (int s = 0; s < 31; ++s) m[20 + s * 30 + 25] = 64;  // volumes
    m[950] = 2;   // song length
    m[951] = 127;
    m[952] = 0;
    m[953] = 1;
    m[1080] = 'M';
    m[1081] = '.';
    m[1082] = 'K';
    m[1083] = '.';
    return m;
}

ShowTable g_table;
ShowFilePlaces g_places;
ShowFileError g_error;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/fuzz-show-file-XXXXXX";
    if (!::mkdtemp(dir) || ::chdir(dir) != 0) std::abort();
    const std::vector<uint8_t> module = two_bar_module();
    std::FILE* f = std::fopen("song.mod", "wb");
    if (!f || std::fwrite(module.data(), 1, module.size(), f) != module.size()) std::abort();
    std::fclose(f);
    const char keys[] = "0 1 linear\n32 -4 smooth\n1.5s 2 step\n";
    // Two keys: row 0, 1.0, linear; row 64, 6.0, step.
    const uint8_t track[] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3f, 1, 64, 0, 0, 0, 0, 0, 0xc0, 0x40, 0};
    std::FILE* a = std::fopen("fuzz_a.keys", "wb");
    std::FILE* b = std::fopen("fuzz_b.track", "wb");
    if (!a || !b || std::fwrite(keys, 1, sizeof keys - 1, a) != sizeof keys - 1 ||
        std::fwrite(track, 1, sizeof track, b) != sizeof track)
        std::abort();
    std::fclose(a);
    std::fclose(b);
    make_kinds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ReadResult r = read_show_text(text, "fuzz.toml", ShowKinds{g_list, 3}, &g_table, &g_places, &g_error);
    if (!r.ok && r.message[0] == '\0') std::abort();
    return 0;
}
