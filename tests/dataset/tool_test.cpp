// mg-dataset as a program: same bytes on every run, help, refusal of a
// folder it cannot write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "dataset_dir.h"

namespace {

namespace fs = std::filesystem;

// Gathers bare file names into an ordered set, so two folders compare equal whatever order the
// directory iterator yields.
std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TEST(DatasetTool, TwoRunsWriteIdenticalFiles) {
    const std::string first = generated_dataset();
    // Nothing here makes the folder "again", so a zero status also means that the tool created it.
    // The single quotes keep the path one argument.
    const std::string second = make_temp_dir() + "/again";
    const ToolResult r = run_dataset_tool("'" + second + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::set<std::string> names = names_in(first);
    // Stops here on a mismatch, since the loop below reads each name from both folders.
    ASSERT_EQ(names, names_in(second));
    EXPECT_TRUE(names.count("&glimmer.mo3"));
    EXPECT_TRUE(names.count("vavudu.jpg"));
    for (const std::string& name : names) {
        const std::vector<uint8_t> a = read_bytes(first + "/" + name);
        // Two empty files would pass the comparison below, so emptiness is checked on its own.
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == read_bytes(second + "/" + name)) << name << " differs between runs";
    }
}

TEST(DatasetTool, ReplacesFilesOfAnEarlierRun) {
    const std::string dir = make_temp_dir();
    { std::ofstream(dir + "/tun.jpg") << "old"; }
    // The stream above was a temporary and is closed by now, so the tool finds "old" on disk.
    ASSERT_EQ(run_dataset_tool("'" + dir + "'").status, 0);
    EXPECT_TRUE(read_bytes(dir + "/tun.jpg") == read_bytes(generated_dataset() + "/tun.jpg"));
}

TEST(DatasetTool, HelpDescribesTheTool) {
    const ToolResult r = run_dataset_tool("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("usage: mg-dataset DIR"), std::string::npos) << r.output;
}

TEST(DatasetTool, RefusesBadArgumentsAndFoldersItCannotWrite) {
    const std::string dir = make_temp_dir();
    { std::ofstream(dir + "/a_file") << "x"; }
    // The message is searched as a substring: bad command lines give their whole text up to the
    // newline, the folder cases just the part without the path.
    struct Case {
        std::string arguments;
        std::string message;
    };
    // A bad command line: one line, what is wrong and where the usage is.
    const Case cases[] = {
        {"", "mg-dataset: no folder given (mg-dataset --help for the usage)\n"},
        {"one two", "mg-dataset: one folder only, not 2 arguments (mg-dataset --help for the usage)\n"},
        {"--bogus", "mg-dataset: unknown option --bogus (mg-dataset --help for the usage)\n"},
        {"''", "mg-dataset: the folder name is empty (mg-dataset --help for the usage)\n"},
        // Folders that cannot be made or written, even by root.
        {"'" + dir + "/a_file'", "is not a folder"},
        {"'" + dir + "/a_file/sub'", "cannot create folder"},
    };
    for (const Case& c : cases) {
        const ToolResult r = run_dataset_tool(c.arguments);
        EXPECT_EQ(r.status, 1) << c.arguments;
        EXPECT_NE(r.output.find("mg-dataset: "), std::string::npos) << c.arguments << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // The hint ends in "for the usage)", without a colon, so this fails just when the full
        // help text is printed as well.
        EXPECT_EQ(r.output.find("usage:"), std::string::npos) << r.output;
    }
}

}  // namespace
