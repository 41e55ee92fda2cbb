#include "scene_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "assets/reader_3ds.h"
#include "assets/reader_q3d.h"
#include "assets/scene_file.h"
#include "assets/side_files.h"
#include "assets/side_text.h"
#include "display/image.h"
#include "in_directory.h"
#include "owned.h"
#include "platform/data_file.h"
#include "raster/paint_select.h"
#include "raster/routine_names.h"
#include "scene/material.h"
#include "scene/scene.h"

namespace {

// The factor is 180 divided by pi, so pi / 2 gives 90.
double degrees(double radians) { return radians * 57.29577951308232; }

void add_vector(Record* r, const char* key, const vec3& v) { r->add_numbers(key, {v.x, v.y, v.z}); }

// Text: "\"wall.pcx\" 33x17 format 2", "empty \"wall.pcx\"" or "none"; JSON:
// {"name", "loaded", and when loaded "width", "height", "format"} or null.
void add_picture(Record* r, const char* key, const Image* image) {
    if (!image) {
        r->add_json(key, "none", "null");
        return;
    }
    // A long picture name is cut to fit this buffer in the text form, while the JSON form is built
    // from the quoted name as a std::string and keeps it whole.
    char text[100];
    const std::string name = json_quoted(image->name);
    if (!image->data) {
        std::snprintf(text, sizeof text, "empty \"%s\"", image->name);
        r->add_json(key, text, "{\"name\":" + name + ",\"loaded\":false}");
        return;
    }
    std::snprintf(text, sizeof text, "\"%s\" %dx%d format %d", image->name, image->width, image->height, image->format);
    char json[80];
    std::snprintf(json, sizeof json, ",\"loaded\":true,\"width\":%d,\"height\":%d,\"format\":%d}", image->width,
                  image->height, image->format);
    r->add_json(key, text, "{\"name\":" + name + json);
}

// A name, or "(none)" in text and null in JSON.
void add_name(Record* r, const char* key, const char* name) {
    r->add_json(key, name ? name : "(none)", name ? json_quoted(name) : "null");
}

// "3 BLEND50" in text, {"value": 3, "word": "BLEND50"} in JSON.
// A routine by its name: "none" in text and null in JSON when there is none.
void add_routine(Record* r, const char* key, bool set, const char* name) {
    // Whether a routine is set and whether it has a known name are separate questions. A set
    // routine with a null name shows as "?", so it cannot be mistaken for "none".
    if (!set) r->add_json(key, "none", "null");
    else r->add(key, name ? name : "?");
}

// A name worked out by the inspector, null in JSON when there is no record.
void add_json_name(Record* r, const char* key, const char* text, bool present) {
    // The text is shown in both cases, so a placeholder such as "(none)" reaches the reader of the
    // text form, while JSON gets a plain null that no real name can equal.
    r->add_json(key, text, present ? json_quoted(text) : "null");
}

// Gives a number together with its word, as "3 BLEND50" in text and {"value":3,"word":"BLEND50"}
// in JSON. The number is kept because the word functions answer "?" for a value they do not know,
// and then it is all that identifies the setting.
void add_setting(Record* r, const char* key, int32_t value, const char* word) {
    r->add_json(key, std::to_string(value) + " " + word,
                "{\"value\":" + std::to_string(value) + ",\"word\":" + json_quoted(word) + "}");
}

// Changes the letters A to Z by arithmetic, without asking the locale, so "QZM" becomes "qzm" and
// other bytes stay as they are.
std::string lower_case(const char* text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// An unknown value gives "?" and not a null pointer, because add_setting appends the result to a
// string.
const char* mapsmix_word(int32_t value) {
    switch (value) {
        case MAPSMIX_ADD: return "ADD";
        case MAPSMIX_TEXSUBENV: return "TEXSUBENV";
        case MAPSMIX_ENVSUBTEX: return "ENVSUBTEX";
        case MAPSMIX_BLEND50: return "BLEND50";
        case MAPSMIX_ALPHABLEND: return "ALPHABLEND";
        default: return "?";
    }
}

const char* lightmix_word(int32_t value) {
    switch (value) {
        case LIGHTMIX_ADD: return "ADD";
        case LIGHTMIX_SUB: return "SUB";
        case LIGHTMIX_NONE: return "NONE";
        case LIGHTMIX_BLEND3DS: return "BLEND3DS";
        case LIGHTMIX_BLEND50: return "BLEND50";
        default: return "?";
    }
}

// Enumerated settings go out as number and word, and routine pointers as names, since an address
// would differ from run to run. The two tables are reported only as present or absent. The
// routines show whatever the material holds at this moment, so select_paint has to run before this
// if they are to be seen.
void add_material(Record* r, const Material& m) {
    add_name(r, "name", m.name);
    r->add("trasparency", m.trasparency);
    add_setting(r, "mapsmixtype", m.mapsmixtype, mapsmix_word(m.mapsmixtype));
    r->add("alphamixfactor", m.alphamixfactor);
    add_setting(r, "lightmixtype", m.lightmixtype, lightmix_word(m.lightmixtype));
    r->add("paint_flags", int64_t(m.paint_flags));
    r->add("bucket_size", m.bucket_size);
    r->add_flag("trasparency_table", m.trasparency_table != nullptr, "set", "none");
    r->add_flag("alpha_table", m.alpha_table != nullptr, "set", "none");
    const char* triangle = triangle_routine_name(m.triangle_routine);
    const char* span = span_routine_name(m.span_routine);
    add_routine(r, "triangle_routine", m.triangle_routine != nullptr, triangle);
    add_routine(r, "span_routine", m.span_routine != nullptr, span);
    r->add("texture_index", m.texture_index);
    r->add("envmap_index", m.envmap_index);
    add_picture(r, "texture", m.texture);
    add_picture(r, "envmap", m.envmap);
}

// The builtins argument is the number of entries the caller knows to lie directly after the
// counted materials. With a count of 5 and builtins 2 the list has 7 items, while "material_count"
// still says 5. Passing more than the array holds would read past its end. A null array gives an
// empty list whatever the count says.
void add_materials(Report* r, const Scene* s, int builtins) {
    r->add("material_count", s->material_count);
    r->add_list("materials", "material");
    for (int i = 0; s->materials && i < s->material_count + builtins; ++i)
        add_material(&r->add_item("materials", "material"), s->materials[i]);
    r->add("texture_count", s->texture_count);
    r->add_list("textures", "texture");
    for (int i = 0; s->textures && i < s->texture_count; ++i)
        add_picture(&r->add_item("textures", "texture"), "", &s->textures[i]);
}

// Accepts a pointer only if it lies in the scene's array, and does not look inside one from
// elsewhere. The range runs two entries past material_count, so that the built-ins get their names
// too: with a count of 3, indexes 0 to 4 pass. Any array put into scene->materials must therefore
// really have those two extra entries.
const char* material_name_in(const Scene* s, const Material* m) {
    if (!m) return "(none)";
    if (s->materials && m >= s->materials && m < s->materials + s->material_count + 2)
        return m->name ? m->name : "(unnamed)";
    return "(outside the list)";
}

// "STEEL (8), no material (4)": faces per material in order of first use;
// "-" for an object without mesh faces. JSON: [{"material": "STEEL",
// "faces": 8}, {"material": null, "faces": 4}].
void add_face_materials(Record* r, const Scene* s, const QZ_Object3D* o) {
    // A vector searched from the front keeps the order of first use, which a map sorted by pointer
    // would lose. Materials are told apart by address, so two of the same name get separate
    // counts, and a null material is counted as an entry of its own.
    std::vector<std::pair<const Material*, int>> uses;
    for (int f = 0; o->kind == OBJECT_MESH && o->faces && f < o->face_count; ++f) {
        const Material* m = o->faces[f].material;
        auto it = uses.begin();
        while (it != uses.end() && it->first != m) ++it;
        if (it == uses.end()) uses.push_back({m, 1});
        else ++it->second;
    }
    std::string text, json;
    for (const auto& [m, count] : uses) {
        // The null case is named here, because material_name_in would call it "(none)" and the
        // face list says "no material".
        const char* name = m ? material_name_in(s, m) : "no material";
        text += (text.empty() ? "" : ", ") + std::string(name) + " (" + std::to_string(count) + ")";
        if (!json.empty()) json += ',';
        json += "{\"material\":" + (m ? json_quoted(name) : "null") + ",\"faces\":" + std::to_string(count) + "}";
    }
    r->add_json("face_materials", text.empty() ? "-" : text, "[" + json + "]");
}

// The object whose node number is o's parent number (3DS files): its name,
// "-" (null in JSON) for none, "(node N: no object)" when no object has it.
void add_parent(Record* r, const Scene* s, const QZ_Object3D* o) {
    // The value -1 means no parent. Otherwise the objects are searched in order, and the first one
    // with the wanted node number gives the name.
    if (o->parent_id == -1) {
        r->add_json("parent", "-", "null");
        return;
    }
    for (int i = 0; i < s->object_count; ++i)
        if (s->objects[i]->node_id == o->parent_id) return add_name(r, "parent", s->objects[i]->name);
    r->add("parent", "(node " + std::to_string(o->parent_id) + ": no object)");
}

// Light colours are held multiplied by kLightScale. Dividing it out again gives the 0 to 1 range
// of the report.
vec3 light_colour(const vec3& colour) {
    vec3 rgb;
    vec3_scale(&colour, 1.0f / kLightScale, &rgb);
    return rgb;
}

// The one report of a scene's records, whichever file format gave them.
void add_scene(Report* r, const Scene* s) {
    r->add("frame_count", s->frame_count);
    r->add("object_count", s->object_count);
    r->add_list("objects", "object");
    for (int i = 0; i < s->object_count; ++i) {
        const QZ_Object3D* o = s->objects[i];
        // This record is filled completely before the next add_item, so the pointer is not used
        // after the list has grown.
        Record* item = &r->add_item("objects", "object");
        add_name(item, "name", o->name);
        item->add("kind", o->kind == OBJECT_DUMMY ? "dummy" : "mesh");
        item->add("vertices", o->vertex_count);
        item->add("faces", o->face_count);
        item->add("mapcoords", o->mapcoord_count);
        add_face_materials(item, s, o);
        item->add("node_id", int(o->node_id));
        item->add("parent_id", int(o->parent_id));
        add_parent(item, s, o);
        add_name(item, "parent_name", o->parent_name);
        add_json_name(item, "default_material", material_name_in(s, o->default_material), o->default_material != nullptr);
        add_vector(item, "position", o->position);
        add_vector(item, "pivot", o->pivot);
        item->add("pos_keys", o->pos_track.count);
        item->add("rot_keys", o->rot_track.count);
        item->add("scale_keys", o->scale_track.count);
        // A dummy gets these two entries even without a sprite, which then reads "none". A mesh
        // gets them only when it has one.
        if (o->sprite || o->kind == OBJECT_DUMMY) {
            add_picture(item, "sprite", o->sprite);
            item->add_numbers("scale", {o->scale_x, o->scale_y}, false);
        }
    }
    r->add("camera_count", s->camera_count);
    r->add_list("cameras", "camera");
    for (int i = 0; i < s->camera_count; ++i) {
        const struct camera& c = s->cameras[i];
        Record* item = &r->add_item("cameras", "camera");
        add_name(item, "name", c.name);
        item->add_number("near", c.near);
        item->add_number("far", c.far);
        add_vector(item, "position", c.position);
        add_vector(item, "target", c.target);
        // The camera holds half the angle in radians. It is doubled before the conversion, so a
        // half_fov of 0.5 is reported as about 57.2958 degrees.
        const double fov = degrees(2.0 * double(c.half_fov));
        item->add_json("fov", number_text(fov, 6), json_number(fov, 6));
        item->add_number("roll", c.roll);
        item->add("pos_keys", c.pos_track.count);
        item->add("target_keys", c.target_track.count);
        item->add("fov_keys", c.fov_track.count);
        item->add("roll_keys", c.roll_track.count);
    }
    r->add("omni_count", s->omni_count);
    r->add_list("omnis", "omni");
    for (int i = 0; i < s->omni_count; ++i) {
        const omnilight& l = s->omnis[i];
        Record* item = &r->add_item("omnis", "omni");
        add_name(item, "name", l.name);
        add_vector(item, "position", l.position);
        add_vector(item, "colour", light_colour(l.colour));
        item->add("pos_keys", l.pos_track.count);
        item->add("colour_keys", l.colour_track.count);
        add_picture(item, "sprite", l.sprite);
        item->add_numbers("scale", {l.scale_x, l.scale_y}, false);
    }
    r->add("spot_count", s->spot_count);
    r->add_list("spots", "spot");
    for (int i = 0; i < s->spot_count; ++i) {
        const spotlight& l = s->spots[i];
        Record* item = &r->add_item("spots", "spot");
        add_name(item, "name", l.name);
        add_vector(item, "position", l.position);
        add_vector(item, "target", l.target);
        add_vector(item, "colour", light_colour(l.colour));
        item->add_number("hotspot", l.hotspot);
        item->add_number("falloff", l.falloff);
        item->add("pos_keys", l.pos_track.count);
        item->add("target_keys", l.target_track.count);
        item->add("colour_keys", l.colour_track.count);
    }
}

// The blocks and statements of a side file's text, as the readers see them;
// a name or value the readers refuse fails the file. JSON: {"block": word,
// "name": name, "values": {key: value, ...}}, a value that is a number as
// a number.
ReadResult add_blocks(Report* r, const char* text) {
    // Counts the blocks as they are accepted. When a name or value is refused the function returns
    // at once, so the report keeps the earlier blocks but gets no "block_count".
    int index = 0;
    r->add_list("blocks", "block");
    for (const char* b = skip_blanks(text); b; b = next_block(b), ++index) {
        char word[kSideWordCapacity], name[kSideWordCapacity];
        block_word(b, word);
        ReadResult read = block_name(b, name);
        if (!read.ok) return read;
        // Both forms of the statements grow side by side. The pairs a = 1 and b = x give a = "1";
        // b = "x" as text and "a":1,"b":"x" as JSON, because json_scalar leaves a number unquoted.
        std::string statements, values;
        for (const char* s = first_statement(block_body(b)); s; s = next_statement(s)) {
            char key[kSideWordCapacity], value[kSideWordCapacity];
            statement_key(s, key);
            read = statement_value(s, value);
            if (!read.ok) return read;
            statements += (statements.empty() ? "" : "; ") + std::string(key) + " = \"" + value + "\"";
            if (!values.empty()) values += ',';
            values += json_quoted(key) + ":" + json_scalar(value);
        }
        r->add_item("blocks", "block")
            .add_json("", std::string(word) + " \"" + name + "\" { " + statements + " }",
                      "{\"block\":" + json_quoted(word) + ",\"name\":" + json_quoted(name) + ",\"values\":{" +
                          values + "}}");
    }
    r->add("block_count", index);
    return ReadResult{};
}

// The extension of a file name, after its last dot, upper-cased: what
// the inspector chooses a reader by ("a.b.3DS" is a 3DS file).
std::string extension_of(const std::string& path) {
    // The directory is cut off before the dot is looked for. Otherwise "set.old/SCENA1" would get
    // the extension "OLD/SCENA1" instead of an empty one.
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    std::string extension = dot == std::string::npos ? "" : base.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return extension;
}

// A file's failure as the inspector reports it: the reader's own message.
bool failed(const ReadResult& read, std::string* error) {
    // On success the error string is left alone, so callers can test several reads in a row
    // against the same string.
    if (read.ok) return false;
    *error = read.message;
    return true;
}

}  // namespace

// The names of all face material groups of the file's meshes, once each,
// in the order met. The reader has already accepted the file.
std::vector<std::string> group_names(const std::vector<uint8_t>& file_bytes, const char* name) {
    std::vector<std::string> names;
    // The four length bytes read below end at index 5, so a shorter file has no length to read.
    if (file_bytes.size() < 6) return names;
    std::vector<uint8_t> bytes = file_bytes;
    // The main chunk's length is stored low byte first after a two-byte id: bytes 10 02 00 00 in
    // hex give 16 + 512 = 528. The copy is then resized to 530 bytes and its last two set to zero.
    // This length is taken on trust for the resize, which is why the reader must have accepted the
    // file before.
    const int64_t main_length = bytes[2] | (bytes[3] << 8) | (bytes[4] << 16) | (int64_t(bytes[5]) << 24);
    bytes.resize(size_t(main_length) + 2);
    bytes[size_t(main_length)] = bytes[size_t(main_length) + 1] = 0;
    ReadResult result;
    Buffer3DS file;
    file.data = bytes.data();
    file.size = main_length;
    file.name = name;
    file.result = &result;
    // The walk goes down the nesting: editor chunk, named objects, mesh, face list, and then the
    // material groups that follow one another inside it.
    const int64_t editor = find_subchunk(&file, 0, 0x3D3D);
    if (editor < 0) return names;
    const int64_t editor_end = editor + chunk_length(&file, editor);
    for (int64_t o = find_subchunk(&file, editor, 0x4000); o >= 0 && o < editor_end;
         o = next_chunk_with_id(&file, o, 0x4000)) {
        if (named_object_kind(&file, o) != NAMED_MESH) continue;
        const int64_t mesh = find_subchunk(&file, o, 0x4100);
        const int64_t faces = find_subchunk(&file, mesh, 0x4120);
        for (int64_t g = find_subchunk(&file, faces, 0x4130); g >= 0; g = next_chunk_with_id(&file, g, 0x4130)) {
            const char* start = reinterpret_cast<const char*>(file.data + g + 6);
            // The name starts after the six-byte chunk header and ends at its zero byte or at the
            // end of the chunk, whichever comes first. A group chunk of length 14 can thus give at
            // most 8 characters, even if no zero byte is there.
            const std::string group(start, strnlen(start, size_t(g + chunk_length(&file, g) - (g + 6))));
            bool known = false;
            for (const std::string& n : names) known = known || n == group;
            if (!known) names.push_back(group);
        }
    }
    return names;
}


// Only the part after the last slash counts, so dots in directories do no harm. A path that ends
// in a slash has an empty last part and is refused.
bool is_scene_base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return !base.empty() && base.find('.') == std::string::npos;
}

// Loads one scene file without its side files and reports it. A file that cannot be opened, or a
// 3DS file refused in the plain read, leaves the report untouched. A refusal in the main read
// comes after the kind, type and size have been added, so those stay in the report while the
// function returns false.
bool inspect_scene_file(const std::string& path, Report* report, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!read_data_file(path.c_str(), &bytes)) {
        *error = "cannot open the file";
        return false;
    }
    const bool is_3ds = extension_of(path) == "3DS";
    const OwnedScene scene;
    std::vector<Material> stand_ins;
    if (is_3ds) {
        // First as the show reads it without materials: any refusal is the reader's own.
        {
            const OwnedScene plain;
            if (failed(loadscene_3DS_memory(plain.get(), bytes.data(), bytes.size(), path.c_str()), error))
                return false;
        }
        // Then with a stand-in for every material the face groups name, so
        // that they resolve as if the materials file defined them all.
        const std::vector<std::string> names = group_names(bytes, path.c_str());
        // Three group names make five entries with a count of 3. The last two stay unnamed and
        // fill the places after the count that material_name_in treats as part of the list. The
        // vector must not grow after this, as the scene and its faces point into it.
        stand_ins.resize(names.size() + 2);
        for (size_t i = 0; i < names.size(); ++i) material_set_name(&stand_ins[i], names[i].c_str());
        scene->materials = stand_ins.data();
        scene->material_count = int32_t(names.size());
    }
    const ReadResult read = is_3ds ? loadscene_3DS_memory(scene.get(), bytes.data(), bytes.size(), path.c_str())
                                   : read_scene_Q3D(scene.get(), bytes.data(), bytes.size(), path.c_str());
    report->file = path;
    report->add("kind", "scene");
    report->add("type", is_3ds ? "3ds" : "q3d");
    report->add("bytes", int64_t(bytes.size()));
    if (!failed(read, error)) add_scene(report, scene.get());
    // The stand-ins are the inspector's own; the scene frees no materials.
    for (Material& m : stand_ins) material_release(&m);
    // The vector is declared after the scene and so is destroyed before it. Clearing pointer and
    // count keeps the scene from holding an array that is already gone. It comes after add_scene,
    // which still needs the names.
    scene->materials = nullptr;
    scene->material_count = 0;
    return read.ok;
}

// Reports a side file's blocks as text and, for a materials file, also the materials they produce.
// The directory object comes first and lives to the end, because the text is opened by its base
// name and the textures are looked for beside it. The report itself carries the path as the caller
// gave it.
bool inspect_side_file(const std::string& path, Report* report, std::string* error) {
    const InDirectoryOf in_dir(path);
    const std::string extension = extension_of(path);
    // Any extension other than QZM and QZL is read as dummies, so the caller has to pass side
    // files only.
    const SideKind kind = extension == "QZM" ? SIDE_MATERIALS : extension == "QZL" ? SIDE_LIGHTS : SIDE_DUMMIES;
    // Read as the show reads it: a file cut inside a block is refused.
    std::unique_ptr<char[]> text;
    if (failed(load_side_text(in_dir.base().c_str(), kind, &text), error)) return false;
    report->file = path;
    report->add("kind", "side file");
    report->add("type", lower_case(extension.c_str()));
    report->add("text_length", int64_t(std::strlen(text.get())));
    if (failed(add_blocks(report, text.get()), error)) return false;
    // The same text is read a second time, now into a scene, so that settings and textures appear
    // as loaded. No built-ins are counted here, hence the 0.
    if (kind == SIDE_MATERIALS) {
        const OwnedScene scene;
        if (failed(materials_from_text(scene.get(), text.get()), error)) return false;
        report->add("zsorting", scene->zsorting);
        add_materials(report, scene.get(), 0);
    }
    return true;
}

// Loads a scene by its base name and reports materials, textures and objects together. Nothing is
// added to the report until the load has succeeded, so a refusal leaves it as it was.
bool inspect_scene(const std::string& base_path, Report* report, std::string* error) {
    const InDirectoryOf in_dir(base_path);
    const std::string& base = in_dir.base();
    // The limit applies to the name without its directory: "data/SCENA1" counts as 6 characters.
    if (base.size() > size_t(kSceneBaseNameLength)) {
        *error = "a base name has at most 15 characters";
        return false;
    }
    const OwnedScene scene;
    if (failed(load_scene_checked(scene.get(), base.c_str()), error)) return false;
    // The paint routines each file material gets at set-up.
    for (int i = 0; i < scene->material_count; ++i)
        select_paint(&scene->materials[i], scene->omni_count + scene->spot_count);
    // From here on the scene is only read. The paint routines had to be chosen first, with omnis
    // and spots added up as the light count, because add_material reports the routine pointers it
    // finds.
    const Scene* s = scene.get();
    report->file = base_path;
    report->add("kind", "scene");
    report->add("type", s->format == SCENE_FORMAT_3DS ? "3ds" : "q3d");
    report->add("format", s->format);
    report->add("zsorting", s->zsorting);
    // The 2 takes in the built-ins after the counted materials. The loop above stops at
    // material_count, so it chose no routines for them.
    add_materials(report, s, 2);
    add_scene(report, s);
    return true;
}
