/*
 * Checks how a data file is found by name: the exact name wins, then a single entry that differs
 * only in case, otherwise nothing. Each test works in a fresh temporary directory, filled with put
 * and read back with content_of. The same names go through resolve_data_file, open_data_file and
 * read_data_file, which have to agree. The file system must tell upper from lower case, since some
 * tests keep both spellings side by side.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/data_file.h"

namespace {

// A temporary directory holding a few files; removed afterwards.
class DataDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/mg-data-file-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        // With an error_code, remove_all reports failure there instead of throwing out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::string path(const std::string& name) const { return root_ + "/" + name; }
    void put(const std::string& name, const std::string& content) const {
        FILE* f = std::fopen(path(name).c_str(), "wb");
        // A failed assertion leaves only put, not the calling test, which then goes on without the
        // file.
        ASSERT_NE(f, nullptr) << name;
        std::fputs(content.c_str(), f);
        std::fclose(f);
    }
    std::string content_of(const std::string& name) const {
        std::vector<uint8_t> bytes;
        // The marker keeps a file that cannot be read apart from an empty one, which gives "".
        if (!read_data_file(path(name).c_str(), &bytes)) return "<none>";
        return std::string(bytes.begin(), bytes.end());
    }

    std::string root_;
};

}  // namespace

TEST_F(DataDirectory, ExactNameIsOpenedFirst) {
    put("feat1.jpg", "lower");
    put("FEAT1.JPG", "upper");
    EXPECT_EQ(resolve_data_file(path("FEAT1.JPG").c_str()), path("FEAT1.JPG"));
    EXPECT_EQ(content_of("FEAT1.JPG"), "upper");
    EXPECT_EQ(content_of("feat1.jpg"), "lower");
}

TEST_F(DataDirectory, NameInOtherCaseFallsBackToTheOneMatchingEntry) {
    put("feat1.jpg", "picture");
    EXPECT_EQ(resolve_data_file(path("FEAT1.JPG").c_str()), path("feat1.jpg"));
    EXPECT_EQ(content_of("FEAT1.JPG"), "picture");
    FILE* f = open_data_file(path("Feat1.Jpg").c_str());
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

TEST_F(DataDirectory, TwoEntriesMatchingIgnoringCaseChooseNone) {
    put("Logo.jpg", "a");
    put("LOGO.jpg", "b");
    // Both lookups run inside one capture, so comparing the whole text also shows that the second
    // one prints nothing more.
    testing::internal::CaptureStderr();
    EXPECT_EQ(resolve_data_file(path("logo.jpg").c_str()), "");
    EXPECT_EQ(open_data_file(path("logo.jpg").c_str()), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    // Said once, naming the file, however often it is asked for.
    const std::string line = "data: " + path("logo.jpg") +
                             ": 2 files match this name when case is ignored and none exactly; none is opened\n";
    EXPECT_EQ(said, line);
    EXPECT_EQ(content_of("logo.jpg"), "<none>");
    EXPECT_EQ(content_of("Logo.jpg"), "a");  // exact names still open
}

TEST_F(DataDirectory, DirectoryInThePathIsKeptAndOnlyTheLastNameFolds) {
    ASSERT_EQ(::mkdir(path("scena1").c_str(), 0755), 0);
    put("scena1/tex.pcx", "texture");
    EXPECT_EQ(content_of("scena1/TEX.PCX"), "texture");
    EXPECT_EQ(resolve_data_file(path("scena1/TEX.PCX").c_str()), path("scena1/tex.pcx"));
    EXPECT_EQ(content_of("SCENA1/tex.pcx"), "<none>");  // the directory must be named exactly
    // A directory matching the name is not a data file.
    ASSERT_EQ(::mkdir(path("music.mo3").c_str(), 0755), 0);
    EXPECT_EQ(content_of("MUSIC.MO3"), "<none>");
    EXPECT_EQ(content_of("music.mo3"), "<none>");
}

TEST_F(DataDirectory, RelativeNamesUseTheWorkingDirectory) {
    put("SCENA1.3DS", "scene");
    // The working directory belongs to the whole process, so it is saved here and restored at the
    // end. The checks in between are EXPECTs, which let the test reach the second chdir even when
    // one fails.
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(root_.c_str()), 0);
    // The result carries no directory prefix because the name asked for had none.
    EXPECT_EQ(resolve_data_file("scena1.3ds"), "SCENA1.3DS");
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(read_data_file("scena1.3ds", &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "scene");
    ASSERT_EQ(::chdir(here), 0);
}

TEST_F(DataDirectory, MissingFileOpensNothing) {
    put("other.jpg", "x");
    EXPECT_EQ(resolve_data_file(path("absent.jpg").c_str()), "");
    EXPECT_EQ(open_data_file(path("absent.jpg").c_str()), nullptr);
    EXPECT_EQ(content_of("absent.jpg"), "<none>");
    // Neither a missing directory nor an empty name may yield a file.
    EXPECT_EQ(open_data_file(path("nowhere/absent.jpg").c_str()), nullptr);
    EXPECT_EQ(open_data_file(""), nullptr);
}
