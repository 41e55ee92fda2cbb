// scene_builder.h - small scenes built by hand for the scene tests.
//
//   TestScene s;                                  // owns what it builds
//   Material* steel = s.materials(2);             // M0, M1, then FLAT, RGB
//   QZ_Object3D* box = s.mesh("Box", positions, corners, {steel, steel});
//   s.camera({0, 0, -10}, {0, 0, 0}, 0.785398f);  // static camera
//   s.effect->setup(1);
//
// Materials come with the defaults of a new material; FLAT and RGB carry
// the built-in flags and routines. Pictures made by picture() are filled
// with one colour and live as long as the TestScene.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "display/canvas.h"
#include "display/image.h"
#include "effects/scene_effect.h"

struct TestScene {
    std::unique_ptr<SceneEffect> effect = std::make_unique<SceneEffect>();
    Canvas target{};
    std::vector<std::unique_ptr<Image>> pictures;

    explicit TestScene(int width = 320, int height = 240);
    ~TestScene();

    Scene* scene() { return &effect->scene; }
    // count file materials M0 .. M<count-1>, then "FLAT" and "RGB".
    Material* materials(int count);
    Material* flat() { return &effect->scene.materials[effect->scene.material_count]; }
    Material* rgb() { return &effect->scene.materials[effect->scene.material_count + 1]; }
    // A mesh of the scene; face i gets face_materials[i] (may be null, or
    // the list may be shorter).
    QZ_Object3D* mesh(const char* name, const std::vector<vec3>& positions,
                      const std::vector<std::array<int, 3>>& corners,
                      const std::vector<Material*>& face_materials = {});
    // A Q3D dummy of the scene with its four quad vertices, four mapping
    // pairs and two faces, as the Q3D reader gives one; sprite may be null.
    QZ_Object3D* dummy(const char* name, Image* sprite);
    struct camera* camera(vec3 eye, vec3 target, float half_fov);
    omnilight* omni(vec3 position, vec3 colour);
    // A width x height picture of one colour (0x00RRGGBB).
    Image* picture(const char* name, int width, int height, uint32_t colour);
};

// The twelve faces of an axis-aligned cube of half size h around c, wound
// so that their normals point outwards.
void cube(vec3 c, float h, std::vector<vec3>* positions, std::vector<std::array<int, 3>>* corners);

// Pixels of the canvas that are not 0.
int painted_pixels(const Canvas* canvas);
