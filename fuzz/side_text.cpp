// fuzz_side_text - libFuzzer target for the side-file text reader (see
// fuzz/README.md).
//
// The input is read as a side file: its text, every block and statement
// through the token routines, then as a materials file, a lights file and
// a dummies file of a small scene (omni lights "L1" and "L2", dummies "D1"
// and "D2", mesh "M"). The target works in a fresh directory holding one
// picture, "t.pcx", so that texture statements can load something.
// Refusals come back as the readers' results; anything else
// the sanitizers report is a fault. Because the target changes directory,
// give it corpus and artifact paths that are absolute.
//
// Leak detection is off (__asan_default_options below): a second texture
// statement of a light or dummy replaces its sprite reference and keeps
// the picture, as the engine frees nothing while it runs. The target frees
// what is still reachable, so memory stays small over long runs.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "assets/side_files.h"
#include "assets/side_text.h"
#include "display/image.h"
#include "platform/message.h"
#include "scene/scene.h"

namespace {

volatile size_t g_sink;

// A 2 x 2 picture of three planes: header, then per row the red, green
// and blue bytes (all below 0xC0, so no runs).
void write_tiny_pcx(const char* path) {
    uint8_t header[128] = {10, 5, 1, 8, 0, 0, 0, 0, 1, 0, 1, 0};
    header[65] = 3;
    header[66] = 2;
    const uint8_t rows[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    FILE* f = std::fopen(path, "wb");
    if (!f) std::abort();
    std::fwrite(header, 1, sizeof header, f);
    std::fwrite(rows, 1, sizeof rows, f);
    std::fclose(f);
}

void release_image(Image* image) {
    delete[] image->data;
    delete[] image->palette;
    delete[] image->canvas.rows;
    image->data = nullptr;
    image->palette = nullptr;
    image->canvas.rows = nullptr;
}

Scene* g_scene = nullptr;

void build_scene() {
    g_scene = new Scene;
    g_scene->omnis[0].name = copy_name("L1");
    g_scene->omnis[1].name = copy_name("L2");
    g_scene->omni_count = 2;
    const char* names[] = {"D1", "M", "D2"};
    for (int i = 0; i < 3; ++i) {
        g_scene->objects[i] = new QZ_Object3D;
        g_scene->objects[i]->name = copy_name(names[i]);
        g_scene->objects[i]->kind = i == 1 ? OBJECT_MESH : OBJECT_DUMMY;
    }
    g_scene->object_count = 3;
}

// Frees what the readers gave the scene and puts its settings back.
void reset_scene() {
    Scene* s = g_scene;
    for (int i = 0; s->materials && i < s->material_count; ++i) delete[] s->materials[i].name;
    delete[] s->materials;
    s->materials = nullptr;
    s->material_count = 0;
    delete[] s->textures;  // the used places are released by the caller
    s->textures = nullptr;
    s->texture_count = 0;
    s->zsorting = 0;
    std::set<Image*> sprites;
    for (int i = 0; i < s->omni_count; ++i) {
        if (s->omnis[i].sprite) sprites.insert(s->omnis[i].sprite);
        s->omnis[i].sprite = nullptr;
        s->omnis[i].scale_x = s->omnis[i].scale_y = 160.0f;
    }
    for (int i = 0; i < s->object_count; ++i) {
        QZ_Object3D* o = s->objects[i];
        if (o->sprite) sprites.insert(o->sprite);
        o->sprite = nullptr;
        o->scale_x = o->scale_y = 160.0f;
    }
    for (Image* image : sprites) {
        release_image(image);
        delete image;
    }
}

// Walks every block and statement as the readers do, reading every word.
void walk_tokens(const char* text) {
    size_t sum = 0;
    for (const char* b = skip_blanks(text); b; b = next_block(b)) {
        char word[kSideWordCapacity];
        block_word(b, word);
        sum += std::strlen(word);
        block_name(b, word);
        sum += std::strlen(word);
        for (const char* s = first_statement(block_body(b)); s; s = next_statement(s)) {
            statement_key(s, word);
            sum += std::strlen(word);
            statement_value(s, word);
            char extension[4];
            name_extension(word, extension);
            sum += std::strlen(extension) + size_t(side_value_int(word)) +
                   size_t(side_value_float(word) > 0);
        }
    }
    g_sink = sum;
}

}  // namespace

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
// Undefined behaviour is a finding, not a note in the log.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/fuzz-side-text-XXXXXX";
    if (!::mkdtemp(dir) || ::chdir(dir) != 0) std::abort();
    write_tiny_pcx("t.pcx");
    build_scene();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> text(side_text_from_bytes(data, size));
    walk_tokens(text.get());
    if (materials_from_text(g_scene, text.get()).ok) {
        for (int i = 0; i < g_scene->material_count; ++i) {
            const Material& m = g_scene->materials[i];
            if (m.trasparency < 0 || m.trasparency > 256 || m.alphamixfactor < 0 || m.alphamixfactor > 255)
                __builtin_trap();
            if ((m.texture_index >= 0) != (m.texture != nullptr)) __builtin_trap();
            if (m.texture_index >= g_scene->texture_count) __builtin_trap();
        }
    } else {
        // Refused inside the block at material_count: its name may be set.
        delete[] g_scene->materials[g_scene->material_count].name;
    }
    for (int i = 0; i < g_scene->texture_count; ++i) release_image(&g_scene->textures[i]);
    (void)light_sprites_from_text(g_scene, text.get());
    (void)dummy_sprites_from_text(g_scene, text.get());
    reset_scene();
    return 0;
}
