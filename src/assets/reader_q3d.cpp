/*
 * Turns the bytes of a Q3D file into scene objects, cameras, omni lights and their tracks.
 * read_records walks the file record by record: a 4-byte type, a zero-terminated name, a 4-byte
 * size, then that many bytes of data. It hands each record to read_record, which picks a reader by
 * type; the readers pull fields through the take functions, which move one shared cursor and
 * record a failure in the shared ReadResult. Order in the file matters: a mesh record must come
 * before the records that name it, vertices before faces, and faces, mapping pairs and the
 * material table before face mapping.
 */
#include "assets/reader_q3d.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "assets/writer_q3d.h"
#include "math/trig.h"
#include "platform/data_file.h"
#include "platform/message.h"
#include "scene/scene.h"

namespace {

// The material number table of one file.
struct MaterialNumbers {
    // Entries in use; numbers[i] and names[i] belong together for i below this.
    int32_t count = 0;
    int32_t numbers[kQ3DMaterialNumbers] = {};
    char names[kQ3DMaterialNumbers][kQ3DMaterialNameLength + 1] = {};
};

// Reads the data of one record. Every read stays inside the record: its
// size is the room its fields have. After the first failure every take
// gives zeros and the readers return: the walk stops at that record.
struct RecordReader {
    // The cursor: each successful take moves it on, and it never passes end. read_records compares
    // it with the start of the data to see whether a reader took anything.
    const uint8_t* at;
    const uint8_t* end;  // the end of the record's data
    int32_t type;
    // Points into the file's bytes and is not owned, so a reader that keeps the name must copy it.
    const char* name;
    int64_t offset;  // of the record in the file
    // One result serves the whole walk, so a failure in any reader is seen by the takes that
    // follow and by the loop in read_records.
    ReadResult* result;
    const char* file;  // named in messages when set

    bool failed() const { return !result->ok; }
};

// "loadscene_Q3D: " and, when known, the file's name.
std::string message_start(const char* file) {
    std::string text = "loadscene_Q3D: ";
    if (file) text = text + file + ": ";
    return text;
}

// "record TYPE "NAME" at offset N"; the walk's own failures before a
// record's type is known name no record.
std::string record_text(const RecordReader* r) {
    // The name is cut to 60 characters so that the offset after it still fits: with the longest
    // numbers the text needs about 112 characters.
    char text[120];
    std::snprintf(text, sizeof text, "record %d \"%.60s\" at offset %lld", r->type, r->name,
                  static_cast<long long>(r->offset));
    return text;
}

// Marks the shared result as failed but does not leave the caller; a reader must return by itself
// or go on with the zeros the takes then give.
void fail(RecordReader* r, const char* what) {
    const std::string text = message_start(r->file) + record_text(r) + ": " + what;
    read_fail(r->result, text.c_str());
}

void past_end(RecordReader* r) { fail(r, "its data runs past the end of the record"); }

// Warnings name the file (or "a Q3D file" for bytes in memory) and the record.
void warn(const RecordReader* r, const char* what) {
    std::fprintf(stderr, "loadscene_Q3D: %s: %s: %s\n", r->file ? r->file : "a Q3D file", record_text(r).c_str(),
                 what);
}

// Builds the value from single bytes, lowest first, so neither the machine's byte order nor the
// alignment of p matters; names of any length leave fields unaligned. Bytes 10 01 00 00 (hex) give
// 272. Each byte is widened to unsigned first, because shifting a signed value into the top bit is
// not well defined.
int32_t load_int(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

int32_t take_int(RecordReader* r) {
    if (r->failed()) return 0;
    // Compares the bytes left rather than at + 4 with end, so no pointer beyond the buffer is ever
    // formed.
    if (r->end - r->at < 4) {
        past_end(r);
        return 0;
    }
    const int32_t value = load_int(r->at);
    r->at += 4;
    return value;
}

float take_float(RecordReader* r) {
    const int32_t bits = take_int(r);
    // Copies the bit pattern instead of converting the number. After a failure the bits are 0,
    // which is 0.0f.
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

uint8_t take_byte(RecordReader* r) {
    if (r->failed()) return 0;
    if (r->at == r->end) {
        past_end(r);
        return 0;
    }
    return *r->at++;
}

// Three separate statements fix the reading order; as arguments of one call the takes could run in
// any order.
vec3 take_vec3(RecordReader* r) {
    vec3 v;
    v.x = take_float(r);
    v.y = take_float(r);
    v.z = take_float(r);
    return v;
}

vec3 take_swapped(RecordReader* r) {
    vec3 v = take_vec3(r);
    vec3_swap_yz(&v);
    return v;
}

// The text is not copied: the pointer leads into the record and lives only as long as the file's
// bytes. The search stops at the record's end, so a string without its zero there is a failure,
// and the cursor moves to just after the zero.
const char* take_string(RecordReader* r) {
    if (r->failed()) return "";
    const void* zero = std::memchr(r->at, 0, size_t(r->end - r->at));
    if (!zero) {
        past_end(r);
        return "";
    }
    const char* text = reinterpret_cast<const char*>(r->at);
    r->at = static_cast<const uint8_t*>(zero) + 1;
    return text;
}

// A count of entries of entry_size bytes that all lie inside the file.
// 0 when the reader has failed (callers check failed() before using it).
int32_t take_count(RecordReader* r, int entry_size) {
    // After a failed take_int the count is 0 and neither test below adds a second failure. The
    // product is taken in 64 bits, since 400,000,000 entries of 12 bytes would overflow 32. With
    // 100 bytes left, 8 such entries pass (96) and 9 are refused (108).
    const int32_t count = take_int(r);
    if (count < 0) fail(r, "negative count");
    else if (int64_t(count) * entry_size > r->end - r->at) past_end(r);
    return r->failed() ? 0 : count;
}

// True (and the reader failed) when a table of capacity entries is full.
bool refuse_more(RecordReader* r, int32_t count, int32_t capacity, const char* what) {
    // count is also the index of the next free slot, so it must be tested before that slot is
    // touched.
    if (count < capacity) return false;
    const std::string text = message_start(r->file) + "more than " + std::to_string(capacity) + " " + what;
    read_fail(r->result, text.c_str());
    return true;
}

// The mesh that records of types 2 to 5 name, or null.
QZ_Object3D* named_mesh(const Scene* scene, const RecordReader* r) {
    // A dummy of that name gives null too. The caller then returns without taking a byte, and that
    // untouched cursor is what makes read_records report the record as passed over.
    const int i = object_index(scene, r->name);
    if (i < 0) return nullptr;
    QZ_Object3D* object = scene->objects[i];
    return object->kind == OBJECT_MESH ? object : nullptr;
}

// Accepts any kind of object, so dummies can have position, rotation and scale tracks as meshes
// do.
QZ_Object3D* named_object(const Scene* scene, const RecordReader* r) {
    const int i = object_index(scene, r->name);
    return i < 0 ? nullptr : scene->objects[i];
}

// Null when the table is full.
QZ_Object3D* new_object(Scene* scene, RecordReader* r, int32_t kind, const char* name) {
    // Puts the object in the next free slot but does not count it: the caller raises object_count
    // once it has filled the object in. The materials are taken from the scene here, so they have
    // to be loaded before the walk.
    if (refuse_more(r, scene->object_count, kMaxObjects, "objects")) return nullptr;
    QZ_Object3D* object = new QZ_Object3D;
    object->kind = kind;
    object->materials = scene->materials;
    object->material_count = scene->material_count;
    object->name = copy_name(name);
    scene->objects[scene->object_count] = object;
    return object;
}

void read_mesh(Scene* scene, RecordReader* r) {
    QZ_Object3D* object = new_object(scene, r, OBJECT_MESH, r->name);
    if (!object) return;
    // The number says whether a string follows. When it is 0 the file holds no string at all, and
    // the next field starts at once; the same goes for the material below.
    if (take_int(r) != 0) object->parent_name = copy_name(take_string(r));
    if (take_int(r) != 0) object->default_material = find_material(scene, take_string(r));
    mat4_identity(&object->world);
    // Each triple of the file fills one row of the upper 3 by 3 part; the rest stays as the
    // identity left it. The triples are read unswapped because mat4_swap_yz exchanges the axes of
    // the whole matrix afterwards.
    for (int row = 0; row < 3; ++row) {
        const vec3 axis = take_vec3(r);
        object->world.m[row][0] = axis.x;
        object->world.m[row][1] = axis.y;
        object->world.m[row][2] = axis.z;
    }
    mat4_swap_yz(&object->world);
    object->position = take_swapped(r);
    object->pivot = take_swapped(r);
    // Reached even when a take failed; the object then holds zeros for the missing fields and is
    // still counted in the scene.
    ++scene->object_count;
}

void read_vertices(Scene* scene, RecordReader* r) {
    QZ_Object3D* object = named_mesh(scene, r);
    if (!object) return;
    // Faces hold pointers into the vertex array, so it must not be replaced once it exists.
    if (object->vertices) return fail(r, "a second vertex record for this object");
    const int32_t count = take_count(r, 12);
    if (r->failed()) return;
    allocate_vertices(object, count);
    for (int32_t i = 0; i < count; ++i) {
        const vec3 p = take_swapped(r);
        // Vertices are stored relative to the pivot, which the mesh record has supplied already.
        // Both are in exchanged axes by now: a point at 5 along x with the pivot at 2 is stored as
        // 3.
        vec3_sub(&p, &object->pivot, &object->positions[i]);
    }
}

void read_faces(Scene* scene, RecordReader* r) {
    QZ_Object3D* object = named_mesh(scene, r);
    if (!object) return;
    if (object->faces) return fail(r, "a second face record for this object");
    const int32_t count = take_count(r, 12);
    if (r->failed()) return;
    allocate_faces(object, count);
    for (int32_t j = 0; j < count; ++j) {
        // The three corners are collected first, so a face gets its pointers only when all of them
        // are valid.
        vertex* corners[3];
        for (vertex*& corner : corners) {
            const int32_t index = take_int(r);
            // With 8 vertices, 0 to 7 are accepted. While vertex_count is 0 every index is
            // refused, so a face record with entries cannot come before the vertices.
            if (index < 0 || index >= object->vertex_count) {
                char what[120];
                std::snprintf(what, sizeof what, "face %d names vertex %d of %d", j, index,
                              object->vertex_count);
                fail(r, what);
            }
            if (r->failed()) return;
            corner = &object->vertices[index];
        }
        object->faces[j].a = corners[0];
        object->faces[j].b = corners[1];
        object->faces[j].c = corners[2];
    }
}

void read_mapcoords(Scene* scene, RecordReader* r) {
    QZ_Object3D* object = named_mesh(scene, r);
    if (!object) return;
    // An empty record counts as the first one too: new[] with a size of 0 still gives a non-null
    // pointer.
    if (object->mapcoords) return fail(r, "a second mapping record for this object");
    const int32_t count = take_count(r, 8);
    if (r->failed()) return;
    object->mapcoords = new mapcoord[size_t(count)];
    object->mapcoord_count = count;
    for (int32_t i = 0; i < count; ++i) {
        object->mapcoords[i].u = take_float(r);
        // The second coordinate changes sign: 0.25 in the file is stored as -0.25.
        object->mapcoords[i].v = -take_float(r);
    }
}

// Searches from the front, so the first entry wins when a number occurs twice. An unknown number
// gives "" and no failure.
const char* material_name_of(const MaterialNumbers* table, int32_t number) {
    for (int32_t i = 0; i < table->count; ++i)
        if (table->numbers[i] == number) return table->names[i];
    return "";
}

void read_face_mapping(Scene* scene, RecordReader* r, const MaterialNumbers* table) {
    QZ_Object3D* object = named_mesh(scene, r);
    if (!object) return;
    // An entry has 16 bytes: three mapping pair indices and a material number.
    const int32_t count = take_count(r, 16);
    if (r->failed()) return;
    // Fewer entries than faces are allowed: 10 entries for 12 faces fill faces 0 to 9 and leave
    // the last two as they were. More would write past the face array.
    if (count > object->face_count) {
        char what[120];
        std::snprintf(what, sizeof what, "%d face mapping entries for %d faces", count,
                      object->face_count);
        fail(r, what);
        return;
    }
    for (int32_t j = 0; j < count; ++j) {
        mapcoord* pairs[3];
        for (mapcoord*& pair : pairs) {
            const int32_t index = take_int(r);
            if (index < 0 || index >= object->mapcoord_count) {
                char what[120];
                std::snprintf(what, sizeof what, "face %d names mapping pair %d of %d", j, index,
                              object->mapcoord_count);
                fail(r, what);
            }
            if (r->failed()) return;
            pair = &object->mapcoords[index];
        }
        face& f = object->faces[j];
        f.uva = pairs[0];
        f.uvb = pairs[1];
        f.uvc = pairs[2];
        // The number is resolved to a material at once, through the table as it stands now; a
        // material table that comes later in the file does not change this face.
        f.material = find_material(scene, material_name_of(table, take_int(r)));
    }
}

void read_dummy(Scene* scene, RecordReader* r) {
    QZ_Object3D* object = new_object(scene, r, OBJECT_DUMMY, r->name);
    if (!object) return;
    // The value is dropped, but the call is needed to move the cursor to the parent's name. Unlike
    // in a mesh record, that name is always there.
    take_int(r);  // not examined
    object->parent_name = copy_name(take_string(r));
    object->position = take_vec3(r);
    object->pivot = take_vec3(r);
    // Room for the sprite quad, filled at scene set-up.
    object->vertices = new vertex[4];
    object->screen = new screen_vertex[4]();
    // Ties each corner to its own entry in screen; both arrays must live and go together.
    for (int i = 0; i < 4; ++i) object->vertices[i].screen = &object->screen[i];
    object->vertex_count = 4;
    object->mapcoords = new mapcoord[4];
    object->mapcoord_count = 4;
    object->faces = new face[2];
    object->face_count = 2;
    ++scene->object_count;
}

void read_camera(Scene* scene, RecordReader* r) {
    if (refuse_more(r, scene->camera_count, kMaxCameras, "cameras")) return;
    struct camera& c = scene->cameras[scene->camera_count];
    // The slot may still hold a name from an earlier scene, so it is freed first; it must be null
    // or come from new[].
    delete[] c.name;
    c.name = copy_name(r->name);
    c.near = take_float(r);
    c.far = take_float(r);
    const float fov = take_float(r);
    c.roll = take_float(r);
    c.position = take_swapped(r);
    c.target = take_swapped(r);
    // The file gives the full angle and the camera keeps half of it: 60 is stored as 30. The
    // absolute value below gives a negative angle the same tangent as its positive twin.
    c.half_fov = fov * 0.5f;
    c.tan_half_fov = trig_tan(std::fabs(c.half_fov));
    ++scene->camera_count;
}

void read_omni(Scene* scene, RecordReader* r) {
    if (refuse_more(r, scene->omni_count, kMaxOmnis, "omni lights")) return;
    omnilight& light = scene->omnis[scene->omni_count];
    // The record brings no sprite, so whatever the slot held before is dropped, without being
    // freed here.
    light.sprite = nullptr;
    light.sprite_width = 0;
    light.sprite_height = 0;
    delete[] light.name;
    light.name = copy_name(r->name);
    const vec3 rgb = take_vec3(r);
    vec3_scale(&rgb, kLightScale, &light.colour);
    light.position = take_swapped(r);
    ++scene->omni_count;
}

// The format byte and the key count of a track; keys of key_size bytes
// each without spline values, spline_size more with them.
bool track_head(RecordReader* r, int key_size, int32_t* count) {
    // Any other format byte means keys without spline values. With them each key grows by five
    // floats, 20 bytes: a vector key of 16 bytes becomes 36. Since the count is checked against
    // that full size, the takes for the keys that follow cannot run out of data.
    const bool spline = take_byte(r) == Q3D_KEYS_TCB;
    *count = take_count(r, key_size + (spline ? 20 : 0));
    return spline;
}

// Serves each key type that has these five fields. Without spline values nothing is read and the
// fields are left untouched.
template <typename Key>
void take_spline_values(RecordReader* r, bool spline, Key* key) {
    if (!spline) return;
    key->tension = take_float(r);
    key->continuity = take_float(r);
    key->bias = take_float(r);
    key->ease_to = take_float(r);
    key->ease_from = take_float(r);
}

void read_vector_track(RecordReader* r, keytrack* track) {
    int32_t count;
    const bool spline = track_head(r, 16, &count);
    if (r->failed()) return;
    tcbkey* keys = new tcbkey[size_t(count)];
    for (int32_t i = 0; i < count; ++i) {
        keys[i].frame = take_int(r);
        keys[i].value = take_swapped(r);
        take_spline_values(r, spline, &keys[i]);
    }
    // The old keys go only after the new ones are complete, so a bad head leaves the track as it
    // was. A second track record for the same target therefore replaces the first instead of being
    // refused.
    delete[] track->keys;
    track->keys = keys;
    track->count = count;
    track->flags = 0;
}

void read_rotation_track(RecordReader* r, rottrack* track) {
    int32_t count;
    const bool spline = track_head(r, 20, &count);
    if (r->failed()) return;
    rotkey* keys = new rotkey[size_t(count)];
    float total = 0;
    for (int32_t i = 0; i < count; ++i) {
        keys[i].frame = take_int(r);
        const vec3 axis = take_swapped(r);
        const float angle = take_float(r);
        keys[i].rotation = {axis.x, axis.y, axis.z, angle};
        // total_angle is the running sum up to and including this key, while rotation keeps the
        // key's own angle: angles of 30, 40 and -10 give totals of 30, 70 and 60.
        total += angle;
        keys[i].total_angle = total;
        take_spline_values(r, spline, &keys[i]);
    }
    delete[] track->keys;
    track->keys = keys;
    track->count = count;
    track->flags = 0;
}

// sign is 1 or -1 and applies to the key values only, not to the spline values.
void read_scalar_track(RecordReader* r, scalartrack* track, float sign) {
    int32_t count;
    const bool spline = track_head(r, 8, &count);
    if (r->failed()) return;
    scalarkey* keys = new scalarkey[size_t(count)];
    for (int32_t i = 0; i < count; ++i) {
        keys[i].frame = take_int(r);
        keys[i].value = take_float(r) * sign;
        take_spline_values(r, spline, &keys[i]);
    }
    delete[] track->keys;
    track->keys = keys;
    track->count = count;
    track->flags = 0;
}

void read_material_table(RecordReader* r, MaterialNumbers* table) {
    // A later table replaces the earlier one as a whole; entries are not merged.
    table->count = 0;
    for (;;) {
        const int32_t number = take_int(r);
        // A negative number ends the list and must lie inside the record. The test for failure is
        // needed as well: a failed take gives 0, which alone would keep the loop running.
        if (number < 0 || r->failed()) return;
        const char* name = take_string(r);
        if (r->failed() || refuse_more(r, table->count, kQ3DMaterialNumbers, "material numbers")) return;
        table->numbers[table->count] = number;
        // A name longer than kQ3DMaterialNameLength is cut to that length, and find_material is
        // later asked for the cut name.
        std::snprintf(table->names[table->count], sizeof table->names[0], "%s", name);
        ++table->count;
    }
}

// Handles one record; true when it ends the walk.
bool read_record(Scene* scene, RecordReader* r, MaterialNumbers* table) {
    switch (r->type) {
    case Q3D_FRAMES: {
        // Held in 64 bits because the distance between two 32-bit frame numbers can need 33.
        const int64_t first = take_int(r);
        const int64_t last = take_int(r);
        if (r->failed()) return true;
        scene->frame_count = segment_frame_count(first, last, "loadscene_Q3D");
        return false;
    }
    case Q3D_MESH: read_mesh(scene, r); return false;
    case Q3D_VERTICES: read_vertices(scene, r); return false;
    case Q3D_FACES: read_faces(scene, r); return false;
    case Q3D_MAPCOORDS: read_mapcoords(scene, r); return false;
    case Q3D_FACE_MAPPING: read_face_mapping(scene, r, table); return false;
    case Q3D_DUMMY: read_dummy(scene, r); return false;
    case Q3D_CAMERA: read_camera(scene, r); return false;
    case Q3D_OMNI: read_omni(scene, r); return false;
    case Q3D_POS_TRACK:
    case Q3D_ROT_TRACK:
    case Q3D_SCALE_TRACK: {
        QZ_Object3D* object = named_object(scene, r);
        // Nothing has been taken yet, so read_records notes the record as passed over; the camera
        // and light tracks below rely on the same rule.
        if (!object) return false;
        if (r->type == Q3D_POS_TRACK) read_vector_track(r, &object->pos_track);
        if (r->type == Q3D_ROT_TRACK) read_rotation_track(r, &object->rot_track);
        if (r->type == Q3D_SCALE_TRACK) read_vector_track(r, &object->scale_track);
        return false;
    }
    case Q3D_FOV_TRACK:
    case Q3D_ROLL_TRACK:
    case Q3D_CAMERA_POS_TRACK:
    case Q3D_CAMERA_TARGET_TRACK: {
        const int i = camera_index(scene, r->name);
        if (i < 0) return false;
        struct camera& c = scene->cameras[i];
        if (r->type == Q3D_FOV_TRACK) read_scalar_track(r, &c.fov_track, 1.0f);
        // Roll keys change sign on the way in, field of view keys do not: 5 becomes -5.
        if (r->type == Q3D_ROLL_TRACK) read_scalar_track(r, &c.roll_track, -1.0f);
        if (r->type == Q3D_CAMERA_POS_TRACK) read_vector_track(r, &c.pos_track);
        if (r->type == Q3D_CAMERA_TARGET_TRACK) read_vector_track(r, &c.target_track);
        return false;
    }
    case Q3D_COLOUR_TRACK:
    case Q3D_OMNI_POS_TRACK: {
        const int i = omni_index(scene, r->name);
        if (i < 0) return false;
        read_vector_track(r, r->type == Q3D_COLOUR_TRACK ? &scene->omnis[i].colour_track
                                                         : &scene->omnis[i].pos_track);
        return false;
    }
    case Q3D_MATERIAL_TABLE: read_material_table(r, table); return false;
    case Q3D_END:
        // An end mark that the record cannot hold ends the walk anyway.
        if (r->end - r->at < 4) return true;
        // A mark other than 0 stops the walk, and any bytes after this record are not looked at.
        return take_int(r) != 0;
    default: return false;
    }
}

// Used only to choose the wording of a warning. Keep the list in step with the cases of
// read_record, or a type handled there is reported as unknown when its record is passed over.
bool known_type(int32_t type) {
    switch (type) {
    case Q3D_FRAMES: case Q3D_MESH: case Q3D_VERTICES: case Q3D_FACES: case Q3D_MAPCOORDS:
    case Q3D_FACE_MAPPING: case Q3D_DUMMY: case Q3D_CAMERA: case Q3D_OMNI: case Q3D_POS_TRACK:
    case Q3D_ROT_TRACK: case Q3D_SCALE_TRACK: case Q3D_FOV_TRACK: case Q3D_ROLL_TRACK:
    case Q3D_CAMERA_POS_TRACK: case Q3D_CAMERA_TARGET_TRACK: case Q3D_COLOUR_TRACK: case Q3D_OMNI_POS_TRACK:
    case Q3D_MATERIAL_TABLE: case Q3D_END: return true;
    default: return false;
    }
}

// The records a file's walk passes over: each is named on stderr, up to a
// few per file; the rest are counted in one line at the end.
struct PassedOver {
    static constexpr int kNamed = 8;
    int count = 0;

    void note(const RecordReader* r) {
        // Counts first, then compares, so exactly kNamed records are named. With 11 passed over, 8
        // get their own line and finish reports 3 more.
        if (++count > kNamed) return;
        warn(r, known_type(r->type) ? "names nothing read before it that this record belongs to; passed over"
                                    : "a record type the reader does not know; passed over");
    }
    void finish(const char* file) const {
        if (count > kNamed)
            std::fprintf(stderr, "loadscene_Q3D: %s: %d more records passed over\n", file ? file : "a Q3D file",
                         count - kNamed);
    }
};

}  // namespace

namespace {

ReadResult read_records(Scene* scene, const uint8_t* bytes, size_t length, const char* file) {
    ReadResult result;
    // The counts start at 0 and rise as records are read, so after a failure the scene shows what
    // was read up to there.
    scene->object_count = 0;
    scene->camera_count = 0;
    scene->omni_count = 0;
    scene->spot_count = 0;
    scene->frame_count = 1;  // a file without a frame segment has one frame
    MaterialNumbers table;
    const uint8_t* end = bytes + length;
    const uint8_t* at = bytes;
    RecordReader r;
    // at and end are not set until a record's header has been read; fail may be called before that
    // because it uses only the type, name, offset and file.
    r.type = -1;
    r.name = "";
    r.offset = 0;
    r.result = &result;
    r.file = file;
    PassedOver passed_over;
    // A file may end after any whole record; a record cut by the end of
    // the file means the file was cut short.
    while (at < end) {
        r.offset = at - bytes;
        // Cleared for each record, so a failure in this header is not reported under the type and
        // name of the record before.
        r.type = -1;
        r.name = "";
        if (end - at < 4) {
            fail(&r, "the file ends inside the next record's type");
            break;
        }
        r.type = load_int(at);
        r.name = "";
        at += 4;
        // Once the zero is found inside the buffer, the name can be used in place as a C string.
        // If no bytes are left, the search covers none and also ends in the failure below.
        const void* zero = std::memchr(at, 0, size_t(end - at));
        if (!zero) {
            fail(&r, "the file ends inside the record's name");
            break;
        }
        r.name = reinterpret_cast<const char*>(at);
        at = static_cast<const uint8_t*>(zero) + 1;
        if (end - at < 4) {
            fail(&r, "the file ends inside the record's size");
            break;
        }
        const int32_t size = load_int(at);
        at += 4;
        // A size of 0 is allowed here. The check makes at + size valid, both for the record's end
        // and for the step to the next record.
        if (size < 0 || size > end - at) {
            fail(&r, size < 0 ? "negative record size" : "the record runs past the end of the file");
            break;
        }
        r.at = at;
        r.end = at + size;
        if (read_record(scene, &r, &table) || !result.ok) break;
        // A record's fields fill it: a size larger than they are is refused
        // as one smaller is. An end record whose mark is 0 is passed over.
        if (r.type != Q3D_END) {
            // at still marks the start of the data, as it moves only at the foot of the loop. An
            // untouched cursor means no reader wanted the record. If a reader took 16 bytes of a
            // record of 20, the message says its fields end 4 bytes early.
            if (r.at == at) {
                passed_over.note(&r);
            } else if (r.at != r.end) {
                char what[120];
                std::snprintf(what, sizeof what, "its fields end %lld bytes before the record's end (size %d)",
                              static_cast<long long>(r.end - r.at), size);
                fail(&r, what);
                break;
            }
        }
        // Steps by the stated size and not by the cursor, which is how records of unknown type are
        // skipped.
        at += size;
    }
    passed_over.finish(file);
    return result;
}

}  // namespace

namespace {

// Every count is checked against its record before anything is allocated,
// so memory grows with the file; a machine out of memory still gets a
// refusal rather than an abort.
ReadResult read_guarded(Scene* scene, const uint8_t* bytes, size_t length, const char* file) {
    // Records already counted stay in the scene when memory runs out, as they do after any other
    // failure.
    try {
        return read_records(scene, bytes, length, file);
    } catch (const std::bad_alloc&) {
        return read_failuref("%sout of memory", message_start(file).c_str());
    }
}

}  // namespace

// name may be null: failures then leave the file out and warnings say "a Q3D file".
ReadResult read_scene_Q3D(Scene* scene, const uint8_t* bytes, size_t length, const char* name) {
    return read_guarded(scene, bytes, length, name);
}

// The buffer is freed on return, so nothing in the scene may point into it; that is why the
// readers pass names through copy_name.
ReadResult loadscene_Q3D(Scene* scene, const char* path) {
    std::vector<uint8_t> bytes;
    // With no bytes the walk's loop does not run, and the scene is left with no objects and one
    // frame.
    if (!read_data_file(path, &bytes)) bytes.clear();  // the front has checked it exists
    return read_guarded(scene, bytes.data(), bytes.size(), path);
}
