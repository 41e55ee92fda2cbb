// Edits that keep a file well formed while one field lies: counts and
// sizes one too large, a record of a type nobody knows, an object chunk
// grown over its neighbour, an indexed PCX cut by a byte, a JPEG with its
// middle zeroed, the loading picture cut. The show's set-up refuses them naming the file, or reads
// them and says which file it passed something over in.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "assets/writer_q3d.h"
#include "bad_data.h"
#include "hostile_files.h"

namespace {

struct Edit {
    const char* what;
    const char* file;
    std::function<bool(std::vector<uint8_t>*)> edit;  // false: the file lacks what it edits
    Outcome outcome;
};

void run_edits(const std::vector<Edit>& edits) {
    BadDataSet set;
    ASSERT_TRUE(set.ready()) << "mg-dataset failed";
    for (const Edit& e : edits) {
        const std::string dir = set.fresh_copy();
        std::vector<uint8_t> bytes = set.original(e.file);
        ASSERT_TRUE(e.edit(&bytes)) << e.what;
        ASSERT_TRUE(write_all(dir + "/" + e.file, bytes));
        const SetUpRun run = run_set_up(dir);
        std::printf("%-12s %-44s exit %d  %s\n", e.file, e.what, run.exit_code,
                    run.errors.substr(0, run.errors.find('\n')).c_str());
        expect_outcome(run, e.outcome, e.file, e.what);
        std::filesystem::remove_all(dir);
    }
}

// An edit of the first record of a type in a Q3D file.
std::function<bool(std::vector<uint8_t>*)> q3d_edit(int32_t type,
                                                     std::function<void(std::vector<uint8_t>*, const Q3DRecord&)> f) {
    return [type, f](std::vector<uint8_t>* file) {
        const std::vector<Q3DRecord> records = q3d_records(*file);
        const Q3DRecord* r = first_record(records, type);
        if (!r) return false;
        f(file, *r);
        return true;
    };
}

}  // namespace

TEST(BadDataFields, Q3DFieldsAgainstTheirRecords) {
    run_edits({
        {"vertex count one too large", "SCENA3.Q3D",
         q3d_edit(Q3D_VERTICES, [](std::vector<uint8_t>* f, const Q3DRecord& r) { add_to_int(f, r.data, 1); }),
         Outcome::refused},
        {"mapping count one too large", "SCENA3.Q3D",
         q3d_edit(Q3D_MAPCOORDS, [](std::vector<uint8_t>* f, const Q3DRecord& r) { add_to_int(f, r.data, 1); }),
         Outcome::refused},
        {"key count one too large", "SCENA3.Q3D",
         q3d_edit(Q3D_POS_TRACK, [](std::vector<uint8_t>* f, const Q3DRecord& r) { add_to_int(f, r.data + 1, 1); }),
         Outcome::refused},
        {"record size one too large", "SCENA3.Q3D",
         q3d_edit(Q3D_VERTICES,
                  [](std::vector<uint8_t>* f, const Q3DRecord& r) {
                      add_to_int(f, r.size_field, 1);
                      f->insert(f->begin() + std::ptrdiff_t(r.data + size_t(r.size)), 0);
                  }),
         Outcome::refused},
        // The object and the records that name it are passed over, each named.
        {"a mesh record of an unknown type", "SCENA3.Q3D",
         q3d_edit(Q3D_MESH, [](std::vector<uint8_t>* f, const Q3DRecord& r) { (*f)[r.at] = 77; }),
         Outcome::loads_named},
    });
}

TEST(BadDataFields, A3DSObjectOverItsNeighbour) {
    run_edits({
        // Doubled, the length may still tile the editor (the neighbour is
        // read as part of the object) or run past it: either way the file
        // is named.
        {"object length doubled", "SCENA1.3DS",
         [](std::vector<uint8_t>* f) {
             size_t object, next;
             if (!first_object_pair_3ds(*f, &object, &next)) return false;
             set_chunk_length_3ds(f, object, 2 * chunk_length_3ds(*f, object));
             return true;
         },
         Outcome::refused_or_named},
        {"object grown over its neighbour", "SCENA1.3DS",
         [](std::vector<uint8_t>* f) {
             size_t object, next;
             if (!first_object_pair_3ds(*f, &object, &next)) return false;
             set_chunk_length_3ds(f, object, chunk_length_3ds(*f, object) + chunk_length_3ds(*f, next));
             return true;
         },
         // The swallowed neighbour's parts may still make a scene, or
         // contradict the object's (a hierarchy that loops): warned or
         // refused, the file is named.
         Outcome::refused_or_named},
    });
}

TEST(BadDataFields, PicturesCutOrZeroedInside) {
    const std::vector<uint8_t> indexed = read_all(std::string(MG_FIXTURES_DIR) + "/pcx/image1_64x48_8bit.pcx");
    ASSERT_FALSE(indexed.empty());
    run_edits({
        {"an indexed picture", "hazard.pcx",
         [&](std::vector<uint8_t>* f) {
             *f = indexed;
             return true;
         },
         Outcome::loads},
        {"an indexed picture cut by a byte", "hazard.pcx",
         [&](std::vector<uint8_t>* f) {
             *f = indexed;
             f->pop_back();
             return true;
         },
         Outcome::refused},
        {"the loading picture cut in half", "LOADING.JPG",
         [](std::vector<uint8_t>* f) {
             f->resize(f->size() / 2);
             return true;
         },
         Outcome::refused},
        {"a JPEG with its middle third zeroed", "tun.jpg",
         [](std::vector<uint8_t>* f) {
             std::fill(f->begin() + std::ptrdiff_t(f->size() / 3), f->begin() + std::ptrdiff_t(2 * f->size() / 3), 0);
             return true;
         },
         Outcome::refused_or_named},
    });
}
