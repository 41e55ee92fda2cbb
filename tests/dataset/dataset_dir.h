// dataset_dir.h - runs the built mg-dataset for the data set tests.
//
//   const std::string& dir = generated_dataset();   // once per test program
//   ToolResult r = run_dataset_tool("--help");
//
// Each test program writes into a fresh temporary folder of its own, so
// tests running in parallel never share files; it is removed at exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ToolResult {
    int status = -1;
    std::string output;  // standard output and standard error together
};

ToolResult run_dataset_tool(const std::string& arguments);

// A new empty temporary folder.
std::string make_temp_dir();

// The folder holding the data set written by one run of the tool.
const std::string& generated_dataset();

std::vector<uint8_t> read_bytes(const std::string& path);
