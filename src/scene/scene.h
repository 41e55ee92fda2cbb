// scene.h - the records of one 3D scene and the lookups over them.
//
// A Scene holds fixed tables of objects (meshes and dummies), cameras, omni
// and spot lights, plus references to the material and texture lists that
// the side files fill. The scene readers (assets/) fill it once at
// start-up; render/scene_frame.h sets it up and draws its frames.
//
//   Scene* scene = new Scene;                // or a global: all defaults
//   loadscene_3DS(scene, "SCENA1.3DS");      // assets/reader_3ds.h
//   int i = object_index(scene, "Box01");    // -1 none, -2 for "$$$DUMMY"
//   link_by_numbers(scene);                  // 3DS: parents, then reorder
//
// Ownership: a scene owns its objects (allocated with new), and every array
// and name inside its objects, cameras and lights (allocated with new[];
// names through copy_name). Nothing is freed while the show runs;
// free_scene_file_data() exists for programs that load many scenes (tests,
// tools, fuzzing).
//
// Inside Scene the field `camera` hides the record type `camera`: write
// `struct camera` for the type in scopes that see the field.
#pragma once

#include <cstdint>

#include "math/keytrack.h"
#include "math/vec.h"
#include "platform/message.h"
#include "raster/screen_vertex.h"
#include "scene/material.h"

struct Image;
struct ZBuffer;

constexpr int kMaxObjects = 1000;
constexpr int kMaxCameras = 20;
constexpr int kMaxOmnis = 10;
constexpr int kMaxSpots = 10;

// Scene::format: the file the scene was read from.
constexpr int32_t SCENE_FORMAT_3DS = 0;
constexpr int32_t SCENE_FORMAT_Q3D = 1;

constexpr int32_t OBJECT_MESH = 0;
constexpr int32_t OBJECT_DUMMY = 4;

// Light values run from 0 to 253 * 65536; file colours 0..1 are scaled by it.
constexpr float kLightScale = 16580608.0f;

// One pair of mapping coordinates.
struct mapcoord {
    float u = 0;
    float v = 0;
};

// One vertex: links to its entries of the object's per-vertex arrays.
struct vertex {
    int32_t stamp = 0;  // frame stamp; low bit = behind the near plane
    vec3* pos = nullptr;
    vec3* view = nullptr;
    vec3* normal = nullptr;
    screen_vertex* screen = nullptr;
};

// One triangle. Copied and exchanged as a whole record.
struct face {
    vertex* a = nullptr;
    vertex* b = nullptr;
    vertex* c = nullptr;
    mapcoord* uva = nullptr;
    mapcoord* uvb = nullptr;
    mapcoord* uvc = nullptr;
    float radius = 0;
    vec3 centre = {0, 0, 0};
    vec3 normal = {0, 0, 0};
    Material* material = nullptr;  // null after reading when the file gives none
    float depth = 0;               // camera-space depth of centre, per frame
};

// One mesh or dummy.
struct QZ_Object3D {
    vertex* vertices = nullptr;
    screen_vertex* screen = nullptr;
    vec3* positions = nullptr;       // object space
    vec3* view_positions = nullptr;  // camera space, per frame
    vec3* normals = nullptr;
    int32_t vertex_count = 0;
    mapcoord* mapcoords = nullptr;
    int32_t mapcoord_count = 0;
    face* faces = nullptr;
    face* lit_env_faces = nullptr;
    face* lit_faces = nullptr;
    face* env_faces = nullptr;
    int32_t face_count = 0;
    int32_t lit_env_count = 0;
    int32_t lit_count = 0;
    int32_t env_count = 0;
    keytrack pos_track;
    rottrack rot_track;
    keytrack scale_track;
    vec3 pivot = {0, 0, 0};  // as read; the vertices are already moved by it
    Image* sprite = nullptr;  // not owned
    float sprite_width = 0;
    float sprite_height = 0;
    Material sprite_material;
    float scale_x = 160.0f;
    float scale_y = 160.0f;
    int16_t node_id = -1;    // 3DS keyframer node number
    int16_t parent_id = -1;  // node number of the parent; -1 none
    char* parent_name = nullptr;
    QZ_Object3D* parent = nullptr;
    int32_t child_mark = -1;  // +10 for every object naming this one its parent
    Material* default_material = nullptr;
    mat4 world = {};
    mat4 world_rot = {};
    mat4 inv_rot = {};
    vec3 position = {0, 0, 0};
    // The position as read (or made static), kept apart from the per-frame
    // world position; set by the mesh preparation.
    vec3 static_position = {0, 0, 0};
    char* name = nullptr;
    float radius = 0;
    vec3 centre = {0, 0, 0};
    int32_t kind = OBJECT_MESH;
    Material* materials = nullptr;  // the scene's list, not owned
    int32_t material_count = 0;
    int32_t omni_count = 0;
    int32_t spot_count = 0;

    // The first material_count entries of materials by exact name; null when none.
    Material* find_material(const char* material_name) const;
};

// focal_y over focal_x: the vertical focal length is the horizontal one
// times this.
constexpr float kFocalYFactor = 0.91f;

struct camera {
    int32_t end_frame = 0;  // set by the scene set-up
    float near = 2.0f;
    float far = 5000.0f;
    vec3 position = {0, 0, 0};
    vec3 target = {0, 0, 0};
    float roll = 0;  // radians; 3DS: the bank in degrees as read, until set-up
    float half_fov = 0;
    float tan_half_fov = 0;
    mat4 rotation = {};
    mat4 view = {};
    vec3 planes[4] = {};  // left, right, bottom, top
    float half_width = 0;
    float half_height = 0;
    float focal_x = 0;
    float focal_y = 0;
    char* name = nullptr;
    keytrack pos_track;
    keytrack target_track;
    scalartrack roll_track;
    scalartrack fov_track;
};

struct omnilight {
    char* name = nullptr;
    vec3 colour = {0, 0, 0};  // 0 to 253 * 65536 per channel
    keytrack colour_track;
    vec3 position = {0, 0, 0};
    vec3 local_position = {0, 0, 0};  // scratch: in the frame of the lit object
    vec3 view_position = {0, 0, 0};   // scratch: camera space / sprite screen
    keytrack pos_track;
    Image* sprite = nullptr;  // not owned
    // The sprite quad: corner i (0 top-left, 1 top-right, 2 bottom-left,
    // 3 bottom-right) is quad_vertices[i] with screen quad_screen[i].
    vertex quad_vertices[4];
    face quad_faces[2];
    screen_vertex quad_screen[4] = {};
    mapcoord quad_uv[4];
    float sprite_width = 0;
    float sprite_height = 0;
    Material sprite_material;
    float scale_x = 160.0f;
    float scale_y = 160.0f;
};

struct spotlight {
    char* name = nullptr;
    vec3 colour = {0, 0, 0};
    keytrack colour_track;
    vec3 position = {0, 0, 0};
    vec3 target = {0, 0, 0};
    float hotspot = 0;  // degrees as read; half-angle in radians after set-up
    float falloff = 0;  // likewise
    float cos_falloff = 0;
    keytrack pos_track;
    keytrack target_track;
};

// The scene record.
struct Scene {
    QZ_Object3D* objects[kMaxObjects] = {};
    int32_t object_count = 0;
    struct camera cameras[kMaxCameras];
    int32_t camera_count = 0;
    omnilight omnis[kMaxOmnis];
    int32_t omni_count = 0;
    spotlight spots[kMaxSpots];
    int32_t spot_count = 0;
    Image* textures = nullptr;
    int32_t texture_count = 0;
    Material* materials = nullptr;  // material_count from the file, then "FLAT", "RGB"
    int32_t material_count = 0;     // without the two built-ins
    face** sorted_faces = nullptr;
    int32_t zbuffer_state = 0;
    int32_t frame_count = 0;
    int32_t zsorting = 0;
    struct camera* camera = nullptr;  // the camera of the current frame
    ZBuffer* zbuffer = nullptr;
    int32_t format = SCENE_FORMAT_3DS;
};

// The frame count of a file's frame segment, last - first + 1, kept within
// 1 to INT32_MAX so that the frame mapping (frame_count - 1) cannot
// overflow; a segment outside that range is named on stderr, after `who`
// (reader and file), and its count clamped to the nearer end.
int32_t segment_frame_count(int64_t first, int64_t last, const char* who);

// A new[] copy of text; names of objects, cameras and lights are made here.
char* copy_name(const char* text);

// Allocates the five per-vertex arrays for count vertices (count >= 0) and
// links every vertex to the entries of its index; positions start at 0.
void allocate_vertices(QZ_Object3D* object, int32_t count);
// Allocates count faces with no corners and no material.
void allocate_faces(QZ_Object3D* object, int32_t count);

// Lookups: exact, case-sensitive, first match in table order over the used
// entries. Null names match nothing.
int object_index(const Scene* scene, const char* name);  // -2 for "$$$DUMMY"
int camera_index(const Scene* scene, const char* name);
int omni_index(const Scene* scene, const char* name);
int spot_index(const Scene* scene, const char* name);
QZ_Object3D* find_object(const Scene* scene, const char* name);
Material* find_material(const Scene* scene, const char* name);

// 3DS hierarchy: parent = the object whose node_id is the parent_id, then
// the table reordered by depth (stable), so parents precede children.
// Links that form a cycle end the program with a message; the _checked
// form returns it instead (the table then stays unordered).
void link_by_numbers(Scene* scene);
ReadResult link_by_numbers_checked(Scene* scene);
// Q3D hierarchy: parent = find_object(parent_name); the parent's child_mark
// rises by 10. No reordering. Cycles end the program with a message (the
// _checked form returns it).
void link_by_names(Scene* scene);
ReadResult link_by_names_checked(Scene* scene);
// The number of ancestors. A cycle ends the program with a message.
int depth(const QZ_Object3D* object);

// Frees everything the scene file readers allocated (objects, their arrays,
// names and keys; camera and light names and keys) and puts the tables back
// to their constructed state. Materials and textures are left alone.
// Also frees an object stored at objects[object_count] by a read that failed.
void free_scene_file_data(Scene* scene);

// Frees all that loading and setting up gave the scene, also after a load
// that was refused part way: the file data as above, the sprites of lights
// and dummies, the textures, the materials (names, level tables, buckets)
// and the sorted list. A scene's material list always has room for the two
// built-ins past material_count, appended or not. The depth buffer is left
// to the caller: scenes share it. The show keeps its scenes to the end;
// tools and tests that load scenes free them with this.
void free_scene(Scene* scene);
