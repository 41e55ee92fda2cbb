/*
 * Builds small scenes straight into the arrays of a SceneEffect, with no scene file read.
 * Materials come first, since each mesh copies the scene's material pointer and count when it is
 * made; objects, cameras and lights are then appended by raising the scene's counts. The effect
 * paints into the canvas held beside it, and painted_pixels() can count the result. The destructor
 * frees what the builders allocated while effect, canvas and pictures still exist.
 */
#include "support/scene_builder.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "raster/span.h"
#include "raster/triangle.h"
#include "render/zbuffer.h"

TestScene::TestScene(int width, int height) {
    canvas_allocate(&target, width, height);
    // Starting from 0 is what lets painted_pixels() count just what was drawn afterwards.
    canvas_clear(&target, 0);
    effect->set_target(&target);
    effect->scene.frame_count = 1;
}

TestScene::~TestScene() {
    SceneEffect* e = effect.get();
    if (e->scene.materials) {
        // The array holds two more than material_count, FLAT and RGB, and their contents need
        // releasing too.
        for (int i = 0; i < e->scene.material_count + 2; ++i) material_release(&e->scene.materials[i]);
        delete[] e->scene.materials;
    }
    delete[] e->scene.textures;  // a materials file's list, when a test reads one
    delete[] e->scene.sorted_faces;
    delete e->scene.zbuffer;
    free_scene_file_data(&e->scene);
    // Releases what each Image holds; the Image objects themselves go when the vector is
    // destroyed, after this body.
    for (auto& p : pictures) image_release(p.get());
    canvas_release(&target);
}

Material* TestScene::materials(int count) {
    // The count leaves out the two built-in materials, which flat() and rgb() find at count and
    // count + 1. With count 2 the array has 4: M0, M1, FLAT, RGB. A second call would replace the
    // pointer without freeing the first array.
    effect->scene.materials = new Material[size_t(count) + 2];
    effect->scene.material_count = count;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "M%d", i);
        material_set_name(&effect->scene.materials[i], name);
    }
    Material* flat_material = &effect->scene.materials[count];
    material_set_name(flat_material, "FLAT");
    flat_material->paint_flags = PAINT_FLAT;
    flat_material->triangle_routine = tri_flat;
    flat_material->span_routine = span_flat;
    Material* rgb_material = &effect->scene.materials[count + 1];
    material_set_name(rgb_material, "RGB");
    rgb_material->paint_flags = PAINT_LIT;
    rgb_material->triangle_routine = tri_rgb;
    rgb_material->span_routine = span_rgb;
    return effect->scene.materials;
}

QZ_Object3D* TestScene::mesh(const char* name, const std::vector<vec3>& positions,
                             const std::vector<std::array<int, 3>>& corners,
                             const std::vector<Material*>& face_materials) {
    QZ_Object3D* o = new QZ_Object3D;
    o->name = copy_name(name);
    o->kind = OBJECT_MESH;
    // Taken as they stand now, so a mesh made before materials() does not get the later array.
    o->materials = effect->scene.materials;
    o->material_count = effect->scene.material_count;
    allocate_vertices(o, int32_t(positions.size()));
    for (size_t i = 0; i < positions.size(); ++i) o->positions[i] = positions[i];
    allocate_faces(o, int32_t(corners.size()));
    for (size_t j = 0; j < corners.size(); ++j) {
        // Faces point into the vertex array rather than holding indices, so the vertices must be
        // allocated first and stay where they are. Corner indices are not checked against the
        // number of positions.
        o->faces[j].a = &o->vertices[corners[j][0]];
        o->faces[j].b = &o->vertices[corners[j][1]];
        o->faces[j].c = &o->vertices[corners[j][2]];
        // Faces past the end of the list keep the material that allocate_faces() left them with.
        if (j < face_materials.size()) o->faces[j].material = face_materials[j];
    }
    effect->scene.objects[effect->scene.object_count++] = o;
    return o;
}

QZ_Object3D* TestScene::dummy(const char* name, Image* sprite) {
    QZ_Object3D* o = new QZ_Object3D;
    o->kind = OBJECT_DUMMY;
    o->name = copy_name(name);
    o->vertices = new vertex[4];
    // The parentheses zero the screen vertices; the arrays beside it are created without them.
    o->screen = new screen_vertex[4]();
    o->vertex_count = 4;
    o->mapcoords = new mapcoord[4];
    o->mapcoord_count = 4;
    o->faces = new face[2];
    o->face_count = 2;
    o->sprite = sprite;
    effect->scene.objects[effect->scene.object_count++] = o;
    return o;
}

struct camera* TestScene::camera(vec3 eye, vec3 target_point, float half_fov) {
    struct camera* c = &effect->scene.cameras[effect->scene.camera_count++];
    c->name = copy_name("Camera");
    c->position = eye;
    c->target = target_point;
    c->half_fov = half_fov;
    // The sign of half_fov is kept in the field above but dropped here: 0.785398 and -0.785398
    // both give about 1.
    c->tan_half_fov = std::tan(std::fabs(half_fov));
    return c;
}

omnilight* TestScene::omni(vec3 position, vec3 colour) {
    omnilight* l = &effect->scene.omnis[effect->scene.omni_count++];
    l->name = copy_name("Omni");
    l->position = position;
    l->colour = colour;
    return l;
}

Image* TestScene::picture(const char* name, int width, int height, uint32_t colour) {
    // Each Image has its own allocation, so pointers already returned stay good when the vector
    // grows.
    pictures.push_back(std::make_unique<Image>());
    Image* image = pictures.back().get();
    uint8_t* data = new uint8_t[size_t(width) * size_t(height) * 4];
    uint32_t* pixels = reinterpret_cast<uint32_t*>(data);
    for (int i = 0; i < width * height; ++i) pixels[i] = colour;
    image_attach_pixels(image, name, width, height, IMAGE_CANVAS32, data);
    return image;
}

void cube(vec3 c, float h, std::vector<vec3>* positions, std::vector<std::array<int, 3>>* corners) {
    // Lets several cubes share the same lists: the second one's corners start at 8.
    const int base = int(positions->size());
    // Bits 0, 1 and 2 of i choose the sign of x, y and z, so corner 5 (binary 101) is at +h, -h,
    // +h.
    for (int i = 0; i < 8; ++i)
        positions->push_back({c.x + (i & 1 ? h : -h), c.y + (i & 2 ? h : -h), c.z + (i & 4 ? h : -h)});
    // Each side as two triangles (p, q, r), (p, r, s), p q r s going round
    // so that (a - b) x (c - b) points out of the cube.
    const int sides[6][4] = {
        {0, 1, 3, 2},  // z = -h
        {5, 4, 6, 7},  // z = +h
        {4, 0, 2, 6},  // x = -h
        {1, 5, 7, 3},  // x = +h
        {4, 5, 1, 0},  // y = -h
        {2, 3, 7, 6},  // y = +h
    };
    // Side {0, 1, 3, 2} becomes (0, 1, 3) and (0, 3, 2), which keeps both halves wound the same
    // way.
    for (const auto& s : sides) {
        corners->push_back({base + s[0], base + s[1], base + s[2]});
        corners->push_back({base + s[0], base + s[2], base + s[3]});
    }
}

// The top byte is masked off, so 0xFF000000 counts as unpainted.
int painted_pixels(const Canvas* canvas) {
    int n = 0;
    for (int i = 0; i < canvas->size; ++i)
        if (canvas->pixels[i] & 0x00FFFFFFu) ++n;
    return n;
}
