#include "assets/side_files.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/side_text.h"
#include "display/image.h"
#include "pictures/jpeg.h"
#include "pictures/pcx.h"
#include "platform/message.h"
#include "scene/material.h"
#include "scene/scene.h"

namespace {

struct Keyword {
    const char* word;
    int32_t value;
};

constexpr Keyword kMapsMixTypes[] = {
    {"ADD", MAPSMIX_ADD},         {"TEXSUBENV", MAPSMIX_TEXSUBENV},   {"ENVSUBTEX", MAPSMIX_ENVSUBTEX},
    {"BLEND50", MAPSMIX_BLEND50}, {"ALPHABLEND", MAPSMIX_ALPHABLEND},
};

constexpr Keyword kLightMixTypes[] = {
    {"ADD", LIGHTMIX_ADD},   {"SUB", LIGHTMIX_SUB},           {"BLEND50", LIGHTMIX_BLEND50},
    {"NONE", LIGHTMIX_NONE}, {"BLEND3DS", LIGHTMIX_BLEND3DS},
};

// Sets *field to the value of the keyword that the upper-cased value
// names; leaves it when none does.
template <size_t N>
void set_by_keyword(const Keyword (&table)[N], const char* value, int32_t* field) {
    char upper[kSideWordCapacity];
    side_value_upper(value, upper);
    for (const Keyword& k : table)
        if (std::strcmp(upper, k.word) == 0) *field = k.value;
}

bool value_is(const char* value, const char* word) {
    char upper[kSideWordCapacity];
    side_value_upper(value, upper);
    return std::strcmp(upper, word) == 0;
}

// Calls handle(block) for every block whose word is the given one.
template <typename Handle>
void for_each_block(const char* text, const char* word, Handle handle) {
    for (const char* block = skip_blanks(text); block; block = next_block(block)) {
        char found[kSideWordCapacity];
        block_word(block, found);
        if (std::strcmp(found, word) == 0) handle(block);
    }
}

// Calls handle(key, statement) for every statement of a block.
template <typename Handle>
void for_each_statement(const char* block, Handle handle) {
    for (const char* s = first_statement(block_body(block)); s; s = next_statement(s)) {
        char key[kSideWordCapacity];
        statement_key(s, key);
        handle(key, s);
    }
}

// The pictures of one side file that no loader reads by their extension:
// each is named on stderr once, however many statements give it. Their
// empty pictures are never painted from (the paint selection counts them
// as absent, sprites are not drawn).
class PassedOver {
public:
    PassedOver(const char* reader, const char* outcome) : reader_(reader), outcome_(outcome) {}

    // Loads file into image; reports it when it is passed over.
    void load(Image* image, const char* file) {
        if (load_side_picture(image, file)) return;
        for (const std::string& name : reported_)
            if (name == file) return;
        reported_.emplace_back(file);
        std::fprintf(stderr, "%s: picture \"%s\" passed over: neither PCX nor JPG; %s\n", reader_, file,
                     outcome_);
    }

private:
    const char* reader_;
    const char* outcome_;
    std::vector<std::string> reported_;
};

// Points a material's texture or environment map at the list entry for
// file, loading the file into a new place when the list lacks it.
void set_material_picture(Scene* scene, PassedOver* passed_over, const char* file, int32_t* index,
                          Image** picture) {
    int32_t found = -1;
    for (int32_t i = 0; i < scene->texture_count; ++i)
        if (std::strcmp(scene->textures[i].name, file) == 0) found = i;
    if (found < 0) {
        found = scene->texture_count;
        passed_over->load(&scene->textures[found], file);
        ++scene->texture_count;
    }
    *index = found;
    *picture = &scene->textures[found];
}

void read_material_statement(Scene* scene, PassedOver* passed_over, Material* m, const char* key,
                             const char* statement) {
    char value[kSideWordCapacity];
    if (std::strcmp(key, "zsorting") == 0) {
        statement_value(statement, value);
        scene->zsorting = value_is(value, "ON") ? 1 : 0;
    } else if (std::strcmp(key, "trasparency") == 0) {
        statement_value(statement, value);
        m->trasparency =
            value_is(value, "BLEND50") ? TRASPARENCY_BLEND50 : side_clamp_level(side_value_int(value));
    } else if (std::strcmp(key, "alphamixfactor") == 0) {
        statement_value(statement, value);
        m->alphamixfactor = side_clamp_level(side_value_int(value));
    } else if (std::strcmp(key, "mapsmixtype") == 0) {
        statement_value(statement, value);
        set_by_keyword(kMapsMixTypes, value, &m->mapsmixtype);
    } else if (std::strcmp(key, "lightmixtype") == 0) {
        statement_value(statement, value);
        set_by_keyword(kLightMixTypes, value, &m->lightmixtype);
    } else if (std::strcmp(key, "texture") == 0) {
        statement_value(statement, value);
        set_material_picture(scene, passed_over, value, &m->texture_index, &m->texture);
    } else if (std::strcmp(key, "envmap") == 0) {
        statement_value(statement, value);
        set_material_picture(scene, passed_over, value, &m->envmap_index, &m->envmap);
    }
}

// scale_x and scale_y of a light or object block.
bool read_scale(const char* key, const char* statement, float* scale_x, float* scale_y) {
    float* scale = std::strcmp(key, "scale_x") == 0   ? scale_x
                   : std::strcmp(key, "scale_y") == 0 ? scale_y
                                                      : nullptr;
    if (!scale) return false;
    char value[kSideWordCapacity];
    statement_value(statement, value);
    *scale = side_value_float(value);
    return true;
}

}  // namespace

namespace {

// The message names no file; the line before it on stderr does.
[[noreturn]] void picture_not_found(const char* file, const char* message) {
    std::fprintf(stderr, "side file picture \"%s\" cannot be opened\n", file);
    message_and_exit(message);
}

}  // namespace

bool load_side_picture(Image* image, const char* file) {
    char extension[4];
    name_extension(file, extension);
    if (std::strcmp(extension, "PCX") == 0) {
        if (load_pcx(image, file, 2) != 0) picture_not_found(file, "PCX loader error: file not found!");
        return true;
    }
    if (std::strcmp(extension, "JPG") == 0) {
        if (load_jpeg(image, file, 2) != 0) picture_not_found(file, "JPG loader error: file not found!");
        return true;
    }
    return false;
}

void materials_from_text(Scene* scene, const char* text) {
    int32_t blocks = 0;
    int32_t pictures = 0;
    for_each_block(text, "material", [&](const char* block) {
        ++blocks;
        for_each_statement(block, [&](const char* key, const char*) {
            if (std::strcmp(key, "texture") == 0 || std::strcmp(key, "envmap") == 0) ++pictures;
        });
    });
    // Room for the built-ins as well, so that a list refused part way can be
    // freed like a complete one (free_scene).
    scene->materials = new Material[size_t(blocks) + 2];
    scene->textures = new Image[size_t(pictures)];
    scene->material_count = 0;
    scene->texture_count = 0;
    PassedOver passed_over("allocQZM", "its materials are painted without it");
    for_each_block(text, "material", [&](const char* block) {
        Material* m = &scene->materials[scene->material_count];
        char name[kSideWordCapacity];
        block_name(block, name);
        material_set_name(m, name);
        for_each_statement(block, [&](const char* key, const char* statement) {
            read_material_statement(scene, &passed_over, m, key, statement);
        });
        ++scene->material_count;
    });
}

void light_sprites_from_text(Scene* scene, const char* text) {
    PassedOver passed_over("allocQZL", "no sprite is drawn");
    for_each_block(text, "light", [&](const char* block) {
        char name[kSideWordCapacity];
        block_name(block, name);
        const int i = omni_index(scene, name);
        if (i < 0) return;
        omnilight& light = scene->omnis[i];
        for_each_statement(block, [&](const char* key, const char* statement) {
            if (read_scale(key, statement, &light.scale_x, &light.scale_y)) return;
            if (std::strcmp(key, "texture") != 0) return;
            char file[kSideWordCapacity];
            statement_value(statement, file);
            // Lights never share a sprite: a later statement's picture
            // takes the place of the earlier one, which nothing else holds.
            if (light.sprite)
                image_release(light.sprite);
            else
                light.sprite = new Image;
            passed_over.load(light.sprite, file);
        });
    });
}

void dummy_sprites_from_text(Scene* scene, const char* text) {
    PassedOver passed_over("allocQZD", "no sprite is drawn");
    for_each_block(text, "dummy", [&](const char* block) {
        char name[kSideWordCapacity];
        block_name(block, name);
        const int i = object_index(scene, name);
        if (i < 0) return;
        QZ_Object3D* object = scene->objects[i];
        for_each_statement(block, [&](const char* key, const char* statement) {
            if (read_scale(key, statement, &object->scale_x, &object->scale_y)) return;
            if (std::strcmp(key, "texture") != 0) return;
            char file[kSideWordCapacity];
            statement_value(statement, file);
            Image* shared = nullptr;
            for (int32_t k = 0; k < scene->object_count; ++k) {
                const QZ_Object3D* other = scene->objects[k];
                if (other->kind == OBJECT_DUMMY && other->sprite &&
                    std::strcmp(other->sprite->name, file) == 0)
                    shared = other->sprite;
            }
            if (shared) {
                object->sprite = shared;
            } else {
                object->sprite = new Image;
                passed_over.load(object->sprite, file);
            }
        });
    });
}

namespace {

// A block that the end of the text interrupts (no closing brace) means the
// file was cut short: refused, rather than read as a block that lost its
// last statements.
void refuse_cut_block(const char* text, const char* reader, const char* path) {
    for (const char* block = skip_blanks(text); block; block = next_block(block)) {
        if (std::strchr(block, '}')) continue;
        char word[kSideWordCapacity];
        block_word(block, word);
        const std::string message = std::string(reader) + ": " + path + ": the file ends inside the block \"" +
                                    word + "\" (no closing brace)";
        message_and_exit(message.c_str());
    }
}

}  // namespace

void allocQZM(Scene* scene, const char* path) {
    const std::unique_ptr<char[]> text(read_side_file(path));
    refuse_cut_block(text.get(), "allocQZM", path);
    materials_from_text(scene, text.get());
}

void allocQZL(Scene* scene, const char* path) {
    const std::unique_ptr<char[]> text(read_side_file(path));
    refuse_cut_block(text.get(), "allocQZL", path);
    light_sprites_from_text(scene, text.get());
}

void allocQZD(Scene* scene, const char* path) {
    const std::unique_ptr<char[]> text(read_side_file(path));
    refuse_cut_block(text.get(), "allocQZD", path);
    dummy_sprites_from_text(scene, text.get());
}
