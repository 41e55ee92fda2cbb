// mg-inspect on 3DS scenes: the text and JSON reports and the reader's refusals.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tool_run.h"

namespace {

// The trailing slash lets the tests append a bare file name. The JSON test also compares this path
// with the report's "file" value character by character, so the inspector has to repeat each path
// just as it was given.
const std::string kScenes3ds = std::string(MG_FIXTURES_DIR) + "/3ds/";

using InspectRun = ToolRun;
// Options and paths travel in one string with blanks between them, so a call with two inputs needs
// the blank written out between the paths.
InspectRun inspect(const std::string& arguments) { return run_inspector(arguments); }

TEST(MgInspect3DS, TextReportOfAHierarchyWithACamera) {
    const InspectRun r = inspect(kScenes3ds + "CameraRollAnimWithChildObject.3ds");
    EXPECT_EQ(r.status, 0) << r.out;
    // Each literal is a run of neighbouring report lines, so it fixes their order and that nothing
    // stands between them; other fields may come between one literal and the next. Box02's parent
    // id 1 belongs to a node without an object, so the report gives the node number in brackets
    // instead of a name.
    for (const char* line : {
             "  kind: scene\n  type: 3ds\n  bytes: 4408\n  frame_count: 301\n  object_count: 2\n",
             "  object[1].name: Box02\n  object[1].kind: mesh\n  object[1].vertices: 26\n  object[1].faces: 12\n"
             "  object[1].mapcoords: 26\n  object[1].face_materials: no material (12)\n  object[1].node_id: 2\n"
             "  object[1].parent_id: 1\n  object[1].parent: (node 1: no object)\n",
             "  object[1].pos_keys: 119\n  object[1].rot_keys: 2\n  object[1].scale_keys: 1\n",
             "  camera_count: 1\n  camera[0].name: Camera01\n",
             "  camera[0].fov: 45\n  camera[0].roll: 0\n  camera[0].pos_keys: 1\n  camera[0].target_keys: 2\n"
             "  camera[0].fov_keys: 1\n  camera[0].roll_keys: 2\n  omni_count: 0\n  spot_count: 0\n",
         })
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
}

TEST(MgInspect3DS, JsonReportNamesTheFaceMaterials) {
    const InspectRun r = inspect("--json " + kScenes3ds + "test1.3ds " + kScenes3ds + "fels.3ds");
    EXPECT_EQ(r.status, 0) << r.out;
    // Each input gets one line of JSON, so the byte after the first newline begins the report on
    // fels.3ds. Searches that start here cannot be satisfied by the report on test1.3ds.
    const size_t second_line = r.out.find('\n') + 1;
    ASSERT_NE(second_line, std::string::npos);
    // rfind with position 0 can match only at the very start, which makes this a test of the
    // prefix: no text may come before the JSON, and the keys must keep this order.
    EXPECT_EQ(r.out.rfind("{\"file\":\"" + kScenes3ds + "test1.3ds\",\"kind\":\"scene\",\"type\":\"3ds\","
                          "\"bytes\":10654,\"frame_count\":101,\"object_count\":9,\"objects\":[{\"name\":\"Box01\",\"kind\":\"mesh\"",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("\"face_materials\":[{\"material\":\"2 - Default\",\"faces\":12}]"), std::string::npos)
        << r.out;
    // fels.3ds has no keyframer: one frame, tracks never given.
    EXPECT_NE(r.out.find("\"frame_count\":1,\"object_count\":1,\"objects\":[{\"name\":\"Default\"", second_line),
              std::string::npos)
        << r.out;
    // A track that was never given is reported as -1, which keeps it apart from a count of keys.
    EXPECT_NE(r.out.find("\"pos_keys\":-1", second_line), std::string::npos);
    // Records are nested; a list without items is still there, empty.
    EXPECT_NE(r.out.find("\"pos_keys\":-1,\"rot_keys\":-1,\"scale_keys\":-1}],\"camera_count\":0,\"cameras\":[],"),
              std::string::npos)
        << r.out;
    // Labels such as object[0] belong to the text report and must not leak into the JSON.
    EXPECT_EQ(r.out.find("object[0]"), std::string::npos) << r.out;
}

// Numbers are JSON numbers and vectors arrays of three: jq can add to them.
TEST(MgInspect3DS, JsonNumbersAndVectorsAreTyped) {
    const InspectRun r = inspect("--json " + kScenes3ds + "CameraRollAnimWithChildObject.3ds");
    EXPECT_EQ(r.status, 0) << r.out;
    // The coordinates are expected with nine significant digits, enough to give back the same
    // float when read again. The parent has two forms: null, or a string that names a node without
    // an object.
    for (const char* fragment : {
             "\"cameras\":[{\"name\":\"Camera01\",\"near\":2,\"far\":5000,"
             "\"position\":[-152.362564,22.7914848,3.25046396],\"target\":[",
             "\"fov\":45,\"roll\":0,",
             "\"parent\":null,",
             "\"parent\":\"(node 1: no object)\"",
         })
        EXPECT_NE(r.out.find(fragment), std::string::npos) << fragment << "\nin:\n" << r.out;
    // A vector printed as text would look like "position":"(-152.36. The minus sign in the pattern
    // matters, because the parent string "(node 1: no object)" also opens with a bracket and is
    // correct.
    EXPECT_EQ(r.out.find("\":\"(-"), std::string::npos) << "a vector as text: " << r.out;
}

TEST(MgInspect3DS, RefusalsAreTheReadersMessages) {
    // mkstemps replaces the six X's in place, so this has to be a writable array and not a pointer
    // to a literal. The 4 passed to it is the length of ".3ds", the ending that must survive.
    char path[] = "/tmp/mg-inspect-3ds-XXXXXX.3ds";
    const int fd = ::mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    // A main chunk that claims 100 bytes in a file of 12.
    const unsigned char bytes[] = {0x4D, 0x4D, 100, 0, 0, 0, 0x3D, 0x3D, 6, 0, 0, 0};
    // All 12 bytes have to arrive, since the expected message quotes the file size.
    ASSERT_EQ(::write(fd, bytes, sizeof bytes), ssize_t(sizeof bytes));
    ::close(fd);
    // The broken file comes first on purpose: the run must end with status 1 and yet go on to
    // report RotatingCube.3DS.
    const InspectRun r = inspect(std::string("--json ") + path + " " + kScenes3ds + "RotatingCube.3DS");
    ::unlink(path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(std::string("\"error\":\"loadscene_3DS: ") + path +
                         ", offset 0: chunk 0x4D4D lungo 100 byte esce dal file di 12 byte!\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"rot_keys\":182"), std::string::npos) << r.out;  // the next file still read

    // The scene itself is readable, as the run above shows; here it is the option that does not
    // fit a scene.
    const InspectRun ppm = inspect("--ppm /tmp/x.ppm " + kScenes3ds + "RotatingCube.3DS");
    EXPECT_EQ(ppm.status, 1);
    EXPECT_NE(ppm.out.find("--ppm works on pictures only"), std::string::npos) << ppm.out;
}

}  // namespace
