/*
 * Builds a 3DS file in memory as nested chunks, from single bytes up to a whole scene. Opening a
 * chunk pushes its start offset on a stack in the writer, and closing it pops that offset and
 * fills in the length, so begin and end calls must pair up like brackets. The lower routines write
 * exactly the values they are given. The scene routines at the end first convert copies of the
 * scene's data to the file's axis order, colours and node numbers, leaving the scene unchanged,
 * then write the geometry section followed by the keyframer section.
 */
#include "assets/writer_3ds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "scene/scene.h"

// Low byte first, whatever the byte order of the machine: 0x1234 is stored as 34 12. The wider
// writers build on this one and so keep the same order.
void w3ds_u16(Writer3DS* w, uint16_t value) {
    w->bytes.push_back(static_cast<uint8_t>(value));
    w->bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void w3ds_u32(Writer3DS* w, uint32_t value) {
    w3ds_u16(w, static_cast<uint16_t>(value));
    w3ds_u16(w, static_cast<uint16_t>(value >> 16));
}

void w3ds_float(Writer3DS* w, float value) {
    uint32_t bits;
    // Copies the bit pattern rather than converting the number: 1.0f becomes 0x3F800000 and is
    // stored as 00 00 80 3F.
    std::memcpy(&bits, &value, 4);
    w3ds_u32(w, bits);
}

void w3ds_vec3(Writer3DS* w, const vec3& value) {
    w3ds_float(w, value.x);
    w3ds_float(w, value.y);
    w3ds_float(w, value.z);
}

void w3ds_string(Writer3DS* w, const char* text) {
    // A null text is written as an empty string, so the terminator is there for a reader in either
    // case.
    if (text) w->bytes.insert(w->bytes.end(), text, text + std::strlen(text));
    w->bytes.push_back(0);
}

void w3ds_begin(Writer3DS* w, uint16_t id) {
    // An offset is kept rather than a pointer, because the byte vector may move its storage as it
    // grows. The zero length written below is a placeholder until w3ds_end.
    w->open.push_back(w->bytes.size());
    w3ds_u16(w, id);
    w3ds_u32(w, 0);
}

void w3ds_end(Writer3DS* w) {
    if (w->open.empty()) return;
    const size_t start = w->open.back();
    w->open.pop_back();
    // The length counts the chunk's own six header bytes and all chunks nested in it. A chunk
    // holding one 32-bit value has length 2 + 4 + 4 = 10, stored at start + 2 as 0A 00 00 00.
    const uint32_t length = static_cast<uint32_t>(w->bytes.size() - start);
    for (int i = 0; i < 4; ++i) w->bytes[start + 2 + i] = static_cast<uint8_t>(length >> (8 * i));
}

// Vertex, face and group counts are stored in 16 bits, so the caller must keep each within 65535.
// The uv array holds two floats per vertex, or is null to leave the mapping chunk out.
void w3ds_write_mesh(Writer3DS* w, const char* name, int32_t vertex_count, const vec3* xyz,
                     int32_t face_count, const uint16_t* abc, int32_t group_count,
                     const FaceGroup3DS* groups, const float* uv, const vec3 axes[3],
                     const vec3& origin) {
    w3ds_begin(w, C3DS_NAMED_OBJECT);
    w3ds_string(w, name);
    w3ds_begin(w, C3DS_TRIANGLE_MESH);

    w3ds_begin(w, C3DS_VERTEX_LIST);
    w3ds_u16(w, static_cast<uint16_t>(vertex_count));
    for (int32_t i = 0; i < vertex_count; ++i) w3ds_vec3(w, xyz[i]);
    w3ds_end(w);

    if (uv) {
        w3ds_begin(w, C3DS_MAPPING);
        w3ds_u16(w, static_cast<uint16_t>(vertex_count));
        for (int32_t i = 0; i < 2 * vertex_count; ++i) w3ds_float(w, uv[i]);
        w3ds_end(w);
    }

    w3ds_begin(w, C3DS_MESH_MATRIX);
    for (int i = 0; i < 3; ++i) w3ds_vec3(w, axes[i]);
    w3ds_vec3(w, origin);
    w3ds_end(w);

    w3ds_begin(w, C3DS_FACE_LIST);
    w3ds_u16(w, static_cast<uint16_t>(face_count));
    for (int32_t j = 0; j < face_count; ++j) {
        for (int k = 0; k < 3; ++k) w3ds_u16(w, abc[3 * j + k]);
        w3ds_u16(w, 7);  // all three edges visible
    }
    // The material groups are chunks inside the face list, so they must come after the last face
    // record and before the face list is closed. Each names a material and the numbers of the
    // faces that use it.
    for (int32_t g = 0; g < group_count; ++g) {
        w3ds_begin(w, C3DS_FACE_MATERIAL);
        w3ds_string(w, groups[g].material);
        w3ds_u16(w, static_cast<uint16_t>(groups[g].count));
        for (int32_t j = 0; j < groups[g].count; ++j) w3ds_u16(w, groups[g].faces[j]);
        w3ds_end(w);
    }
    w3ds_end(w);  // face list

    w3ds_end(w);  // triangle mesh
    w3ds_end(w);  // named object
}

namespace {

// Returns with the light and named object chunks still open, so that a spot can add its own chunk
// inside the light. The caller must close both.
void begin_light(Writer3DS* w, const char* name, const vec3& rgb, const vec3& position) {
    w3ds_begin(w, C3DS_NAMED_OBJECT);
    w3ds_string(w, name);
    w3ds_begin(w, C3DS_LIGHT);
    w3ds_vec3(w, position);
    w3ds_begin(w, C3DS_COLOUR_FLOAT);
    w3ds_vec3(w, rgb);
    w3ds_end(w);
}

}  // namespace

void w3ds_write_omni(Writer3DS* w, const char* name, const vec3& rgb, const vec3& position) {
    begin_light(w, name, rgb, position);
    w3ds_end(w);  // light
    w3ds_end(w);  // named object
}

void w3ds_write_spot(Writer3DS* w, const char* name, const vec3& rgb, const vec3& position,
                     const vec3& target, float hotspot, float falloff) {
    begin_light(w, name, rgb, position);
    // Must be written before the light chunk is closed: being nested there is what makes this
    // light a spot rather than an omni.
    w3ds_begin(w, C3DS_SPOTLIGHT);
    w3ds_vec3(w, target);
    w3ds_float(w, hotspot);
    w3ds_float(w, falloff);
    w3ds_end(w);
    w3ds_end(w);  // light
    w3ds_end(w);  // named object
}

void w3ds_write_camera(Writer3DS* w, const char* name, const vec3& position, const vec3& target,
                       float bank, float lens) {
    w3ds_begin(w, C3DS_NAMED_OBJECT);
    w3ds_string(w, name);
    w3ds_begin(w, C3DS_CAMERA);
    w3ds_vec3(w, position);
    w3ds_vec3(w, target);
    w3ds_float(w, bank);
    w3ds_float(w, lens);
    w3ds_end(w);
    w3ds_end(w);
}

// Leaves the keyframer chunk open for the nodes that follow, and the caller closes it after the
// last one. Both ends of the segment are included, so frames 0 to 99 give a length of 100.
void w3ds_begin_keyframer(Writer3DS* w, int32_t first, int32_t last) {
    w3ds_begin(w, C3DS_KEYFRAMER);
    w3ds_begin(w, C3DS_KEYFRAMER_HEADER);
    w3ds_u16(w, 5);  // revision
    w3ds_string(w, "MAXSCENE");
    w3ds_u32(w, static_cast<uint32_t>(last - first + 1));
    w3ds_end(w);
    w3ds_begin(w, C3DS_FRAME_SEGMENT);
    w3ds_u32(w, static_cast<uint32_t>(first));
    w3ds_u32(w, static_cast<uint32_t>(last));
    w3ds_end(w);
}

// Leaves the node chunk open so that the name, pivot and tracks written next fall inside it. The
// caller ends it. A parent of -1 is stored as 0xFFFF.
void w3ds_begin_node(Writer3DS* w, uint16_t id, int16_t number, const char* name, int16_t parent) {
    w3ds_begin(w, id);
    w3ds_begin(w, C3DS_NODE_NUMBER);
    w3ds_u16(w, static_cast<uint16_t>(number));
    w3ds_end(w);
    w3ds_begin(w, C3DS_NODE_HEADER);
    w3ds_string(w, name);
    w3ds_u16(w, 0);
    w3ds_u16(w, 0);
    w3ds_u16(w, static_cast<uint16_t>(parent));
    w3ds_end(w);
}

void w3ds_write_instance_name(Writer3DS* w, const char* name) {
    w3ds_begin(w, C3DS_INSTANCE_NAME);
    w3ds_string(w, name);
    w3ds_end(w);
}

void w3ds_write_pivot(Writer3DS* w, const vec3& pivot) {
    w3ds_begin(w, C3DS_PIVOT);
    w3ds_vec3(w, pivot);
    w3ds_end(w);
}

namespace {

// Leaves the track chunk open. Exactly count key records must follow before the caller closes it,
// since the count is written ahead of them.
void track_head(Writer3DS* w, uint16_t id, int32_t count) {
    w3ds_begin(w, id);
    w3ds_u16(w, 0);  // flags
    w3ds_u32(w, 0);
    w3ds_u32(w, 0);
    w3ds_u32(w, static_cast<uint32_t>(count));
}

// Frame, spline flags and the spline values they announce. Bits above 4
// carry values that no key record holds, so they are not written.
template <typename Key>
void key_head(Writer3DS* w, const Key& key) {
    // Listed in the order of their flag bits, so that bit i always announces values[i].
    const float values[5] = {key.tension, key.continuity, key.bias, key.ease_to, key.ease_from};
    uint16_t flags = key.spline_flags & 0x1F;
    // A value that is not zero sets its bit even if the key lacked it, and a bit already set stays
    // set for a zero value. Tension 0.5 and bias 1 with no flags give 1 + 4 = 5, followed by those
    // two floats.
    for (int bit = 0; bit < 5; ++bit)
        if (values[bit] != 0) flags |= uint16_t(1u << bit);
    w3ds_u32(w, static_cast<uint32_t>(key.frame));
    w3ds_u16(w, flags);
    for (int bit = 0; bit < 5; ++bit)
        if (flags & (1u << bit)) w3ds_float(w, values[bit]);
}

}  // namespace

void w3ds_write_vector_track(Writer3DS* w, uint16_t id, int32_t count, const tcbkey* keys) {
    track_head(w, id, count);
    for (int32_t i = 0; i < count; ++i) {
        key_head(w, keys[i]);
        w3ds_vec3(w, keys[i].value);
    }
    w3ds_end(w);
}

void w3ds_write_rotation_track(Writer3DS* w, int32_t count, const rotkey* keys) {
    track_head(w, C3DS_ROT_TRACK, count);
    for (int32_t i = 0; i < count; ++i) {
        key_head(w, keys[i]);
        // The file order is w first, then x, y and z.
        w3ds_float(w, keys[i].rotation.w);
        w3ds_float(w, keys[i].rotation.x);
        w3ds_float(w, keys[i].rotation.y);
        w3ds_float(w, keys[i].rotation.z);
    }
    w3ds_end(w);
}

void w3ds_write_scalar_track(Writer3DS* w, uint16_t id, int32_t count, const scalarkey* keys) {
    track_head(w, id, count);
    for (int32_t i = 0; i < count; ++i) {
        key_head(w, keys[i]);
        w3ds_float(w, keys[i].value);
    }
    w3ds_end(w);
}

float lens_for_fov(float fov_degrees) {
    // Pairs of lens length and field of view in degrees. They do not follow the formula below: 46
    // degrees gives the stock lens 50, while 2400 / 46 would give about 52.2. The tolerance
    // absorbs the rounding of an angle that was kept in radians.
    static const float kStock[][2] = {{15, 115}, {20, 660.0f / 7}, {24, 84}, {28, 840.0f / 11}, {35, 63},
                                      {50, 46},  {85, 28},         {135, 18}, {200, 12}};
    for (const auto& s : kStock)
        if (std::fabs(fov_degrees - s[1]) < 1e-4f) return s[0];
    return 2400.0f / fov_degrees;
}

// ------------------------------------------------------------ whole scenes

namespace {

vec3 unswapped(vec3 v) {
    vec3_swap_yz(&v);
    return v;
}

// Divided, not multiplied by the reciprocal: gives back the colour read.
vec3 file_colour(const vec3& light) { return {light.x / kLightScale, light.y / kLightScale, light.z / kLightScale}; }

// Turns a vertex pointer into its index in the object's array. A null or out-of-range pointer
// gives 0, so a face always has three corners and the numbers of later faces do not shift.
int32_t vertex_number(const QZ_Object3D* o, const vertex* v) {
    const std::ptrdiff_t i = v && o->vertices ? v - o->vertices : -1;
    return i >= 0 && i < o->vertex_count ? int32_t(i) : 0;
}

// Returns a copy, so the callers can convert keys to the file's axis order without touching the
// scene's track.
template <typename Track, typename Key>
std::vector<Key> keys_of(const Track& track) {
    if (track.count <= 0 || !track.keys) return {};
    return std::vector<Key>(track.keys, track.keys + track.count);
}

void write_vector_track(Writer3DS* w, uint16_t id, const keytrack& track) {
    // A negative count, or keys announced but absent, writes no chunk at all. A count of zero
    // passes and writes a track chunk with no keys.
    if (track.count < 0 || (track.count > 0 && !track.keys)) return;
    std::vector<tcbkey> keys = keys_of<keytrack, tcbkey>(track);
    for (tcbkey& k : keys) vec3_swap_yz(&k.value);
    w3ds_write_vector_track(w, id, int32_t(keys.size()), keys.data());
}

void write_rotation_track(Writer3DS* w, const rottrack& track) {
    if (track.count < 0 || (track.count > 0 && !track.keys)) return;
    std::vector<rotkey> keys = keys_of<rottrack, rotkey>(track);
    // The same exchange of axes as for vectors, here on the rotation's y and z, while w and x stay
    // as they are.
    for (rotkey& k : keys) std::swap(k.rotation.y, k.rotation.z);
    w3ds_write_rotation_track(w, int32_t(keys.size()), keys.data());
}

void write_scalar_track(Writer3DS* w, uint16_t id, const scalartrack& track) {
    if (track.count < 0 || (track.count > 0 && !track.keys)) return;
    const std::vector<scalarkey> keys = keys_of<scalartrack, scalarkey>(track);
    w3ds_write_scalar_track(w, id, int32_t(keys.size()), keys.data());
}

// Tests by address whether the material lies in the scene's own material array. Null and materials
// held elsewhere give false.
bool is_file_material(const Scene* scene, const Material* m) {
    return m && scene->materials && m >= scene->materials && m < scene->materials + scene->material_count;
}

void write_mesh(const Scene* scene, const QZ_Object3D* o, Writer3DS* w) {
    std::vector<vec3> xyz(size_t(o->vertex_count));
    for (int32_t i = 0; i < o->vertex_count; ++i) {
        vec3 p;
        // Vertices go out in world coordinates: a local x of 1 with pivot 2 and object position 10
        // is written as 13. The axes are exchanged only after both additions.
        vec3_add(&o->positions[i], &o->pivot, &p);
        vec3_add(&p, &o->position, &p);
        xyz[size_t(i)] = unswapped(p);
    }
    std::vector<uint16_t> abc;
    std::vector<std::pair<const Material*, std::vector<uint16_t>>> by_material;
    for (int32_t j = 0; o->faces && j < o->face_count; ++j) {
        const face& f = o->faces[j];
        for (const vertex* v : {f.a, f.b, f.c}) abc.push_back(uint16_t(vertex_number(o, v)));
        // The face is already in abc, so it stays in the mesh and only goes without a material
        // group. Skipping it earlier would break the match between j and its place in the list.
        if (!is_file_material(scene, f.material)) continue;
        auto it = by_material.begin();
        while (it != by_material.end() && it->first != f.material) ++it;
        // Materials are added at the end, so the groups keep the order in which the faces first
        // use them.
        if (it == by_material.end()) it = by_material.insert(it, {f.material, {}});
        it->second.push_back(uint16_t(j));
    }
    // The groups point into the vectors of by_material and at the materials' names, so by_material
    // must stay unchanged until the mesh is written.
    std::vector<FaceGroup3DS> groups;
    for (const auto& [m, faces] : by_material) groups.push_back({m->name, int32_t(faces.size()), faces.data()});

    // One pair per vertex: the pair a face corner points at, else the
    // pair of the vertex's own index.
    std::vector<float> uv;
    if (o->mapcoords && o->mapcoord_count > 0) {
        uv.assign(2 * size_t(o->vertex_count), 0.0f);
        // First pass: each vertex takes the pair of its own index, and vertices beyond
        // mapcoord_count keep 0, 0.
        for (int32_t i = 0; i < o->vertex_count && i < o->mapcoord_count; ++i) {
            uv[2 * size_t(i)] = o->mapcoords[i].u;
            uv[2 * size_t(i) + 1] = -o->mapcoords[i].v;
        }
        // Second pass: pairs named by face corners replace the defaults. Where faces give one
        // vertex different pairs, the last corner visited wins, since there is room for one pair
        // per vertex.
        for (int32_t j = 0; o->faces && j < o->face_count; ++j) {
            const face& f = o->faces[j];
            const std::pair<const vertex*, const mapcoord*> corners[3] = {{f.a, f.uva}, {f.b, f.uvb}, {f.c, f.uvc}};
            for (const auto& [v, pair] : corners) {
                if (!pair) continue;
                const size_t i = size_t(vertex_number(o, v));
                uv[2 * i] = pair->u;
                uv[2 * i + 1] = -pair->v;
            }
        }
    }
    // The axes are the identity because the vertices already hold world coordinates. Only the
    // origin carries the object's position.
    const vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    w3ds_write_mesh(w, o->name, o->vertex_count, xyz.data(), int32_t(abc.size() / 3), abc.data(),
                    int32_t(groups.size()), groups.data(), uv.empty() ? nullptr : uv.data(), axes,
                    unswapped(o->position));
}

// The order of the object nodes: objects that a read gave node numbers
// in the order of those numbers, then the others in table order.
std::vector<const QZ_Object3D*> node_order(const Scene* scene) {
    std::vector<const QZ_Object3D*> order;
    for (int32_t i = 0; i < scene->object_count; ++i)
        if (scene->objects[i]->node_id >= 0) order.push_back(scene->objects[i]);
    // A stable sort, so objects with equal node numbers keep their table order. Objects A, B, C
    // with numbers 4, -1, 2 come out as C, A, B.
    std::stable_sort(order.begin(), order.end(),
                     [](const QZ_Object3D* a, const QZ_Object3D* b) { return a->node_id < b->node_id; });
    for (int32_t i = 0; i < scene->object_count; ++i)
        if (scene->objects[i]->node_id < 0) order.push_back(scene->objects[i]);
    return order;
}

// Gives the parent's place in order, not its old node number: if the parent had number 2 but is
// now first, the result is 0. The parent pointer is tried first, then the parent name, and
// parent_id only when neither yields an object. No match gives -1.
int16_t parent_number(const Scene* scene, const std::vector<const QZ_Object3D*>& order, const QZ_Object3D* o) {
    const QZ_Object3D* parent = o->parent;
    if (!parent && o->parent_name) parent = find_object(scene, o->parent_name);
    for (size_t i = 0; i < order.size(); ++i) {
        const QZ_Object3D* other = order[i];
        if (parent ? other == parent : (o->parent_id != -1 && other->node_id == o->parent_id)) return int16_t(i);
    }
    return -1;
}

}  // namespace

void write_scene_3DS(const Scene* scene, Writer3DS* w) {
    w3ds_begin(w, C3DS_MAIN);
    w3ds_begin(w, C3DS_VERSION);
    w3ds_u32(w, 3);
    w3ds_end(w);

    w3ds_begin(w, C3DS_EDITOR);
    w3ds_begin(w, C3DS_MESH_VERSION);
    w3ds_u32(w, 3);
    w3ds_end(w);
    // Only meshes get geometry here. Objects of other kinds appear solely as keyframer nodes.
    for (int32_t i = 0; i < scene->object_count; ++i)
        if (scene->objects[i]->kind == OBJECT_MESH) write_mesh(scene, scene->objects[i], w);
    for (int32_t i = 0; i < scene->camera_count; ++i) {
        const struct camera& c = scene->cameras[i];
        // Half the angle in radians becomes the full angle in degrees, 2 * 180 / pi: 0.4 gives
        // about 45.8.
        const float fov = c.half_fov * float(360.0 / 3.14159265358979323846);
        w3ds_write_camera(w, c.name, unswapped(c.position), unswapped(c.target), c.roll, lens_for_fov(fov));
    }
    for (int32_t i = 0; i < scene->omni_count; ++i) {
        const omnilight& l = scene->omnis[i];
        w3ds_write_omni(w, l.name, file_colour(l.colour), unswapped(l.position));
    }
    for (int32_t i = 0; i < scene->spot_count; ++i) {
        const spotlight& l = scene->spots[i];
        w3ds_write_spot(w, l.name, file_colour(l.colour), unswapped(l.position), unswapped(l.target), l.hotspot, l.falloff);
    }
    w3ds_end(w);  // editor

    w3ds_begin_keyframer(w, 0, scene->frame_count - 1);
    // The same order serves for numbering and for finding parents. Objects must be the first nodes
    // written, counting from 0, or parent_number's results would point at the wrong nodes.
    const std::vector<const QZ_Object3D*> order = node_order(scene);
    int16_t number = 0;
    for (const QZ_Object3D* o : order) {
        const bool dummy = o->kind == OBJECT_DUMMY;
        // Every dummy node carries the same fixed name, and its own name goes into the instance
        // name chunk. A dummy with no name, or one named like the marker itself, is written as
        // "dummy".
        w3ds_begin_node(w, C3DS_OBJECT_NODE, number++, dummy ? "$$$DUMMY" : o->name, parent_number(scene, order, o));
        if (dummy) w3ds_write_instance_name(w, o->name && std::strcmp(o->name, "$$$DUMMY") ? o->name : "dummy");
        else w3ds_write_pivot(w, unswapped(o->pivot));
        write_vector_track(w, C3DS_POS_TRACK, o->pos_track);
        write_rotation_track(w, o->rot_track);
        write_vector_track(w, C3DS_SCALE_TRACK, o->scale_track);
        w3ds_end(w);
    }
    for (int32_t i = 0; i < scene->camera_count; ++i) {
        const struct camera& c = scene->cameras[i];
        w3ds_begin_node(w, C3DS_CAMERA_NODE, number++, c.name, -1);
        write_vector_track(w, C3DS_POS_TRACK, c.pos_track);
        write_scalar_track(w, C3DS_FOV_TRACK, c.fov_track);
        write_scalar_track(w, C3DS_ROLL_TRACK, c.roll_track);
        w3ds_end(w);
        // The target is a node of its own under the camera's name, with the next number, so each
        // camera uses two numbers. Spots do the same below.
        w3ds_begin_node(w, C3DS_TARGET_NODE, number++, c.name, -1);
        write_vector_track(w, C3DS_POS_TRACK, c.target_track);
        w3ds_end(w);
    }
    for (int32_t i = 0; i < scene->omni_count; ++i) {
        const omnilight& l = scene->omnis[i];
        w3ds_begin_node(w, C3DS_OMNI_NODE, number++, l.name, -1);
        write_vector_track(w, C3DS_POS_TRACK, l.pos_track);
        write_vector_track(w, C3DS_COLOUR_TRACK, l.colour_track);
        w3ds_end(w);
    }
    for (int32_t i = 0; i < scene->spot_count; ++i) {
        const spotlight& l = scene->spots[i];
        w3ds_begin_node(w, C3DS_SPOT_NODE, number++, l.name, -1);
        write_vector_track(w, C3DS_POS_TRACK, l.pos_track);
        write_vector_track(w, C3DS_COLOUR_TRACK, l.colour_track);
        w3ds_end(w);
        w3ds_begin_node(w, C3DS_SPOT_TARGET_NODE, number++, l.name, -1);
        write_vector_track(w, C3DS_POS_TRACK, l.target_track);
        w3ds_end(w);
    }
    // Closes the last two open chunks. The main chunk's length is known only now, when all the
    // rest is written.
    w3ds_end(w);  // keyframer
    w3ds_end(w);  // main chunk
}
