// Files of the default data set replaced by what a user's folder may hold
// instead: nothing, a directory, an empty file, a dangling link, another
// kind's bytes, the name in another case, two names that differ in case
// (one of them exact), two in other cases and none exact.
// The show's set-up runs over the set; a refusal names the file, and a
// file it can do without is passed over with a line naming it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "bad_data.h"

namespace {

enum Structural {
    kMissing,
    kDirectory,
    kEmpty,
    kDanglingLink,
    kOtherKind,
    kWrongCase,
    kBothCases,
    kTwoOtherCases,
    kCaseCount
};

constexpr const char* kCaseNames[kCaseCount] = {
    "missing",         "a directory",   "empty",           "a dangling link", "another kind's bytes",
    "in another case", "in both cases", "in two other cases"};

// One file kind: the file, a file of another kind whose bytes stand in for
// it, and the outcome of each case.
struct FileKind {
    const char* file;
    const char* other_kind;
    Outcome outcomes[kCaseCount];
};

std::string other_case(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        c = std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(static_cast<unsigned char>(c)))
                                                        : char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The name with its first letter in the other case.
std::string first_letter_toggled(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (std::isalpha(static_cast<unsigned char>(c))) {
            c = std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(static_cast<unsigned char>(c)))
                                                            : char(std::toupper(static_cast<unsigned char>(c)));
            break;
        }
    return out;
}

void apply(Structural c, const std::string& dir, const FileKind& kind, const BadDataSet& set) {
    namespace fs = std::filesystem;
    const std::string path = dir + "/" + kind.file;
    switch (c) {
    case kMissing: fs::remove(path); break;
    case kDirectory:
        fs::remove(path);
        fs::create_directory(path);
        break;
    case kEmpty: write_all(path, {}); break;
    case kDanglingLink:
        fs::remove(path);
        fs::create_symlink(dir + "/gone-" + kind.file, path);
        break;
    case kOtherKind: write_all(path, set.original(kind.other_kind)); break;
    case kWrongCase: fs::rename(path, dir + "/" + other_case(kind.file)); break;
    case kBothCases: fs::copy_file(path, dir + "/" + other_case(kind.file)); break;
    case kTwoOtherCases:
        fs::copy_file(path, dir + "/" + other_case(kind.file));
        fs::rename(path, dir + "/" + first_letter_toggled(kind.file));
        break;
    case kCaseCount: break;
    }
}

void run_kind(const FileKind& kind) {
    BadDataSet set;
    ASSERT_TRUE(set.ready()) << "mg-dataset failed";
    for (int c = 0; c < kCaseCount; ++c) {
        const std::string dir = set.fresh_copy();
        apply(Structural(c), dir, kind, set);
        const SetUpRun run = run_set_up(dir);
        const std::string what = std::string(kind.file) + " " + kCaseNames[c];
        std::printf("%-14s %-22s exit %d  %.2f s  %ld KB  %s\n", kind.file, kCaseNames[c], run.exit_code,
                    run.seconds, run.peak_kb, run.errors.substr(0, run.errors.find('\n')).c_str());
        expect_outcome(run, kind.outcomes[c], kind.file, what);
        std::filesystem::remove_all(dir);
    }
}

constexpr Outcome R = Outcome::refused;
constexpr Outcome L = Outcome::loads;
constexpr Outcome N = Outcome::loads_named;  // loads, with a line naming the file

}  // namespace

// missing, directory, empty, dangling link, other kind, wrong case, both cases, two other cases
TEST(BadDataStructure, EffectTexture) { run_kind({"tun.jpg", "hazard.pcx", {R, R, R, R, R, L, L, R}}); }
TEST(BadDataStructure, LayerPicture) { run_kind({"FEAT1.JPG", "SCENA5.QZM", {N, N, R, N, R, L, L, N}}); }
// The loading screen, which the capture reads as the show does.
TEST(BadDataStructure, LoadingPicture) { run_kind({"LOADING.JPG", "hazard.pcx", {N, N, R, N, R, L, L, N}}); }
TEST(BadDataStructure, SceneTextureJpeg) { run_kind({"marble.jpg", "SCENA1.3DS", {R, R, R, R, R, L, L, R}}); }
TEST(BadDataStructure, SceneTexturePcx) { run_kind({"hazard.pcx", "marble.jpg", {R, R, R, R, R, L, L, R}}); }
TEST(BadDataStructure, Scene3ds) { run_kind({"SCENA1.3DS", "SCENA3.Q3D", {R, R, R, R, R, L, L, R}}); }
TEST(BadDataStructure, SceneQ3d) { run_kind({"SCENA3.Q3D", "SCENA1.3DS", {R, R, R, R, R, L, L, R}}); }
// Side files are optional: one that is not there is not missed.
TEST(BadDataStructure, MaterialsFile) { run_kind({"SCENA5.QZM", "SCENA5.QZL", {L, L, N, L, N, L, L, N}}); }
TEST(BadDataStructure, LightsFile) { run_kind({"SCENA5.QZL", "SCENA6.QZD", {L, L, N, L, N, L, L, N}}); }
TEST(BadDataStructure, DummiesFile) { run_kind({"SCENA6.QZD", "SCENA5.QZM", {L, L, N, L, N, L, L, N}}); }
// The capture writes the soundtrack: without a module it has none to write.
TEST(BadDataStructure, Module) { run_kind({"&glimmer.mo3", "tun.jpg", {R, R, R, R, R, L, L, R}}); }
