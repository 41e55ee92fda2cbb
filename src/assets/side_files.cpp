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

// Calls handle(block) for every block whose word is the given one, up to
// the first that fails; returns that failure.
template <typename Handle>
ReadResult for_each_block(const char* text, const char* word, Handle handle) {
    for (const char* block = skip_blanks(text); block; block = next_block(block)) {
        char found[kSideWordCapacity];
        block_word(block, found);
        if (std::strcmp(found, word) != 0) continue;
        const ReadResult read = handle(block);
        if (!read.ok) return read;
    }
    return ReadResult{};
}

// Calls handle(key, statement) for every statement of a block, up to the
// first that fails.
template <typename Handle>
ReadResult for_each_statement(const char* block, Handle handle) {
    for (const char* s = first_statement(block_body(block)); s; s = next_statement(s)) {
        char key[kSideWordCapacity];
        statement_key(s, key);
        const ReadResult read = handle(key, s);
        if (!read.ok) return read;
    }
    return ReadResult{};
}

// The pictures of one side file that no loader reads by their extension:
// each is named on stderr once, however many statements give it. Their
// empty pictures are never painted from (the paint selection counts them
// as absent, sprites are not drawn).
class PassedOver {
public:
    PassedOver(const char* reader, const char* outcome, const char* side_file)
        : reader_(reader), outcome_(outcome), side_file_(side_file) {}

    // Loads file into image; reports it when it is passed over.
    ReadResult load(Image* image, const char* file) {
        bool read = false;
        const ReadResult loaded = load_side_picture(image, file, &read, side_file_);
        if (read || !loaded.ok) return loaded;
        for (const std::string& name : reported_)
            if (name == file) return loaded;
        reported_.emplace_back(file);
        std::fprintf(stderr, "%s: picture \"%s\" passed over: neither PCX nor JPG; %s\n", reader_, file,
                     outcome_);
        return loaded;
    }

private:
    const char* reader_;
    const char* outcome_;
    const char* side_file_;
    std::vector<std::string> reported_;
};

// Points a material's texture or environment map at the list entry for
// file, loading the file into a new place when the list lacks it.
ReadResult set_material_picture(Scene* scene, PassedOver* passed_over, const char* file, int32_t* index,
                                Image** picture) {
    int32_t found = -1;
    for (int32_t i = 0; i < scene->texture_count; ++i)
        if (std::strcmp(scene->textures[i].name, file) == 0) found = i;
    if (found < 0) {
        found = scene->texture_count;
        const ReadResult read = passed_over->load(&scene->textures[found], file);
        if (!read.ok) return read;
        ++scene->texture_count;
    }
    *index = found;
    *picture = &scene->textures[found];
    return ReadResult{};
}

constexpr const char* kMaterialKeys[] = {"zsorting",     "trasparency", "alphamixfactor", "mapsmixtype",
                                         "lightmixtype", "texture",     "envmap"};

bool is_material_key(const char* key) {
    for (const char* known : kMaterialKeys)
        if (std::strcmp(key, known) == 0) return true;
    return false;
}

ReadResult read_material_statement(Scene* scene, PassedOver* passed_over, Material* m, const char* key,
                                   const char* statement) {
    if (!is_material_key(key)) return ReadResult{};
    char value[kSideWordCapacity];
    const ReadResult read = statement_value(statement, value);
    if (!read.ok) return read;
    if (std::strcmp(key, "zsorting") == 0) {
        scene->zsorting = value_is(value, "ON") ? 1 : 0;
    } else if (std::strcmp(key, "trasparency") == 0) {
        m->trasparency =
            value_is(value, "BLEND50") ? TRASPARENCY_BLEND50 : side_clamp_level(side_value_int(value));
    } else if (std::strcmp(key, "alphamixfactor") == 0) {
        m->alphamixfactor = side_clamp_level(side_value_int(value));
    } else if (std::strcmp(key, "mapsmixtype") == 0) {
        set_by_keyword(kMapsMixTypes, value, &m->mapsmixtype);
    } else if (std::strcmp(key, "lightmixtype") == 0) {
        set_by_keyword(kLightMixTypes, value, &m->lightmixtype);
    } else if (std::strcmp(key, "texture") == 0) {
        return set_material_picture(scene, passed_over, value, &m->texture_index, &m->texture);
    } else if (std::strcmp(key, "envmap") == 0) {
        return set_material_picture(scene, passed_over, value, &m->envmap_index, &m->envmap);
    }
    return ReadResult{};
}

// scale_x and scale_y of a light or object block; *done tells whether the
// statement was one of them.
ReadResult read_scale(const char* key, const char* statement, float* scale_x, float* scale_y, bool* done) {
    float* scale = std::strcmp(key, "scale_x") == 0   ? scale_x
                   : std::strcmp(key, "scale_y") == 0 ? scale_y
                                                      : nullptr;
    *done = scale != nullptr;
    if (!scale) return ReadResult{};
    char value[kSideWordCapacity];
    const ReadResult read = statement_value(statement, value);
    if (read.ok) *scale = side_value_float(value);
    return read;
}

}  // namespace

namespace {

// The message of a missing picture names no file; the lines before it do:
// the side file that asks for it and its scene, then the picture.
ReadResult named_if_missing(const ReadResult& result, const char* file, const char* side_file) {
    if (!result.missing) return result;
    const ReadResult picture = read_failure_about(result, "side file picture \"%s\" cannot be opened", file);
    if (!side_file) return picture;
    const char* dot = std::strrchr(side_file, '.');
    const int base_length = dot ? int(dot - side_file) : int(std::strlen(side_file));
    return read_failure_about(picture, "%s, a side file of scene %.*s:", side_file, base_length, side_file);
}

struct SideKindWords {
    const char* reader;
    const char* word;
};

constexpr SideKindWords kSideKinds[] = {
    {"allocQZM", "material"},
    {"allocQZL", "light"},
    {"allocQZD", "dummy"},
};

}  // namespace

const char* side_reader_name(SideKind kind) { return kSideKinds[kind].reader; }
const char* side_block_word(SideKind kind) { return kSideKinds[kind].word; }

ReadResult load_side_picture(Image* image, const char* file, bool* read, const char* side_file) {
    char extension[4];
    name_extension(file, extension);
    *read = true;
    if (std::strcmp(extension, "PCX") == 0)
        return named_if_missing(load_pcx(image, file, IMAGE_CANVAS32), file, side_file);
    if (std::strcmp(extension, "JPG") == 0)
        return named_if_missing(load_jpeg(image, file, IMAGE_CANVAS32), file, side_file);
    *read = false;
    return ReadResult{};
}

ReadResult materials_from_text(Scene* scene, const char* text, const char* path) {
    int32_t blocks = 0;
    int32_t pictures = 0;
    for_each_block(text, side_block_word(SIDE_MATERIALS), [&](const char* block) {
        ++blocks;
        return for_each_statement(block, [&](const char* key, const char*) {
            if (std::strcmp(key, "texture") == 0 || std::strcmp(key, "envmap") == 0) ++pictures;
            return ReadResult{};
        });
    });
    // Room for the built-ins as well, so that a list refused part way can be
    // freed like a complete one (free_scene).
    scene->materials = new Material[size_t(blocks) + 2];
    scene->textures = new Image[size_t(pictures)];
    scene->material_count = 0;
    scene->texture_count = 0;
    PassedOver passed_over(side_reader_name(SIDE_MATERIALS), "its materials are painted without it", path);
    return for_each_block(text, side_block_word(SIDE_MATERIALS), [&](const char* block) {
        Material* m = &scene->materials[scene->material_count];
        char name[kSideWordCapacity];
        const ReadResult named = block_name(block, name);
        if (!named.ok) return named;
        material_set_name(m, name);
        const ReadResult read = for_each_statement(block, [&](const char* key, const char* statement) {
            return read_material_statement(scene, &passed_over, m, key, statement);
        });
        if (read.ok) ++scene->material_count;
        return read;
    });
}

ReadResult light_sprites_from_text(Scene* scene, const char* text, const char* path) {
    PassedOver passed_over(side_reader_name(SIDE_LIGHTS), "no sprite is drawn", path);
    return for_each_block(text, side_block_word(SIDE_LIGHTS), [&](const char* block) {
        char name[kSideWordCapacity];
        const ReadResult named = block_name(block, name);
        if (!named.ok) return named;
        const int i = omni_index(scene, name);
        if (i < 0) return ReadResult{};
        omnilight& light = scene->omnis[i];
        return for_each_statement(block, [&](const char* key, const char* statement) {
            bool scale = false;
            const ReadResult scaled = read_scale(key, statement, &light.scale_x, &light.scale_y, &scale);
            if (scale || std::strcmp(key, "texture") != 0) return scaled;
            char file[kSideWordCapacity];
            const ReadResult valued = statement_value(statement, file);
            if (!valued.ok) return valued;
            // Lights never share a sprite: a later statement's picture
            // takes the place of the earlier one, which nothing else holds.
            if (light.sprite)
                image_release(light.sprite);
            else
                light.sprite = new Image;
            return passed_over.load(light.sprite, file);
        });
    });
}

ReadResult dummy_sprites_from_text(Scene* scene, const char* text, const char* path) {
    PassedOver passed_over(side_reader_name(SIDE_DUMMIES), "no sprite is drawn", path);
    return for_each_block(text, side_block_word(SIDE_DUMMIES), [&](const char* block) {
        char name[kSideWordCapacity];
        const ReadResult named = block_name(block, name);
        if (!named.ok) return named;
        const int i = object_index(scene, name);
        if (i < 0) return ReadResult{};
        QZ_Object3D* object = scene->objects[i];
        return for_each_statement(block, [&](const char* key, const char* statement) {
            bool scale = false;
            const ReadResult scaled = read_scale(key, statement, &object->scale_x, &object->scale_y, &scale);
            if (scale || std::strcmp(key, "texture") != 0) return scaled;
            char file[kSideWordCapacity];
            const ReadResult valued = statement_value(statement, file);
            if (!valued.ok) return valued;
            Image* shared = nullptr;
            for (int32_t k = 0; k < scene->object_count; ++k) {
                const QZ_Object3D* other = scene->objects[k];
                if (other->kind == OBJECT_DUMMY && other->sprite &&
                    std::strcmp(other->sprite->name, file) == 0)
                    shared = other->sprite;
            }
            if (shared) {
                object->sprite = shared;
                return ReadResult{};
            }
            object->sprite = new Image;
            return passed_over.load(object->sprite, file);
        });
    });
}

// The text of a side file, refused when a block that the end of the text
// interrupts (no closing brace) shows the file was cut short: such a block
// would be read as one that lost its last statements.
ReadResult load_side_text(const char* path, SideKind kind, std::unique_ptr<char[]>* text) {
    const char* reader = side_reader_name(kind);
    const ReadResult read = read_side_file(path, text);
    if (!read.ok) return read_failure_about(read, "%s: %s cannot be opened", reader, path);
    bool any = false;
    for (const char* block = skip_blanks(text->get()); block; block = next_block(block)) {
        char word[kSideWordCapacity];
        block_word(block, word);
        if (!std::strchr(block, '}'))
            return read_failuref("%s: %s: the file ends inside the block \"%s\" (no closing brace)", reader, path,
                                 word);
        any = any || std::strcmp(word, side_block_word(kind)) == 0;
    }
    if (!any) std::fprintf(stderr, "%s: no block of this kind in %s\n", reader, path);
    return read;
}

ReadResult allocQZM(Scene* scene, const char* path) {
    std::unique_ptr<char[]> text;
    const ReadResult read = load_side_text(path, SIDE_MATERIALS, &text);
    return read.ok ? materials_from_text(scene, text.get(), path) : read;
}

ReadResult allocQZL(Scene* scene, const char* path) {
    std::unique_ptr<char[]> text;
    const ReadResult read = load_side_text(path, SIDE_LIGHTS, &text);
    return read.ok ? light_sprites_from_text(scene, text.get(), path) : read;
}

ReadResult allocQZD(Scene* scene, const char* path) {
    std::unique_ptr<char[]> text;
    const ReadResult read = load_side_text(path, SIDE_DUMMIES, &text);
    return read.ok ? dummy_sprites_from_text(scene, text.get(), path) : read;
}
