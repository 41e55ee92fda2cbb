// tool_run.h - runs a built tool (mg-inspect, mg-capture) with arguments
// and keeps its exit status and output, for the tools' tests.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct ToolRun {
    int status = -1;
    std::string out;  // standard output, then standard error (unless dropped)
};

inline const std::string& inspector_path() {
    static const std::string path = std::string(MG_BINARY_DIR) + "/mg-inspect";
    return path;
}

inline const std::string& capture_path() {
    static const std::string path = std::string(MG_BINARY_DIR) + "/mg-capture";
    return path;
}

// The command line is given to the shell: `arguments` may set variables
// before the program (prefix) and quote as the shell does.
inline ToolRun run_tool(const std::string& program, const std::string& arguments, bool with_errors = true,
                        const std::string& prefix = "") {
    ToolRun r;
    const std::string command =
        prefix + program + " " + arguments + (with_errors ? " 2>&1" : " 2>/dev/null");
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, got);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline ToolRun run_inspector(const std::string& arguments, bool with_errors = true) {
    return run_tool(inspector_path(), arguments, with_errors);
}
