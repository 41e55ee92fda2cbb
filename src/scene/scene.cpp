/*
 * Looks up, links and frees the parts of a scene. Objects name their parents by number or by name;
 * link_by_numbers or link_by_names turns that into pointers and refuses a chain that comes back to
 * itself, because a walk up the parents would not end. Linking by numbers also sorts the object
 * table so that parents come first. free_scene releases the sprites, then calls
 * free_scene_file_data for objects, cameras and lights, and last frees materials and textures.
 */
#include "scene/scene.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <set>

#include "display/image.h"

#include "platform/message.h"

namespace {

// A null name matches nothing, not even another null.
bool same_name(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

template <class Record>
int index_by_name(const Record* table, int32_t count, int32_t capacity, const char* name) {
    // A negative count, or one above the capacity, is cut so that the search stays inside the
    // table.
    const int32_t n = std::clamp(count, 0, capacity);
    for (int32_t i = 0; i < n; ++i)
        if (same_name(table[i].name, name)) return i;
    return -1;
}

ReadResult cycle_failure(const char* routine, const QZ_Object3D* object) {
    return read_failuref("%s: gerarchia ciclica, l'oggetto %.100s discende da se stesso!", routine,
                         object->name ? object->name : "(senza nome)");
}

[[noreturn]] void report_cycle(const char* routine, const QZ_Object3D* object) {
    message_and_exit(cycle_failure(routine, object).message);
}

// True when following parent from object comes back to an object already
// passed. A chain longer than the table can hold is a cycle too.
bool parent_chain_loops(const QZ_Object3D* object) {
    // One walker goes up two parents a step, the other one, so on a ring the fast one must catch
    // the slow one. For A and B as each other's parents, the first step puts fast on A and slow on
    // B, the second puts both on A.
    const QZ_Object3D* slow = object;
    const QZ_Object3D* fast = object;
    for (int steps = 0; steps <= 2 * kMaxObjects; ++steps) {
        if (!fast->parent || !fast->parent->parent) return false;
        fast = fast->parent->parent;
        slow = slow->parent;
        if (fast == slow) return true;
    }
    return true;
}

// Arrays that are still null are fine, as delete[] ignores them. The sprite is left alone because
// objects may share it; free_scene collects sprites before the objects go.
void free_object(QZ_Object3D* object) {
    delete[] object->vertices;
    delete[] object->screen;
    delete[] object->positions;
    delete[] object->view_positions;
    delete[] object->normals;
    delete[] object->mapcoords;
    delete[] object->faces;
    delete[] object->lit_env_faces;
    delete[] object->lit_faces;
    delete[] object->env_faces;
    delete[] object->parent_name;
    delete[] object->name;
    delete[] object->pos_track.keys;
    delete[] object->rot_track.keys;
    delete[] object->scale_track.keys;
    delete[] object->sprite_material.name;
    delete object;
}

}  // namespace

int32_t segment_frame_count(int64_t first, int64_t last, const char* who) {
    // Both end frames are played, hence the + 1: 10 to 19 gives 10 frames. The 64-bit sum has room
    // for any two 32-bit frame numbers.
    const int64_t count = last - first + 1;
    if (count >= 1 && count <= INT32_MAX) return int32_t(count);
    // A reversed segment such as 19 to 10 gives -8 and plays 1 frame, so the result is at least 1.
    const int32_t kept = count < 1 ? 1 : INT32_MAX;
    std::fprintf(stderr, "%s: frame segment %lld to %lld gives %lld frames; playing %d\n", who,
                 static_cast<long long>(first), static_cast<long long>(last), static_cast<long long>(count),
                 kept);
    return kept;
}

char* copy_name(const char* text) {
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Arrays the object already has are not freed here, so it should have none. A negative count is
// taken as 0.
void allocate_vertices(QZ_Object3D* object, int32_t count) {
    const size_t n = size_t(std::max(count, 0));
    // The count stays 0 until the arrays exist and are connected, so it does not promise vertices
    // that are not ready.
    object->vertex_count = 0;
    object->vertices = new vertex[n];
    object->screen = new screen_vertex[n]();
    object->positions = new vec3[n]();
    object->view_positions = new vec3[n]();
    object->normals = new vec3[n]();
    // Each vertex points to its own entry in the parallel arrays; replacing one of those arrays
    // later means setting these pointers again.
    for (size_t i = 0; i < n; ++i) {
        vertex& v = object->vertices[i];
        v.pos = &object->positions[i];
        v.view = &object->view_positions[i];
        v.normal = &object->normals[i];
        v.screen = &object->screen[i];
    }
    object->vertex_count = int32_t(n);
}

void allocate_faces(QZ_Object3D* object, int32_t count) {
    const size_t n = size_t(std::max(count, 0));
    object->faces = new face[n];
    object->face_count = int32_t(n);
}

Material* QZ_Object3D::find_material(const char* material_name) const {
    if (!materials) return nullptr;
    for (int32_t i = 0; i < material_count; ++i)
        if (same_name(materials[i].name, material_name)) return &materials[i];
    return nullptr;
}

int object_index(const Scene* scene, const char* name) {
    // This name gets no index even when an object bears it. The -2 sets it apart from -1, not
    // found, so callers must expect both before using the result as an index.
    if (name && std::strcmp(name, "$$$DUMMY") == 0) return -2;
    const int32_t n = std::clamp(scene->object_count, 0, kMaxObjects);
    for (int32_t i = 0; i < n; ++i)
        if (scene->objects[i] && same_name(scene->objects[i]->name, name)) return i;
    return -1;
}

int camera_index(const Scene* scene, const char* name) {
    return index_by_name(scene->cameras, scene->camera_count, kMaxCameras, name);
}

int omni_index(const Scene* scene, const char* name) {
    return index_by_name(scene->omnis, scene->omni_count, kMaxOmnis, name);
}

int spot_index(const Scene* scene, const char* name) {
    return index_by_name(scene->spots, scene->spot_count, kMaxSpots, name);
}

// When several objects share a name, the first in the table is returned. The dummy name is
// searched for like others, unlike in object_index.
QZ_Object3D* find_object(const Scene* scene, const char* name) {
    const int32_t n = std::clamp(scene->object_count, 0, kMaxObjects);
    for (int32_t i = 0; i < n; ++i)
        if (scene->objects[i] && same_name(scene->objects[i]->name, name)) return scene->objects[i];
    return nullptr;
}

Material* find_material(const Scene* scene, const char* name) {
    if (!scene->materials) return nullptr;
    for (int32_t i = 0; i < scene->material_count; ++i)
        if (same_name(scene->materials[i].name, name)) return &scene->materials[i];
    return nullptr;
}

int depth(const QZ_Object3D* object) {
    int d = 0;
    // An unmatched parent number leaves parent null: the chain ends there.
    for (const QZ_Object3D* o = object; o->parent_id != -1 && o->parent; o = o->parent) {
        // A root has depth 0, its child 1. More steps than the table has places can only mean a
        // loop, and that ends the program.
        if (++d > kMaxObjects) report_cycle("depth", object);
    }
    return d;
}

ReadResult link_by_numbers_checked(Scene* scene) {
    const int32_t n = std::clamp(scene->object_count, 0, kMaxObjects);
    QZ_Object3D** objects = scene->objects;
    for (int32_t j = 0; j < n; ++j) {
        QZ_Object3D* child = objects[j];
        if (child->parent_id == -1) continue;
        // The search goes on after a match, so if two objects carry the same node_id, the later
        // one becomes the parent.
        for (int32_t k = 0; k < n; ++k)
            if (objects[k]->node_id == child->parent_id) child->parent = objects[k];
    }
    // Must come before the calls of depth, which would end the program on a loop instead of
    // letting this function return the failure.
    for (int32_t j = 0; j < n; ++j)
        if (parent_chain_loops(objects[j])) return cycle_failure("link_by_numbers", objects[j]);

    int depths[kMaxObjects];
    QZ_Object3D* ordered[kMaxObjects];
    for (int32_t j = 0; j < n; ++j) depths[j] = depth(objects[j]);
    int32_t placed = 0;
    // Collects depth 0, then 1 and so on, keeping the table's order within a depth: A, B, C, D
    // with depths 1, 0, 2, 0 become B, D, A, C. Without loops a chain passes an object once, so
    // depths stay below n.
    for (int d = 0; placed < n && d < n; ++d)
        for (int32_t j = 0; j < n; ++j)
            if (depths[j] == d) ordered[placed++] = objects[j];
    // Only the table's pointers change places. Parent links stay right, but an index from
    // object_index taken before this may now mean another object.
    std::copy(ordered, ordered + placed, objects);
    return ReadResult{};
}

void link_by_numbers(Scene* scene) { exit_on_failure(link_by_numbers_checked(scene)); }

ReadResult link_by_names_checked(Scene* scene) {
    const int32_t n = std::clamp(scene->object_count, 0, kMaxObjects);
    for (int32_t j = 0; j < n; ++j) {
        QZ_Object3D* object = scene->objects[j];
        if (!object->parent_name) continue;
        // A name without a match gives a null parent, which makes the object a root.
        object->parent = find_object(scene, object->parent_name);
        // Added once for each child linked, so linking the same scene a second time adds to it
        // again.
        if (object->parent) object->parent->child_mark += 10;
    }
    for (int32_t j = 0; j < n; ++j)
        if (parent_chain_loops(scene->objects[j])) return cycle_failure("link_by_names", scene->objects[j]);
    return ReadResult{};
}

void link_by_names(Scene* scene) { exit_on_failure(link_by_names_checked(scene)); }

void free_scene_file_data(Scene* scene) {
    // Visits every slot instead of trusting object_count, so an object that was stored but not yet
    // counted is freed too.
    for (QZ_Object3D*& object : scene->objects) {
        if (object) free_object(object);
        object = nullptr;
    }
    scene->object_count = 0;
    for (struct camera& c : scene->cameras) {
        delete[] c.name;
        delete[] c.pos_track.keys;
        delete[] c.target_track.keys;
        delete[] c.roll_track.keys;
        delete[] c.fov_track.keys;
        // The fresh record drops the pointers just deleted, so a second call does not delete them
        // again.
        c = camera();
    }
    scene->camera_count = 0;
    for (omnilight& light : scene->omnis) {
        delete[] light.name;
        delete[] light.colour_track.keys;
        delete[] light.pos_track.keys;
        delete[] light.sprite_material.name;
        // This forgets the light's sprite as well, without freeing it; free_scene has to collect
        // it first.
        light = omnilight();
    }
    scene->omni_count = 0;
    for (spotlight& light : scene->spots) {
        delete[] light.name;
        delete[] light.colour_track.keys;
        delete[] light.pos_track.keys;
        delete[] light.target_track.keys;
        light = spotlight();
    }
    scene->spot_count = 0;
    scene->camera = nullptr;
}

void free_scene(Scene* scene) {
    // Dummies may share one sprite; each is freed once.
    std::set<Image*> sprites;
    for (const omnilight& light : scene->omnis)
        if (light.sprite) sprites.insert(light.sprite);
    // Goes one slot past the count, but not past the table, to reach the sprite of an object
    // stored and not yet counted.
    for (int32_t i = 0; i <= std::clamp(scene->object_count, 0, kMaxObjects - 1); ++i)
        if (scene->objects[i] && scene->objects[i]->sprite) sprites.insert(scene->objects[i]->sprite);
    // Has to happen before free_scene_file_data, which deletes the objects that hold these
    // pointers.
    for (Image* sprite : sprites) {
        image_release(sprite);
        delete sprite;
    }
    for (omnilight& light : scene->omnis) light.sprite = nullptr;
    free_scene_file_data(scene);

    if (scene->materials) {
        // Releases two materials more than the count, so the array must have been allocated with
        // at least two extra places.
        for (int32_t i = 0; i < scene->material_count + 2; ++i) material_release(&scene->materials[i]);
        delete[] scene->materials;
    }
    scene->materials = nullptr;
    scene->material_count = 0;
    // Materials may share a picture and do not own it, so pictures are released here, once for
    // each texture.
    if (scene->textures)
        for (int32_t i = 0; i < scene->texture_count; ++i) image_release(&scene->textures[i]);
    delete[] scene->textures;
    scene->textures = nullptr;
    scene->texture_count = 0;
    delete[] scene->sorted_faces;
    scene->sorted_faces = nullptr;
}
