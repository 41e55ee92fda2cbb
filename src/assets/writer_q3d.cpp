/*
 * Turns scene data into the bytes of a Q3D file in three layers. Primitive writers append
 * little-endian values to the writer's byte vector, record writers wrap them between q3d_begin()
 * and q3d_end(), and write_scene_Q3D() walks a scene and feeds the record writers. The open
 * record's size offset is the only state beside the bytes, so records follow one another and
 * cannot nest. The scene is taken as const: helpers change the axis order and signs on copies,
 * then pass the copies down. Nothing reaches the disk until save_q3d_bytes() is called with the
 * finished vector.
 */
#include "assets/writer_q3d.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/data_file.h"
#include "scene/scene.h"

void q3d_byte(Q3DWriter* w, uint8_t value) { w->bytes.push_back(value); }

// Shifting an unsigned copy puts the low byte first whatever the byte order of the machine, and
// keeps negative numbers well defined: 100 becomes 64 00 00 00 in hex, -1 becomes FF FF FF FF.
void q3d_int(Q3DWriter* w, int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) w->bytes.push_back(static_cast<uint8_t>(bits >> shift));
}

// Copies the bit pattern rather than converting the value, so 1.0f goes out as the int 0x3F800000
// and fractions survive.
void q3d_float(Q3DWriter* w, float value) {
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    q3d_int(w, bits);
}

void q3d_vec3(Q3DWriter* w, const vec3& value) {
    q3d_float(w, value.x);
    q3d_float(w, value.y);
    q3d_float(w, value.z);
}

// The closing zero is written even for null, since a string has no length field and its end could
// not be found otherwise.
void q3d_string(Q3DWriter* w, const char* text) {
    if (text) w->bytes.insert(w->bytes.end(), text, text + std::strlen(text));
    w->bytes.push_back(0);
}

// Remembers where the size goes and reserves four bytes for it. A second call before q3d_end()
// would overwrite size_field, and the first record would keep its size of 0.
void q3d_begin(Q3DWriter* w, int32_t type, const char* name) {
    q3d_int(w, type);
    q3d_string(w, name);
    w->size_field = w->bytes.size();
    q3d_int(w, 0);
}

void q3d_end(Q3DWriter* w) {
    // The size counts only the data, not the type, the name or the size field itself. For a frames
    // record at the start of the file, the type takes 4 bytes and the empty name 1, so size_field
    // is 5, data starts at 9, the total is 17 and the size written is 8.
    const size_t data = w->size_field + 4;
    const uint32_t size = static_cast<uint32_t>(w->bytes.size() - data);
    for (int i = 0; i < 4; ++i) w->bytes[w->size_field + i] = static_cast<uint8_t>(size >> (8 * i));
}

void q3d_write_frames(Q3DWriter* w, int32_t first, int32_t last) {
    q3d_begin(w, Q3D_FRAMES, "");
    q3d_int(w, first);
    q3d_int(w, last);
    q3d_end(w);
}

void q3d_write_mesh(Q3DWriter* w, const char* name, const char* parent, const char* material,
                    const vec3 axes[3], const vec3& origin, const vec3& pivot) {
    q3d_begin(w, Q3D_MESH, name);
    // Each flag tells whether a string follows. Without a parent the material flag comes directly
    // after the 0, with no empty string between them, so flag and string must be kept in step.
    q3d_int(w, parent ? 1 : 0);
    if (parent) q3d_string(w, parent);
    q3d_int(w, material ? 1 : 0);
    if (material) q3d_string(w, material);
    for (int i = 0; i < 3; ++i) q3d_vec3(w, axes[i]);
    q3d_vec3(w, origin);
    q3d_vec3(w, pivot);
    q3d_end(w);
}

void q3d_write_vertices(Q3DWriter* w, const char* name, int32_t count, const vec3* xyz) {
    q3d_begin(w, Q3D_VERTICES, name);
    q3d_int(w, count);
    for (int32_t i = 0; i < count; ++i) q3d_vec3(w, xyz[i]);
    q3d_end(w);
}

// The count in the record is in faces while abc holds three indices for each, so 12 faces need 36
// ints. The mapping writers follow the same pattern with two floats per pair and four ints per
// face.
void q3d_write_faces(Q3DWriter* w, const char* name, int32_t count, const int32_t* abc) {
    q3d_begin(w, Q3D_FACES, name);
    q3d_int(w, count);
    for (int32_t i = 0; i < 3 * count; ++i) q3d_int(w, abc[i]);
    q3d_end(w);
}

void q3d_write_mapcoords(Q3DWriter* w, const char* name, int32_t count, const float* uv) {
    q3d_begin(w, Q3D_MAPCOORDS, name);
    q3d_int(w, count);
    for (int32_t i = 0; i < 2 * count; ++i) q3d_float(w, uv[i]);
    q3d_end(w);
}

void q3d_write_face_mapping(Q3DWriter* w, const char* name, int32_t count, const int32_t* entries) {
    q3d_begin(w, Q3D_FACE_MAPPING, name);
    q3d_int(w, count);
    for (int32_t i = 0; i < 4 * count; ++i) q3d_int(w, entries[i]);
    q3d_end(w);
}

void q3d_write_dummy(Q3DWriter* w, const char* name, const char* parent, const vec3& origin,
                     const vec3& pivot) {
    q3d_begin(w, Q3D_DUMMY, name);
    q3d_int(w, parent ? 1 : 0);  // not read back
    // Unlike the mesh record, the parent string is written whatever the flag says; a null parent
    // leaves a single zero byte here.
    q3d_string(w, parent);
    q3d_vec3(w, origin);
    q3d_vec3(w, pivot);
    q3d_end(w);
}

void q3d_write_camera(Q3DWriter* w, const char* name, float near, float far, float fov, float roll,
                      const vec3& position, const vec3& target) {
    q3d_begin(w, Q3D_CAMERA, name);
    q3d_float(w, near);
    q3d_float(w, far);
    q3d_float(w, fov);
    q3d_float(w, roll);
    q3d_vec3(w, position);
    q3d_vec3(w, target);
    q3d_end(w);
}

void q3d_write_omni(Q3DWriter* w, const char* name, const vec3& rgb, const vec3& position) {
    q3d_begin(w, Q3D_OMNI, name);
    q3d_vec3(w, rgb);
    q3d_vec3(w, position);
    q3d_end(w);
}

namespace {

// Leaves the record open: the caller appends exactly count keys and then calls q3d_end().
void write_track_head(Q3DWriter* w, int32_t type, const char* name, uint8_t format, int32_t count) {
    q3d_begin(w, type, name);
    q3d_byte(w, format);
    q3d_int(w, count);
}

// Shared by the three key types, which all have these five members. With a format other than
// Q3D_KEYS_TCB it adds nothing, so a vector key takes 16 bytes plain and 36 with its spline
// values.
template <typename Key>
void write_spline_values(Q3DWriter* w, uint8_t format, const Key& key) {
    if (format != Q3D_KEYS_TCB) return;
    q3d_float(w, key.tension);
    q3d_float(w, key.continuity);
    q3d_float(w, key.bias);
    q3d_float(w, key.ease_to);
    q3d_float(w, key.ease_from);
}

}  // namespace

void q3d_write_vector_track(Q3DWriter* w, int32_t type, const char* name, uint8_t format,
                            int32_t count, const tcbkey* keys) {
    write_track_head(w, type, name, format, count);
    for (int32_t i = 0; i < count; ++i) {
        q3d_int(w, keys[i].frame);
        q3d_vec3(w, keys[i].value);
        write_spline_values(w, format, keys[i]);
    }
    q3d_end(w);
}

void q3d_write_rotation_track(Q3DWriter* w, const char* name, uint8_t format, int32_t count,
                              const rotkey* keys) {
    write_track_head(w, Q3D_ROT_TRACK, name, format, count);
    for (int32_t i = 0; i < count; ++i) {
        q3d_int(w, keys[i].frame);
        q3d_float(w, keys[i].rotation.x);
        q3d_float(w, keys[i].rotation.y);
        q3d_float(w, keys[i].rotation.z);
        q3d_float(w, keys[i].rotation.w);
        write_spline_values(w, format, keys[i]);
    }
    q3d_end(w);
}

void q3d_write_scalar_track(Q3DWriter* w, int32_t type, const char* name, uint8_t format,
                            int32_t count, const scalarkey* keys) {
    write_track_head(w, type, name, format, count);
    for (int32_t i = 0; i < count; ++i) {
        q3d_int(w, keys[i].frame);
        q3d_float(w, keys[i].value);
        write_spline_values(w, format, keys[i]);
    }
    q3d_end(w);
}

void q3d_write_material_table(Q3DWriter* w, int32_t count, const int32_t* numbers,
                              const char* const* names) {
    q3d_begin(w, Q3D_MATERIAL_TABLE, "");
    for (int32_t i = 0; i < count; ++i) {
        q3d_int(w, numbers[i]);
        q3d_string(w, names[i]);
    }
    // Ends the list, as the record holds no count. No entry may therefore use -1 as its number; an
    // empty table is just this one int.
    q3d_int(w, -1);
    q3d_end(w);
}

void q3d_write_end(Q3DWriter* w, int32_t mark) {
    q3d_begin(w, Q3D_END, "");
    q3d_int(w, mark);
    q3d_end(w);
}

bool save_q3d_bytes(const std::vector<uint8_t>& bytes, const char* path) { return write_data_file(path, bytes); }

// ------------------------------------------------------------ whole scenes

namespace {

// Takes its argument by value, so the swap touches a copy and the scene keeps its own axis order.
vec3 unswapped(vec3 v) {
    vec3_swap_yz(&v);
    return v;
}

// Null for a missing material as well as for one without a name; q3d_write_mesh() turns either
// into flag 0.
const char* name_of(const Material* m) { return m && m->name ? m->name : nullptr; }

// The material number of a face: its place among the file materials, -1
// (a number no table holds) for none or a built-in.
int32_t material_number(const Scene* scene, const Material* m) {
    if (!m || !scene->materials) return -1;
    const std::ptrdiff_t i = m - scene->materials;
    return i >= 0 && i < scene->material_count ? int32_t(i) : -1;
}

// Faces hold pointers to vertices while the file holds indices, so the index is the distance from
// the start of the vertex array. A null corner, a missing array or an index out of range gives -1.
int32_t vertex_number(const QZ_Object3D* o, const vertex* v) {
    const std::ptrdiff_t i = v && o->vertices ? v - o->vertices : -1;
    return i >= 0 && i < o->vertex_count ? int32_t(i) : -1;
}

// A face corner's mapping pair: the one it points at, else the pair of
// its vertex (one pair per vertex, as 3DS meshes have), else the first.
int32_t pair_number(const QZ_Object3D* o, const mapcoord* uv, const vertex* corner) {
    const std::ptrdiff_t i = uv && o->mapcoords ? uv - o->mapcoords : -1;
    if (i >= 0 && i < o->mapcoord_count) return int32_t(i);
    // With 8 vertices and 8 pairs, a corner at vertex 5 without a pair of its own gets pair 5;
    // with only 4 pairs it gets pair 0. The result is a valid index as long as the mesh has at
    // least one pair, which write_mesh() checks first.
    const int32_t v = vertex_number(o, corner);
    return v >= 0 && v < o->mapcoord_count ? v : 0;
}

// Returns a copy that the track writers may alter freely. A track with no keys array gives an
// empty vector even if its count is positive, which is why callers write keys.size() and not
// track.count.
template <typename Track, typename Key>
std::vector<Key> keys_of(const Track& track) {
    if (track.count <= 0 || !track.keys) return {};
    return std::vector<Key>(track.keys, track.keys + track.count);
}

void write_vector_track(Q3DWriter* w, int32_t type, const char* name, const keytrack& track) {
    // A negative count writes no record at all, while a count of 0 still writes a record with zero
    // keys, so the two states stay distinct in the file.
    if (track.count < 0) return;
    std::vector<tcbkey> keys = keys_of<keytrack, tcbkey>(track);
    for (tcbkey& k : keys) vec3_swap_yz(&k.value);
    q3d_write_vector_track(w, type, name, Q3D_KEYS_TCB, int32_t(keys.size()), keys.data());
}

void write_rotation_track(Q3DWriter* w, const char* name, const rottrack& track) {
    if (track.count < 0) return;
    std::vector<rotkey> keys = keys_of<rottrack, rotkey>(track);
    // Only the axis changes order; the angle in w is written as it stands. An axis of (0, 1, 0)
    // goes out as (0, 0, 1).
    for (rotkey& k : keys) std::swap(k.rotation.y, k.rotation.z);
    q3d_write_rotation_track(w, name, Q3D_KEYS_TCB, int32_t(keys.size()), keys.data());
}

// The sign lets one function serve both camera scalars: field of view keys pass 1 and stay
// unchanged, roll keys pass -1 and are negated.
void write_scalar_track(Q3DWriter* w, int32_t type, const char* name, const scalartrack& track,
                        float sign) {
    if (track.count < 0) return;
    std::vector<scalarkey> keys = keys_of<scalartrack, scalarkey>(track);
    for (scalarkey& k : keys) k.value *= sign;
    q3d_write_scalar_track(w, type, name, Q3D_KEYS_TCB, int32_t(keys.size()), keys.data());
}

void write_mesh(const Scene* scene, const QZ_Object3D* o, Q3DWriter* w) {
    // Works on a copy of the world matrix. The swap is done on the whole matrix before the rows
    // are taken, and only the first three numbers of each row become an axis; the origin comes
    // from the object's position instead.
    mat4 axes_matrix = o->world;
    mat4_swap_yz(&axes_matrix);
    vec3 axes[3];
    for (int r = 0; r < 3; ++r) axes[r] = {axes_matrix.m[r][0], axes_matrix.m[r][1], axes_matrix.m[r][2]};
    q3d_write_mesh(w, o->name, o->parent_name, name_of(o->default_material), axes,
                   unswapped(o->position), unswapped(o->pivot));

    if (o->positions) {
        std::vector<vec3> xyz(size_t(o->vertex_count));
        for (int32_t i = 0; i < o->vertex_count; ++i) {
            // Vertices are held relative to the pivot, so it is added back, and before the swap
            // because both are still in scene axes. Position (1, 2, 3) with pivot (10, 20, 30)
            // gives (11, 22, 33), written as (11, 33, 22).
            vec3_add(&o->positions[i], &o->pivot, &xyz[i]);
            vec3_swap_yz(&xyz[i]);
        }
        q3d_write_vertices(w, o->name, o->vertex_count, xyz.data());
    }
    if (o->faces) {
        std::vector<int32_t> abc;
        for (int32_t j = 0; j < o->face_count; ++j) {
            const face& f = o->faces[j];
            abc.insert(abc.end(), {vertex_number(o, f.a), vertex_number(o, f.b), vertex_number(o, f.c)});
        }
        q3d_write_faces(w, o->name, o->face_count, abc.data());
    }
    bool any_material = false;
    for (int32_t j = 0; o->faces && j < o->face_count; ++j) any_material |= o->faces[j].material != nullptr;
    const bool has_pairs = o->mapcoords && o->mapcoord_count > 0;
    if (has_pairs) {
        std::vector<float> uv;
        // The sign of v is flipped on the way out, so a pair (0.25, -0.75) is written as (0.25,
        // 0.75).
        for (int32_t i = 0; i < o->mapcoord_count; ++i) uv.insert(uv.end(), {o->mapcoords[i].u, -o->mapcoords[i].v});
        q3d_write_mapcoords(w, o->name, o->mapcoord_count, uv.data());
    } else if (any_material && o->face_count > 0) {
        // Face materials travel with mapping references: one pair (0, 0),
        // what the mesh preparation gives a mesh without pairs.
        const float zero[2] = {0, 0};
        q3d_write_mapcoords(w, o->name, 1, zero);
    }
    // Whenever this holds, one of the branches above has written a pair record, so the references
    // below have something to point at. Without pairs every corner refers to pair 0, and a face
    // with material 2 becomes 0, 0, 0, 2.
    if (o->faces && o->face_count > 0 && (has_pairs || any_material)) {
        std::vector<int32_t> entries;
        for (int32_t j = 0; j < o->face_count; ++j) {
            const face& f = o->faces[j];
            entries.insert(entries.end(), {has_pairs ? pair_number(o, f.uva, f.a) : 0,
                                           has_pairs ? pair_number(o, f.uvb, f.b) : 0,
                                           has_pairs ? pair_number(o, f.uvc, f.c) : 0,
                                           material_number(scene, f.material)});
        }
        q3d_write_face_mapping(w, o->name, o->face_count, entries.data());
    }
}

}  // namespace

void write_scene_Q3D(const Scene* scene, Q3DWriter* w) {
    // Wraps like the reader's last - first + 1 on absurd counts.
    q3d_write_frames(w, 0, static_cast<int32_t>(int64_t(scene->frame_count) - 1));
    // The numbers are the places in scene->materials, the same that material_number() gives the
    // faces; change both together or faces will name the wrong material.
    std::vector<int32_t> numbers;
    std::vector<const char*> names;
    for (int32_t i = 0; scene->materials && i < scene->material_count; ++i) {
        numbers.push_back(i);
        names.push_back(scene->materials[i].name);
    }
    q3d_write_material_table(w, int32_t(numbers.size()), numbers.data(), names.data());

    for (int32_t i = 0; i < scene->object_count; ++i) {
        const QZ_Object3D* o = scene->objects[i];
        if (o->kind == OBJECT_DUMMY)
            q3d_write_dummy(w, o->name, o->parent_name, o->position, o->pivot);
        else
            write_mesh(scene, o, w);
        // Tracks carry the name of their object, and are written directly after its own records.
        write_vector_track(w, Q3D_POS_TRACK, o->name, o->pos_track);
        write_rotation_track(w, o->name, o->rot_track);
        write_vector_track(w, Q3D_SCALE_TRACK, o->name, o->scale_track);
    }
    for (int32_t i = 0; i < scene->camera_count; ++i) {
        const struct camera& c = scene->cameras[i];
        // The scene keeps half the angle and the file the whole one: a half_fov of 0.5 is written
        // as 1.0.
        q3d_write_camera(w, c.name, c.near, c.far, c.half_fov * 2.0f, c.roll, unswapped(c.position),
                         unswapped(c.target));
        write_scalar_track(w, Q3D_FOV_TRACK, c.name, c.fov_track, 1.0f);
        write_scalar_track(w, Q3D_ROLL_TRACK, c.name, c.roll_track, -1.0f);
        write_vector_track(w, Q3D_CAMERA_POS_TRACK, c.name, c.pos_track);
        write_vector_track(w, Q3D_CAMERA_TARGET_TRACK, c.name, c.target_track);
    }
    for (int32_t i = 0; i < scene->omni_count; ++i) {
        const omnilight& light = scene->omnis[i];
        // Brings the colour back from the scene's light scale to the file's range; a component
        // equal to kLightScale becomes 1.
        const vec3 rgb = {light.colour.x / kLightScale, light.colour.y / kLightScale,
                          light.colour.z / kLightScale};
        q3d_write_omni(w, light.name, rgb, unswapped(light.position));
        write_vector_track(w, Q3D_COLOUR_TRACK, light.name, light.colour_track);
        write_vector_track(w, Q3D_OMNI_POS_TRACK, light.name, light.pos_track);
    }
    q3d_write_end(w, 1);
}
