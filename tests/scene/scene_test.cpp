/*
 * Builds small scenes by hand and checks what the scene tables promise: defaults, vertex arrays,
 * lookups by name, parent links and release. Records sit in fixed tables, and the count beside
 * each table tells the lookups where to stop. Linking turns node numbers or parent names into
 * parent pointers; by numbers it also sorts the table so that parents come before children, by
 * names it keeps the order. Each way of linking has a plain form that ends the program on a cycle
 * and a checked form that returns the message.
 */
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A scene that frees what the test put into it.
struct SceneHolder {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    // Runs on each way out of a test, a failed ASSERT included. Whatever the scene doesn't own,
    // such as an array on the stack, has to be taken out of it before this point.
    ~SceneHolder() { free_scene_file_data(scene.get()); }
    Scene* operator->() { return scene.get(); }
    Scene* get() { return scene.get(); }
};

// Appends an object at object_count and raises the count, without which the lookups would not see
// it. The scene owns the object from then on and frees it with its other data. An id of -1 means
// no number, or no parent.
QZ_Object3D* add_object(Scene* scene, const char* name, int16_t node_id = -1, int16_t parent_id = -1) {
    QZ_Object3D* object = new QZ_Object3D;
    object->name = copy_name(name);
    object->node_id = node_id;
    object->parent_id = parent_id;
    scene->objects[scene->object_count++] = object;
    return object;
}

// The loops take the whole tables while the counts are still 0, so entries not yet in use have to
// carry the defaults too.
TEST(SceneRecords, ConstructionDefaults) {
    SceneHolder scene;
    EXPECT_EQ(scene->object_count, 0);
    EXPECT_EQ(scene->camera_count, 0);
    EXPECT_EQ(scene->omni_count, 0);
    EXPECT_EQ(scene->spot_count, 0);
    EXPECT_EQ(scene->frame_count, 0);
    EXPECT_EQ(scene->materials, nullptr);
    EXPECT_EQ(scene->camera, nullptr);
    EXPECT_EQ(scene->zbuffer, nullptr);
    for (const QZ_Object3D* o : scene->objects) EXPECT_EQ(o, nullptr);

    QZ_Object3D object;
    EXPECT_EQ(object.node_id, -1);
    EXPECT_EQ(object.parent_id, -1);
    EXPECT_EQ(object.child_mark, -1);
    EXPECT_EQ(object.scale_x, 160.0f);
    EXPECT_EQ(object.scale_y, 160.0f);
    EXPECT_EQ(object.vertex_count, 0);
    EXPECT_EQ(object.faces, nullptr);
    EXPECT_EQ(object.parent, nullptr);
    EXPECT_EQ(object.default_material, nullptr);
    EXPECT_EQ(object.pos_track.count, -1);
    EXPECT_EQ(object.rot_track.count, -1);
    EXPECT_EQ(object.scale_track.count, -1);
    EXPECT_EQ(object.sprite_material.mapsmixtype, 256);
    EXPECT_EQ(object.sprite_material.texture_index, -1);
    EXPECT_EQ(object.omni_count, 0);

    for (const camera& c : scene->cameras) {
        EXPECT_EQ(c.near, 2.0f);
        EXPECT_EQ(c.far, 5000.0f);
        EXPECT_EQ(c.half_fov, 0.0f);
        EXPECT_EQ(c.name, nullptr);
        EXPECT_EQ(c.fov_track.count, -1);
    }
    for (const omnilight& l : scene->omnis) {
        EXPECT_EQ(l.sprite, nullptr);
        EXPECT_EQ(l.scale_x, 160.0f);
        EXPECT_EQ(l.sprite_width, 0.0f);
        EXPECT_EQ(l.sprite_material.lightmixtype, 256);
        EXPECT_EQ(l.pos_track.count, -1);
        EXPECT_EQ(l.quad_vertices[3].screen, nullptr);
    }
    EXPECT_EQ(scene->spots[9].target_track.count, -1);
}

// A vertex holds pointers into the object's parallel arrays at its own index: vertices[2] points
// to positions[2], view_positions[2], normals[2] and screen[2]. The arrays therefore have to stay
// in place for as long as the vertices are used.
TEST(SceneRecords, AllocatedVerticesLinkToTheirEntries) {
    QZ_Object3D object;
    allocate_vertices(&object, 3);
    allocate_faces(&object, 2);
    ASSERT_EQ(object.vertex_count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(object.vertices[i].pos, &object.positions[i]);
        EXPECT_EQ(object.vertices[i].view, &object.view_positions[i]);
        EXPECT_EQ(object.vertices[i].normal, &object.normals[i]);
        EXPECT_EQ(object.vertices[i].screen, &object.screen[i]);
        EXPECT_EQ(object.vertices[i].stamp, 0);
    }
    EXPECT_EQ(object.face_count, 2);
    EXPECT_EQ(object.faces[1].a, nullptr);
    EXPECT_EQ(object.faces[1].material, nullptr);
    // This object belongs to no scene, so the test releases the five arrays behind the vertices
    // and the face array itself.
    delete[] object.vertices;
    delete[] object.screen;
    delete[] object.positions;
    delete[] object.view_positions;
    delete[] object.normals;
    delete[] object.faces;
}

// Names match whole and with their case, and the first of two equal names wins. A name that isn't
// found gives -1, but $$$DUMMY gives -2 even while an object of that name is in the table.
TEST(SceneLookups, ObjectsByName) {
    SceneHolder scene;
    EXPECT_EQ(object_index(scene.get(), "$$$DUMMY"), -2);  // no object at all
    QZ_Object3D* first = add_object(scene.get(), "Box");
    add_object(scene.get(), "Box");
    add_object(scene.get(), "$$$DUMMY");
    EXPECT_EQ(object_index(scene.get(), "Box"), 0);
    EXPECT_EQ(object_index(scene.get(), "box"), -1);
    EXPECT_EQ(object_index(scene.get(), "Bo"), -1);
    EXPECT_EQ(object_index(scene.get(), "$$$DUMMY"), -2);
    EXPECT_EQ(find_object(scene.get(), "Box"), first);
    EXPECT_EQ(find_object(scene.get(), "Sphere"), nullptr);
    // Entries past object_count are not searched.
    scene->object_count = 0;
    EXPECT_EQ(object_index(scene.get(), "Box"), -1);
    // The count is put back so that it agrees with the three objects in the table when the holder
    // frees them.
    scene->object_count = 3;
}

// Each kind of record is searched in its own table, so Camera01 is not found among the omnis. Of
// the two spots with the same name the lower index is returned.
TEST(SceneLookups, CamerasAndLightsByName) {
    SceneHolder scene;
    scene->cameras[0].name = copy_name("Camera01");
    scene->cameras[1].name = copy_name("Camera02");
    scene->camera_count = 2;
    scene->omnis[0].name = copy_name("Omni01");
    scene->omni_count = 1;
    scene->spots[0].name = copy_name("Spot01");
    scene->spots[1].name = copy_name("Spot01");
    scene->spot_count = 2;
    EXPECT_EQ(camera_index(scene.get(), "Camera02"), 1);
    EXPECT_EQ(camera_index(scene.get(), "Camera03"), -1);
    EXPECT_EQ(omni_index(scene.get(), "Omni01"), 0);
    EXPECT_EQ(omni_index(scene.get(), "Camera01"), -1);
    EXPECT_EQ(spot_index(scene.get(), "Spot01"), 0);
    EXPECT_EQ(camera_index(scene.get(), nullptr), -1);  // unnamed records never match
}

// FLAT and RGB do stand in the array, at indices 2 and 3, but a count of 2 hides them. The object
// has a count of its own: with 1 it finds STEEL and no longer GLASS, though it shares the list.
TEST(SceneLookups, MaterialsStopAtTheFileCount) {
    SceneHolder scene;
    Material list[4];
    material_set_name(&list[0], "STEEL");
    material_set_name(&list[1], "GLASS");
    material_set_name(&list[2], "FLAT");
    material_set_name(&list[3], "RGB");
    scene->materials = list;
    scene->material_count = 2;
    EXPECT_EQ(find_material(scene.get(), "GLASS"), &list[1]);
    EXPECT_EQ(find_material(scene.get(), "FLAT"), nullptr);
    EXPECT_EQ(find_material(scene.get(), "RGB"), nullptr);
    EXPECT_EQ(find_material(scene.get(), "steel"), nullptr);

    QZ_Object3D object;
    object.materials = list;
    object.material_count = 1;
    EXPECT_EQ(object.find_material("STEEL"), &list[0]);
    EXPECT_EQ(object.find_material("GLASS"), nullptr);
    // The list lives on the stack, so its names are released here and the scene's pointer is
    // cleared before the holder frees the scene.
    for (Material& m : list) delete[] m.name;
    scene->materials = nullptr;
}

// The sort goes by depth and keeps the table order among equals. The depths here are grandchild 2,
// a 1, root 0, b 1 and loose 0, which gives root, loose, a, b, grandchild.
TEST(SceneHierarchy, LinkByNumbersPutsParentsFirstAndKeepsOrder) {
    SceneHolder scene;
    // Table order: grandchild, child A, root, child B, loose (parent 7 absent).
    QZ_Object3D* grandchild = add_object(scene.get(), "grandchild", 3, 1);
    QZ_Object3D* child_a = add_object(scene.get(), "a", 1, 0);
    QZ_Object3D* root = add_object(scene.get(), "root", 0, -1);
    QZ_Object3D* child_b = add_object(scene.get(), "b", 2, 0);
    QZ_Object3D* loose = add_object(scene.get(), "loose", 4, 7);
    link_by_numbers(scene.get());
    EXPECT_EQ(grandchild->parent, child_a);
    EXPECT_EQ(child_a->parent, root);
    EXPECT_EQ(child_b->parent, root);
    EXPECT_EQ(root->parent, nullptr);
    // A parent number that no object carries is no error: the object counts as a root of depth 0.
    EXPECT_EQ(loose->parent, nullptr);
    EXPECT_EQ(depth(grandchild), 2);
    EXPECT_EQ(depth(loose), 0);
    const QZ_Object3D* expected[] = {root, loose, child_a, child_b, grandchild};
    ASSERT_EQ(scene->object_count, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(scene->objects[i], expected[i]) << i;
}

// The parent stands later in the table than the child that asks for number 9, so the search for it
// has to cover the whole table and not just the entries before the child.
TEST(SceneHierarchy, ChildBeforeParentBecomesParentBeforeChild) {
    SceneHolder scene;
    QZ_Object3D* child = add_object(scene.get(), "child", 5, 9);
    QZ_Object3D* parent = add_object(scene.get(), "parent", 9, -1);
    link_by_numbers(scene.get());
    EXPECT_EQ(scene->objects[0], parent);
    EXPECT_EQ(scene->objects[1], child);
}

// The node numbers all stay -1 here, so the names alone decide. An object that others name as
// their parent gets the mark 19, one that nobody names keeps -1, and a parent name that isn't
// found leaves the parent null.
TEST(SceneHierarchy, LinkByNamesMarksParents) {
    SceneHolder scene;
    QZ_Object3D* parent = add_object(scene.get(), "body");
    QZ_Object3D* lone = add_object(scene.get(), "lone");
    QZ_Object3D* arm = add_object(scene.get(), "arm");
    QZ_Object3D* leg = add_object(scene.get(), "leg");
    QZ_Object3D* orphan = add_object(scene.get(), "orphan");
    arm->parent_name = copy_name("body");
    leg->parent_name = copy_name("body");
    orphan->parent_name = copy_name("nobody");
    link_by_names(scene.get());
    EXPECT_EQ(arm->parent, parent);
    EXPECT_EQ(leg->parent, parent);
    EXPECT_EQ(orphan->parent, nullptr);
    EXPECT_EQ(parent->child_mark, 19);
    EXPECT_EQ(lone->child_mark, -1);
    EXPECT_EQ(scene->objects[0], parent);  // not reordered
    EXPECT_EQ(scene->objects[4], orphan);
}

// EXPECT_EXIT runs each block in a child process, so the exit with code 1 doesn't end the test
// program and the scenes made there go with the child. The text is matched against what the child
// writes to stderr.
TEST(SceneHierarchyDeath, CyclesAreRefused) {
    EXPECT_EXIT(
        {
            Scene* scene = new Scene;
            add_object(scene, "first", 0, 1);
            add_object(scene, "second", 1, 0);
            link_by_numbers(scene);
        },
        ::testing::ExitedWithCode(1), "link_by_numbers: gerarchia ciclica, l'oggetto first");
    // An object that is its own parent is the shortest cycle. The sound root stands before it in
    // the table, so the message has to name the object on the cycle and not merely the first one.
    EXPECT_EXIT(
        {
            Scene* scene = new Scene;
            add_object(scene, "root", 0, -1);
            add_object(scene, "self", 1, 1);
            link_by_numbers(scene);
        },
        ::testing::ExitedWithCode(1), "l'oggetto self discende da se stesso");
    // A cycle of three by names: a hangs on c, c on b and b on a. The pattern leaves open which of
    // them is named.
    EXPECT_EXIT(
        {
            Scene* scene = new Scene;
            QZ_Object3D* a = add_object(scene, "a");
            QZ_Object3D* b = add_object(scene, "b");
            QZ_Object3D* c = add_object(scene, "c");
            a->parent_name = copy_name("c");
            b->parent_name = copy_name("a");
            c->parent_name = copy_name("b");
            link_by_names(scene);
        },
        ::testing::ExitedWithCode(1), "link_by_names: gerarchia ciclica");
}

// The checked forms hand back the same message and let the caller go on. After a refused cycle the
// objects still stand in their old order, while a sound scene is linked and sorted as by the plain
// form.
TEST(SceneHierarchy, CheckedLinksReportCyclesAndLeaveTheTable) {
    SceneHolder numbered;
    QZ_Object3D* first = add_object(numbered.get(), "first", 0, 1);
    QZ_Object3D* second = add_object(numbered.get(), "second", 1, 0);
    EXPECT_STREQ(link_by_numbers_checked(numbered.get()).message,
                 "link_by_numbers: gerarchia ciclica, l'oggetto first discende da se stesso!");
    EXPECT_EQ(numbered->objects[0], first);
    EXPECT_EQ(numbered->objects[1], second);
    SceneHolder named;
    QZ_Object3D* a = add_object(named.get(), "a");
    a->parent_name = copy_name("a");
    EXPECT_STREQ(link_by_names_checked(named.get()).message,
                 "link_by_names: gerarchia ciclica, l'oggetto a discende da se stesso!");
    SceneHolder sound;
    add_object(sound.get(), "child", 1, 0);
    add_object(sound.get(), "root", 0, -1);
    EXPECT_TRUE(link_by_numbers_checked(sound.get()).ok);
    EXPECT_STREQ(sound->objects[0]->name, "root");
}

// The counts alone don't tell what has to be freed: one object stands past object_count, and an
// omni has a name while omni_count is 0. Afterwards the entries are back at their defaults, so
// near goes from 7 to 2. The holder frees the scene once more at the end, so a second call on an
// emptied scene has to work.
TEST(SceneRecords, FreeSceneFileDataRestoresTheTables) {
    SceneHolder scene;
    QZ_Object3D* object = add_object(scene.get(), "mesh");
    allocate_vertices(object, 4);
    allocate_faces(object, 2);
    object->rot_track.count = 1;
    object->rot_track.keys = new rotkey[1];
    // A read that failed leaves its object one past the count.
    scene->objects[1] = new QZ_Object3D;
    scene->cameras[0].name = copy_name("cam");
    // This track has keys while its count is still -1, so the count is no guide to whether there
    // is something to release.
    scene->cameras[0].fov_track.keys = new scalarkey[2];
    scene->cameras[0].near = 7;
    scene->camera_count = 1;
    scene->omnis[3].name = copy_name("lost");
    free_scene_file_data(scene.get());
    EXPECT_EQ(scene->object_count, 0);
    EXPECT_EQ(scene->objects[0], nullptr);
    EXPECT_EQ(scene->objects[1], nullptr);
    EXPECT_EQ(scene->camera_count, 0);
    EXPECT_EQ(scene->cameras[0].name, nullptr);
    EXPECT_EQ(scene->cameras[0].near, 2.0f);
    EXPECT_EQ(scene->omnis[3].name, nullptr);
}

}  // namespace
