/*
 * Reads a 3DS scene and lists its objects, cameras, omni lights and spotlights in a Report. The
 * file is loaded twice: once without materials, then again with a material list made from the
 * names that group_names() finds in the raw chunks. With that list in place, face_materials() can
 * count faces by material name. The small text helpers turn vectors, angles and parent links into
 * report values. An InspectedScene owns what each load allocates, so the report is filled while
 * the second one is still alive.
 */
#include "inspect_3ds.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/reader_3ds.h"
#include "platform/data_file.h"
#include "scene/scene.h"

namespace {

// Adding 0.0 turns negative zero into plain zero and leaves other values as they are. Six
// significant digits fit the 32 bytes easily, even with sign and exponent.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v + 0.0);  // no "-0"
    return text;
}

std::string triple(const vec3& v) { return number(v.x) + " " + number(v.y) + " " + number(v.z); }

// The names of all face material groups of the file's meshes, once each,
// in the order met. The reader has already accepted the file.
std::vector<std::string> group_names(const std::string& path) {
    std::vector<std::string> names;
    std::vector<uint8_t> bytes;
    if (!read_data_file(path.c_str(), &bytes) || bytes.size() < 6) return names;
    // The main chunk's length, low byte first, follows its two-byte id. The top byte is widened
    // before the shift, so a value of 0x80 or more doesn't turn the length negative.
    const int64_t main_length = bytes[2] | (bytes[3] << 8) | (bytes[4] << 16) | (int64_t(bytes[5]) << 24);
    // Drops whatever follows the main chunk and leaves two zero bytes just past file.size.
    bytes.resize(size_t(main_length) + 2);
    bytes[size_t(main_length)] = bytes[size_t(main_length) + 1] = 0;
    Buffer3DS file;
    file.data = bytes.data();
    file.size = main_length;
    file.name = path.c_str();
    const int64_t editor = find_subchunk(&file, 0, 0x3D3D);
    if (editor < 0) return names;
    const int64_t editor_end = editor + chunk_length(&file, editor);
    // Walks editor, named objects, mesh, faces and material groups. The end check keeps the walk
    // to objects that begin inside the editor chunk.
    for (int64_t o = find_subchunk(&file, editor, 0x4000); o >= 0 && o < editor_end;
         o = next_chunk_with_id(&file, o, 0x4000)) {
        if (named_object_kind(&file, o) != NAMED_MESH) continue;
        const int64_t mesh = find_subchunk(&file, o, 0x4100);
        const int64_t faces = find_subchunk(&file, mesh, 0x4120);
        for (int64_t g = find_subchunk(&file, faces, 0x4130); g >= 0; g = next_chunk_with_id(&file, g, 0x4130)) {
            const char* start = reinterpret_cast<const char*>(file.data + g + 6);
            // The name starts after the 6-byte chunk header and is bounded by the chunk: with a
            // length of 18, at most 12 bytes are read, even if no terminator is found.
            const std::string name(start, strnlen(start, size_t(g + chunk_length(&file, g) - (g + 6))));
            bool known = false;
            for (const std::string& n : names) known = known || n == name;
            if (!known) names.push_back(name);
        }
    }
    return names;
}

// A loaded scene with its stand-in material list; freed on every path.
struct InspectedScene {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    std::vector<Material> materials;
    // This body runs before the members are destroyed, so the scene is still there to be emptied;
    // the material names go after it.
    ~InspectedScene() {
        free_scene_file_data(scene.get());
        for (Material& m : materials) delete[] m.name;
    }
};

// "STEEL (8), no material (4)": faces per material, in the order first met.
std::string face_materials(const QZ_Object3D* o) {
    // Materials are told apart by address, which serves as well as the name because group_names()
    // lists each name once. Null is counted too, as "no material".
    std::vector<std::pair<const Material*, int>> counts;
    for (int32_t i = 0; i < o->face_count; ++i) {
        const Material* m = o->faces[i].material;
        bool found = false;
        for (auto& c : counts)
            if (c.first == m) {
                ++c.second;
                found = true;
            }
        if (!found) counts.push_back({m, 1});
    }
    std::string text;
    for (const auto& c : counts) {
        if (!text.empty()) text += ", ";
        text += (c.first ? std::string(c.first->name) : "no material") + " (" + std::to_string(c.second) + ")";
    }
    return text.empty() ? "-" : text;
}

std::string parent_of(const Scene* scene, const QZ_Object3D* o) {
    // -1 means no parent. An id that matches none of the loaded objects is shown as a node number,
    // such as "(node 7: no object)".
    if (o->parent_id == -1) return "-";
    for (int i = 0; i < scene->object_count; ++i)
        if (scene->objects[i]->node_id == o->parent_id) return scene->objects[i]->name;
    return "(node " + std::to_string(o->parent_id) + ": no object)";
}

double degrees(double radians) { return radians * 57.29577951308232; }

}  // namespace

// Returns false with a message if the path can't be resolved, before anything is added to the
// report.
bool inspect_3ds(const std::string& path, Report* r, std::string* error) {
    if (resolve_data_file(path.c_str()).empty()) {
        *error = "cannot open the file";
        return false;
    }
    // First as the show reads it without materials: any refusal is the reader's own.
    {
        // The block frees this first scene before the second load begins.
        InspectedScene plain;
        loadscene_3DS(plain.scene.get(), path.c_str());
    }
    InspectedScene loaded;
    const std::vector<std::string> names = group_names(path);
    // Sized once, before the scene takes a pointer to the elements; growing the vector later would
    // leave scene->materials dangling.
    loaded.materials.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) material_set_name(&loaded.materials[i], names[i].c_str());
    Scene* scene = loaded.scene.get();
    scene->materials = loaded.materials.data();
    scene->material_count = int32_t(names.size());
    // The material list has to be in the scene by now, since the faces' material pointers are read
    // from this load.
    loadscene_3DS(scene, path.c_str());

    r->file = path;
    r->add("kind", "scene");
    r->add("type", "3ds");
    r->add("frame_count", scene->frame_count);
    r->add("object_count", scene->object_count);
    // Called outside the loop, so it also runs for a scene with no objects; the other three lists
    // do the same.
    r->add_list("objects", "object");
    for (int i = 0; i < scene->object_count; ++i) {
        const QZ_Object3D* o = scene->objects[i];
        Record& item = r->add_item("objects", "object");
        item.add("name", o->name ? o->name : "");
        item.add("kind", o->kind == OBJECT_DUMMY ? "dummy" : "mesh");
        item.add("vertices", o->vertex_count);
        item.add("faces", o->face_count);
        item.add("mapcoords", o->mapcoord_count);
        item.add("face_materials", face_materials(o));
        item.add("node_id", int(o->node_id));
        item.add("parent_id", int(o->parent_id));
        item.add("parent", parent_of(scene, o));
        item.add("position", triple(o->position));
        item.add("pivot", triple(o->pivot));
        item.add("pos_keys", o->pos_track.count);
        item.add("rot_keys", o->rot_track.count);
        item.add("scale_keys", o->scale_track.count);
    }
    r->add("camera_count", scene->camera_count);
    r->add_list("cameras", "camera");
    for (int i = 0; i < scene->camera_count; ++i) {
        const camera& c = scene->cameras[i];
        Record& item = r->add_item("cameras", "camera");
        item.add("name", c.name ? c.name : "");
        item.add("position", triple(c.position));
        item.add("target", triple(c.target));
        // The camera stores half the angle in radians: 0.4 gives 0.8 in full and prints as 45.8366
        // degrees. Roll is printed as stored.
        item.add("fov", number(degrees(2.0 * double(c.half_fov))));
        item.add("roll", number(c.roll));
        item.add("pos_keys", c.pos_track.count);
        item.add("target_keys", c.target_track.count);
        item.add("fov_keys", c.fov_track.count);
        item.add("roll_keys", c.roll_track.count);
    }
    r->add("omni_count", scene->omni_count);
    r->add_list("omnis", "omni");
    for (int i = 0; i < scene->omni_count; ++i) {
        const omnilight& l = scene->omnis[i];
        Record& item = r->add_item("omnis", "omni");
        item.add("name", l.name ? l.name : "");
        item.add("position", triple(l.position));
        vec3 rgb;
        // Divides out the scale the loaded colour carries, so a component equal to kLightScale
        // prints as 1. Spotlights get the same treatment.
        vec3_scale(&l.colour, 1.0f / kLightScale, &rgb);
        item.add("colour", triple(rgb));
        item.add("pos_keys", l.pos_track.count);
        item.add("colour_keys", l.colour_track.count);
    }
    r->add("spot_count", scene->spot_count);
    r->add_list("spots", "spot");
    for (int i = 0; i < scene->spot_count; ++i) {
        const spotlight& l = scene->spots[i];
        Record& item = r->add_item("spots", "spot");
        item.add("name", l.name ? l.name : "");
        item.add("position", triple(l.position));
        item.add("target", triple(l.target));
        vec3 rgb;
        vec3_scale(&l.colour, 1.0f / kLightScale, &rgb);
        item.add("colour", triple(rgb));
        item.add("hotspot", number(l.hotspot));
        item.add("falloff", number(l.falloff));
        item.add("pos_keys", l.pos_track.count);
        item.add("target_keys", l.target_track.count);
        item.add("colour_keys", l.colour_track.count);
    }
    return true;
}
