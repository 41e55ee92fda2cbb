// dataset_dir.cpp - the tool runner and the shared generated data set.
#include "dataset_dir.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Removes the folders when the program's statics are destroyed; the error_code overload reports a
// failed removal without throwing from the destructor.
struct TempDirs {
    std::vector<std::string> made;
    ~TempDirs() {
        std::error_code ignored;
        for (const std::string& d : made) std::filesystem::remove_all(d, ignored);
    }
};
TempDirs g_temp_dirs;

}  // namespace

// The arguments pass through the shell, so the caller quotes paths. The status stays -1 when the
// pipe cannot be opened or the command does not exit normally.
ToolResult run_dataset_tool(const std::string& arguments) {
    ToolResult r;
    const std::string command = std::string(MG_BINARY_DIR) + "/mg-dataset " + arguments + " 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.output.append(buffer, got);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mg-dataset-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (!::mkdtemp(pattern.data())) return "";
    g_temp_dirs.made.push_back(pattern);
    return pattern;
}

// The tool runs on the first call only; a failure is printed, and later calls return the same path
// without another try.
const std::string& generated_dataset() {
    static const std::string dir = [] {
        const std::string d = make_temp_dir() + "/data";
        const ToolResult r = run_dataset_tool("'" + d + "'");
        if (r.status != 0) std::fprintf(stderr, "mg-dataset failed: %s\n", r.output.c_str());
        return d;
    }();
    return dir;
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
