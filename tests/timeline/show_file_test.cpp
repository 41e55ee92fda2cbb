/*
 * Checks the reader of show files against a made-up set of effect kinds, so the expected texts
 * depend on nothing in the real show. Each test starts in a fresh directory holding a three-bar
 * module, because bars, rows and tracks are measured against the module the show names. Good shows
 * are compared field by field with the resulting table. The fault tests alter one good show per
 * case and compare the line, key and wording of the error, so adding or removing a line in either
 * show text shifts the line numbers they expect.
 */
#include "timeline/show_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "support/directories.h"
#include "support/tiny_module.h"
#include "timeline/show_tracks.h"

namespace {

// The reader needs operations it can find by name; these tests never play a show, so the bodies
// stay empty.
void op_frame(DemoEffect*, double) {}
void op_blend(DemoEffect*, double) {}
// Having this function is what lets a kind be named as a target's picture. Flash goes without it,
// and a case below expects "kind flash has none".
Canvas* some_picture(DemoEffect*, const char*) { return nullptr; }

// The numbers here return in the expected messages: mode is one whole number from 0 to 100 with
// default 70, and keys takes up to ten groups of five. Both have false for following a track,
// which the track fault test relies on for mode.
constexpr ParamDecl kPictureParams[] = {
    {"mode", PARAM_INT, 1, 1, 1, 0, 100, {70}, 1, false, "how the picture is painted", nullptr, nullptr},
    {"keys", PARAM_NUMBER, 5, 0, 10, -1000, 1000, {}, 0, false, "time, x, y, scale x, scale y", nullptr, nullptr},
};
constexpr KindOperation kPictureOps[] = {{"do_frame", op_frame}, {"blit_blend", op_blend}};
constexpr KindOperation kFrameOp[] = {{"do_frame", op_frame}};
// No default is given, so an instance of this kind must set speed. Its range of -10 to 10 is
// narrower than the track values used later, which shows the clamping.
constexpr ParamDecl kNeedsParams[] = {
    {"speed", PARAM_NUMBER, 1, 1, 1, -10, 10, {}, 0, true, "how fast", nullptr, nullptr},
};
// Three whole numbers that may follow tracks one by one, each with default 0.
constexpr ParamDecl kMoverParams[] = {
    {"at", PARAM_INT, 3, 1, 1, -100, 100, {0, 0, 0}, 3, true, "where", nullptr, nullptr},
};

EffectKind kind(const char* name, int min_files, int max_files) {
    // Zeroes everything first, so a kind has no parameters and no picture function unless
    // TestKinds adds them.
    EffectKind k{};
    k.name = name;
    k.meaning = name;
    k.min_files = min_files;
    k.max_files = max_files;
    k.files_meaning = "its files";
    k.operations = kFrameOp;
    k.operation_count = 1;
    return k;
}

// The list holds the addresses of this object's own members, so a copy would still point into the
// original. What kinds() returns points here as well and must not outlive it.
struct TestKinds {
    EffectKind picture = kind("picture", 1, 1);
    EffectKind scene = kind("scene", 1, 1);
    EffectKind flash = kind("flash", 0, 0);
    EffectKind needs = kind("needs", 0, 0);
    EffectKind mover = kind("mover", 0, 0);
    // The order shows in messages: an unknown kind is answered with the names as they stand in
    // this list.
    const EffectKind* list[5] = {&picture, &scene, &flash, &needs, &mover};
    TestKinds() {
        picture.params = kPictureParams;
        picture.param_count = 2;
        picture.operations = kPictureOps;
        picture.operation_count = 2;
        picture.picture = some_picture;
        scene.picture = some_picture;
        needs.params = kNeedsParams;
        needs.param_count = 1;
        mover.params = kMoverParams;
        mover.param_count = 1;
    }
    ShowKinds kinds() const { return {list, 5}; }
};

// A show of 20 s over a module of three bars of 64 rows, 7.68 s each.
const char* const kShow = R"(# a small show
module = "song.mod"
seconds = 20.0

[[section]]
name = "intro"
start = 0.0
end = { position = 0.25 }
clear = "section"

[[section]]
name = "main"
start = { end_of = "intro", seconds = 1.0 }
end = 20.0

[[instance]]
name = "logo"
kind = "picture"
files = ["LOGO.JPG"]
window = { section = "intro" }

[[instance]]
name = "badge"
kind = "picture"
files = ["BADGE.JPG"]
target = { picture = "logo" }
window = { section = "intro", from = 0.5, to = 1.0 }
operation = "blit_blend"
params = { mode = 42, keys = [[0, 10, 20, 1, 1], [1, 30, 20, 1, 1]] }

[[instance]]
name = "world"
kind = "scene"
files = ["WORLD"]
window = { seconds = [6.0, 20.0] }

[[instance]]
name = "flash"
kind = "flash"
window = { bars = [[1, 0], [1, 32]] }
)";

// Holds everything one read fills in: the table, the places of its entries and the error.
// GoogleTest makes a new fixture for each test, but the cases looped over inside one test share
// these objects.
class ShowFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The module must exist before any read, since "song.mod" is looked up relative to the
        // working directory. Three patterns give three bars of 64 rows at 0.12 s a row, 23.04 s in
        // all, a little longer than the 20 s show.
        ASSERT_TRUE(write_file(dir_.file("song.mod"), tiny_module(3)));
        in_ = std::make_unique<InDirectory>(dir_.path());
    }
    ReadResult read(const std::string& text) {
        // No file of this name is opened. It serves as the start of error messages and, without
        // its ending, as the start of the track file names.
        return read_show_text(text, "my.toml", kinds_.kinds(), table_.get(), &places_, &error_);
    }
    TempDirectory dir_;
    // Declared after dir_ so that it is destroyed first: the process leaves the directory before
    // it is removed.
    std::unique_ptr<InDirectory> in_;
    TestKinds kinds_;
    std::unique_ptr<ShowTable> table_ = std::make_unique<ShowTable>();
    ShowFilePlaces places_;
    ShowFileError error_;
};

}  // namespace

TEST_F(ShowFile, ReadsSectionsInstancesWindowsTargetsAndParameters) {
    const ReadResult r = read(kShow);
    ASSERT_TRUE(r.ok) << r.message;
    const ShowTable& t = *table_;
    EXPECT_STREQ(t.module, "song.mod");
    EXPECT_EQ(t.seconds, 20.0);
    ASSERT_EQ(t.section_count, 2);
    // Times in the table are fractions of the whole show: 0.25 of 20 s is 5 s, so main starts at 6
    // s, or 0.3.
    EXPECT_EQ(t.sections[0].end, 0.25);
    EXPECT_EQ(t.sections[0].clear, CLEAR_SECTION);
    EXPECT_EQ(t.sections[1].start, 0.25 + 1.0 / 20.0);  // chained: the end of intro plus 1 s
    EXPECT_EQ(t.sections[1].end, 1.0);
    EXPECT_EQ(t.sections[1].clear, CLEAR_NONE);
    ASSERT_EQ(t.entry_count, 4);
    const ShowEntry& badge = t.entries[1];
    EXPECT_STREQ(badge.name, "badge");
    EXPECT_EQ(badge.target.kind, TARGET_PICTURE);
    EXPECT_STREQ(badge.target.instance, "logo");
    EXPECT_STREQ(badge.operation, "blit_blend");
    // Sections are stored by index, here 0 for intro, and from and to stay relative to that
    // section.
    EXPECT_EQ(badge.window.section, 0);
    EXPECT_EQ(badge.window.f0, 0.5);
    ASSERT_EQ(badge.param_count, 2);
    EXPECT_STREQ(badge.params[1].name, "keys");
    // The two groups of five are stored flat, so index 6 is the second number of the second group,
    // its x of 30.
    EXPECT_EQ(badge.params[1].value.count, 10);
    EXPECT_EQ(badge.params[1].value.numbers[6], 30);
    double a = 0, b = 0;
    // Turns the stored window into fractions of the show, whichever way the file gave it. The
    // world's 6 to 20 s becomes 0.3 to 1.
    show_window(t, t.entries[2].window, &a, &b);
    EXPECT_EQ(a, 6.0 / 20.0);
    EXPECT_EQ(b, 1.0);
    show_window(t, t.entries[3].window, &a, &b);  // bar 1 row 0 to bar 1 row 32
    // Compared with a tolerance because these times come from adding up rows: row 64 is at 7.68 s
    // and row 96 at 11.52 s.
    EXPECT_NEAR(a * 20.0, 7.68, 1e-9);
    EXPECT_NEAR(b * 20.0, 7.68 + 3.84, 1e-9);
    // Lines count from 1, starting with the comment that opens the show text.
    EXPECT_EQ(places_.entries[1].line, 22);  // its [[instance]]
    EXPECT_EQ(places_.files[1].line, 25);
}

// Each case changes one line of the small show and names where the fault
// stands and what was expected there.
TEST_F(ShowFile, FaultsSayWhatAndWhere) {
    // The line is that of the changed text, so an inserted line moves it. Something absent has no
    // line of its own: the missing speed is reported at 37, the instance's header. Several cases
    // sit just past a limit. Row 64 is accepted as the end of a bar but 65 is not, and bar 2 row
    // 64 is a real place in the module, at 23.04 s, yet falls outside the 20 s show. The long name
    // has 34 characters where 31 fit.
    struct Case {
        const char* from;
        const char* to;
        int line;
        const char* key;
        const char* expected;
    } cases[] = {
        {"kind = \"flash\"", "kind = \"flish\"", 39, "instance[3].kind", "expected one of the kinds picture, scene, flash, needs"},
        {"params = { mode = 42,", "params = { mood = 42,", 29, "instance[1].params.mood", "expected a parameter of kind picture: mode, keys"},
        {"kind = \"flash\"", "kind = \"needs\"", 37, "instance[3].params.speed", "it has no default"},
        {"operation = \"blit_blend\"\n", "operation = \"blit_blend\"\noperation = \"do_frame\"\n", 29, "(file)", "redefin"},
        {"mode = 42,", "mode = 42, mode = 43,", 29, "(file)", "redefin"},
        {"mode = 42,", "mode = \"42\",", 29, "instance[1].params.mode", "expected a number"},
        {"mode = 42,", "mode = 420,", 29, "instance[1].params.mode", "420 is outside 0 to 100"},
        {"mode = 42,", "mode = 4.5,", 29, "instance[1].params.mode", "not a whole number"},
        {"[[0, 10, 20, 1, 1],", "[[0, 10, 20, 1],", 29, "instance[1].params.keys", "groups of 5 numbers"},
        {"from = 0.5, to = 1.0", "from = 0.5, to = 0.25", 27, "instance[1].window", "start is not after its end"},
        {"seconds = [6.0, 20.0]", "seconds = [6.0, 21.0]", 35, "instance[2].window", "within the show"},
        {"section = \"intro\" }", "section = \"outro\" }", 20, "instance[0].window.section", "\"outro\" is none"},
        {"[[1, 0], [1, 32]]", "[[1, 0], [3, 0]]", 40, "instance[3].window.bars", "it has 3 bars"},
        {"[[1, 0], [1, 32]]", "[[1, 0], [1, 65]]", 40, "instance[3].window.bars", "a row from 0 to 64 of bar 1"},
        {"[[1, 0], [1, 32]]", "[[1, 0], [2, 64]]", 40, "instance[3].window", "within the show"},
        {"{ picture = \"logo\" }", "{ picture = \"lago\" }", 26, "instance[1].target", "\"lago\" is none"},
        {"{ picture = \"logo\" }", "{ picture = \"badge\" }", 26, "instance[1].target", "another instance than this one"},
        {"window = { section = \"intro\" }\n", "window = { section = \"intro\" }\ntarget = { picture = \"badge\" }\n", 21, "instance[0].target", "do not come back"},
        {"{ picture = \"logo\" }", "{ picture = \"flash\" }", 26, "instance[1].target", "kind flash has none"},
        {"name = \"world\"", "name = \"logo\"", 32, "instance[2].name", "\"logo\" is taken"},
        {"name = \"main\"", "name = \"intro\"", 12, "section[1].name", "\"intro\" is taken"},
        {"files = [\"WORLD\"]", "files = []", 34, "instance[2].files", "1 to 1 files for kind scene"},
        {"module = \"song.mod\"", "module = \"nosong.xm\"", 2, "module", "nosong.xm: cannot read"},
        {"start = 0.0", "start = 0.0\nlength = 3", 8, "section[0].length", "unknown key"},
        {"end = 20.0", "end = 19.0\n[[section]]\nstart = 2.0\nend = 3.0", 16, "section[2].start", "in order of their starts"},
        {"clear = \"section\"", "clear = \"always\"", 9, "section[0].clear", "\"to_next\""},
        {"operation = \"blit_blend\"", "operation = \"blit\"", 28, "instance[1].operation", "do_frame, blit_blend"},
        {"name = \"badge\"", "name = \"a-name-longer-than-the-table-holds\"", 23, "instance[1].name", "at most 31 characters"},
        {"seconds = 20.0", "seconds = -1", 3, "seconds", "above 0 seconds"},
        {"seconds = 20.0", "seconds = 20.0 \xc2\xa1", 3, "(file)", "plain ASCII characters outside comments"},
        {"end = 20.0", "end = 20.0\nclear = \"\"\"a \\\n  \xc3\xa9\"\"\"", 16, "(file)", "plain ASCII"},
        {"seconds = 20.0", "seconds = 20\"\xca\x83", 3, "(file)", "plain ASCII characters outside comments"},
        {"seconds = 20.0", "seconds = 20.0\nname = \"caf\xc3\xa9\"", 4, "(file)", "plain ASCII characters outside comments"},
        {"seconds = 20.0", "seconds = 20\x01", 3, "(file)", "no control characters"},
        // Letters beyond ASCII are fine in comments, refused in names.
        {"# a small show\nmodule = \"song.mod\"", "# a sm\xc3\xa9ll show\nmodule = \"s\xc3\xb2ng.xm\"", 2, "(file)", "plain ASCII characters outside comments"},
        {"# a small show\nmodule = \"song.mod\"", "# a sm\xc3\xa9ll show\nmodule = \"nosong.xm\"", 2, "module", "nosong.xm: cannot read"},
    };
    for (const Case& c : cases) {
        std::string text = kShow;
        const size_t at = text.find(c.from);
        // Without this check, a case whose text had gone from the show would be read unaltered and
        // fail for a misleading reason.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::strlen(c.from), c.to);
        const ReadResult r = read(text);
        SCOPED_TRACE(c.to);
        // Ends the whole test, not just this case, because error_ would mean nothing after a read
        // that succeeded. The trace above says which case it was.
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(error_.line, c.line) << r.message;
        EXPECT_STREQ(error_.key, c.key) << r.message;
        EXPECT_NE(std::string(error_.expected).find(c.expected), std::string::npos) << r.message;
        // The column is taken from the error itself, so this checks that message and error agree
        // and not that the column is right.
        const std::string prefix = "my.toml:" + std::to_string(error_.line) + ":" + std::to_string(error_.column) +
                                   ": " + c.key + ": ";
        // rfind from position 0 can match only at the start, so the message has to begin with the
        // prefix.
        EXPECT_EQ(std::string(r.message).rfind(prefix, 0), 0u) << r.message;
    }
}

TEST_F(ShowFile, AFileThatCannotBeReadIsNamed) {
    // The name is relative, so it is looked for in the empty-but-for-the-module directory. The
    // missing flag tells an absent file from one that was read and found faulty.
    const ReadResult r = read_show_file("absent.toml", kinds_.kinds(), table_.get(), &places_, &error_);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.missing);
    EXPECT_STREQ(r.message, "absent.toml: cannot read the show file");
    // The two numbers are line and column, put between the file name and the message just as the
    // reader does for its own faults.
    const ReadResult at = show_failure_at("my.toml", {12, 3}, "SCENA9: File .3DS e .Q3D not present!");
    EXPECT_STREQ(at.message, "my.toml:12:3: SCENA9: File .3DS e .Q3D not present!");
}

// ---- tracks ----

// Over the same three bars of 64 rows: a speed on a track of its own,
// and two of the three numbers of a mover's place on tracks, one shared.
const char* const kTrackShow = R"(module = "song.mod"
seconds = 20.0

[[section]]
start = 0.0
end = 20.0

[[instance]]
name = "a"
kind = "needs"
window = { section = 0 }
params = { speed = { track = "a:speed" } }

[[instance]]
name = "b"
kind = "mover"
window = { section = 0 }
params = { at = [{ track = "b.x" }, 7, { track = "a:speed" }] }
)";

// Gives the binary form of a track, so the tests can write track files without spelling out bytes.
std::vector<uint8_t> track_file(std::initializer_list<SyncKey> keys) {
    SyncTrack t;
    for (const SyncKey& k : keys) sync_track_set_key(&t, k);
    return track_bytes(t);
}

bool write_text(const std::string& path, const std::string& text) {
    return write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

TEST_F(ShowFile, TracksAreNamedInPlaceOfNumbersAndReadFromBesideTheShow) {
    // "a:speed" is escaped in the file name; the text form wins over the binary one.
    ASSERT_TRUE(write_text(dir_.file("my_a-3aspeed.keys"), "# speed\n0 -20 linear\n7.68s 4.5 step\n"));
    // A decoy: one key of 9 where the text file has two keys. If this file were chosen, the key
    // count below would be 1.
    ASSERT_TRUE(write_file(dir_.file("my_a-3aspeed.track"), track_file({{0, 9.0f, SYNC_STEP}})));
    ASSERT_TRUE(write_file(dir_.file("my_b.x.track"), track_file({{0, 2.6f, SYNC_LINEAR}, {32, 10.0f, SYNC_STEP}})));
    const ReadResult r = read(kTrackShow);
    ASSERT_TRUE(r.ok) << r.message;
    const ShowTable& t = *table_;
    // The show's file name without ".toml"; track files are named from it, an underscore and the
    // escaped track name.
    EXPECT_STREQ(t.track_base, "my");
    // Three places name a track but "a:speed" is named twice, so two tracks are stored, in the
    // order they first appear.
    ASSERT_EQ(t.track_count, 2);
    EXPECT_STREQ(t.tracks[0].name, "a:speed");
    EXPECT_STREQ(t.tracks[1].name, "b.x");
    ASSERT_EQ(t.tracks[0].key_count, 2);
    // The keys of all tracks share one array, and first_key says where a track's own begin.
    EXPECT_EQ(t.track_keys[t.tracks[0].first_key + 1].row, 64);  // 7.68 s: the start of bar 1
    ASSERT_EQ(t.row_count, 3 * 64);
    EXPECT_NEAR(t.row_seconds[64], 7.68, 1e-9);
    // Halfway between the keys at rows 0 and 64, a linear track gives -7.75. The key keeps its -20
    // here, although speed itself stops at -10.
    EXPECT_FLOAT_EQ(show_track_value(t, 0, 32.0), (-20.0 + 4.5) / 2);
    // Row 16 is midway between the keys at 0 and 32, giving 6.3, not rounded although the
    // parameter is whole.
    EXPECT_FLOAT_EQ(show_track_value(t, 1, 16.0), (2.6 + 10.0) / 2);
    // One use for each number that follows a track: the speed of a, then numbers 0 and 2 of b. The
    // constant 7 between them makes none.
    ASSERT_EQ(t.track_use_count, 3);
    const ShowTrackUse& shared = t.track_uses[2];
    EXPECT_EQ(shared.entry, 1);
    EXPECT_STREQ(shared.param, "at");
    EXPECT_EQ(shared.number, 2);
    EXPECT_EQ(shared.track, 0);
    // Set up at row 0, held in range and whole where the parameter is.
    EXPECT_EQ(t.entries[0].params[0].value.numbers[0], -10);
    const ParamValue& at = t.entries[1].params[0].value;
    ASSERT_EQ(at.count, 3);
    // 2.6 is rounded, not cut off, to 3. The shared track gives -20 unchanged in the last place,
    // since this parameter allows -100 to 100: limits belong to the parameter and not to the
    // track.
    EXPECT_EQ(at.numbers[0], 3);
    EXPECT_EQ(at.numbers[1], 7);
    EXPECT_EQ(at.numbers[2], -20);
}

// Each case writes the two track files (empty text: no file), changes the
// show, and names where the fault stands and what was said there.
TEST_F(ShowFile, TrackFaultsNameTheFileAndThePlace) {
    const std::vector<uint8_t> good = track_file({{0, 1.0f, SYNC_LINEAR}});
    std::vector<uint8_t> cut = track_file({{0, 1.0f, SYNC_LINEAR}, {8, 2.0f, SYNC_STEP}});
    // Takes the end off the second key while the count in the file still says 2.
    cut.resize(cut.size() - 3);
    std::vector<uint8_t> bad_interpolation = good;
    // The last byte of the file is the interpolation of its last key, and 7 is none that the
    // reader knows.
    bad_interpolation.back() = 7;
    struct Case {
        std::vector<uint8_t> speed_track;
        const char* speed_keys;
        const char* from;
        const char* to;
        int line;
        const char* key;
        const char* expected;
    } cases[] = {
        {good, "", "kind = \"needs\"\nwindow = { section = 0 }\nparams = { speed",
         "kind = \"picture\"\nfiles = [\"P.JPG\"]\nwindow = { section = 0 }\nparams = { mode", 13, "instance[0].params.mode",
         "mode is read once, before the show plays, so it cannot follow a track"},
        {{}, "", "", "", 12, "instance[0].params.speed.track", "my_a-3aspeed.keys or my_a-3aspeed.track; neither"},
        {cut, "", "", "", 12, "instance[0].params.speed.track", "my_a-3aspeed.track: the file says 2 keys"},
        {bad_interpolation, "", "", "", 12, "instance[0].params.speed.track", "my_a-3aspeed.track: track key 0 (row 0): interpolation 7"},
        {good, "0 1 cubic\n", "", "", 12, "instance[0].params.speed.track", "my_a-3aspeed.keys:1: the interpolation \"cubic\""},
        {good, "0 1 step\n99s 2 step\n", "", "", 12, "instance[0].params.speed.track", "my_a-3aspeed.keys:2: 99s is past the end"},
        {good, "", "{ track = \"a:speed\" }", "{ track = \"a:speed\", keys = 3 }", 12, "instance[0].params.speed.keys", "unknown key"},
        {good, "", "{ track = \"a:speed\" }", "{ track = \"\" }", 12, "instance[0].params.speed.track", "not empty"},
        {good, "", "module = \"song.mod\"", "module = \"nosong.mod\"", 1, "module", "the show's tracks follow its rows"},
    };
    // Good in every case, so that the fault can only come from the speed track or the changed
    // show.
    ASSERT_TRUE(write_file(dir_.file("my_b.x.track"), good));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to) + " " + c.speed_keys);
        // Files from the case before would otherwise still be found, and the case that expects
        // neither form would read one. Removing a file that is not there fails without harm.
        std::remove(dir_.file("my_a-3aspeed.track").c_str());
        std::remove(dir_.file("my_a-3aspeed.keys").c_str());
        if (!c.speed_track.empty()) ASSERT_TRUE(write_file(dir_.file("my_a-3aspeed.track"), c.speed_track));
        if (*c.speed_keys) ASSERT_TRUE(write_text(dir_.file("my_a-3aspeed.keys"), c.speed_keys));
        std::string text = kTrackShow;
        if (*c.from) {
            const size_t at = text.find(c.from);
            ASSERT_NE(at, std::string::npos) << c.from;
            text.replace(at, std::strlen(c.from), c.to);
        }
        const ReadResult r = read(text);
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(error_.line, c.line) << r.message;
        EXPECT_STREQ(error_.key, c.key) << r.message;
        // Looks in the whole message, unlike the earlier fault test, because the track file's name
        // and its own line number are part of what is expected.
        EXPECT_NE(std::string(r.message).find(c.expected), std::string::npos) << r.message;
    }
}
