// A program of the scene floor alone: it includes only scene/scene.h and
// links the scene library and the floors below it.
#include "scene/scene.h"

int main() {
    Scene* scene = new Scene;
    QZ_Object3D* box = new QZ_Object3D;
    box->name = copy_name("Box01");
    allocate_vertices(box, 3);
    allocate_faces(box, 1);
    scene->objects[scene->object_count++] = box;
    link_by_numbers(scene);
    const bool found = object_index(scene, "Box01") == 0 && box->find_material("M0") == nullptr && depth(box) == 0;
    free_scene(scene);
    delete scene;
    return found ? 0 : 1;
}
