/*
 * Runs a test inside its own temporary directory, so code that opens files by bare name finds only
 * what the test put there. Construction creates the directory and enters it; writes go through the
 * stored path; destruction returns to the previous directory before deleting. The current
 * directory belongs to the whole process, so nested instances must end in reverse order.
 */
#include "assets/scene_files_helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "assets/side_text.h"

SceneFilesDirectory::SceneFilesDirectory() {
    std::string pattern = ::testing::TempDir() + "mg-scene-files-XXXXXX";
    // mkdtemp rewrites the trailing X characters in place, so pattern holds the real name
    // afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    char here[4096];
    if (!::getcwd(here, sizeof here) || ::chdir(path_.c_str()) != 0)
        throw std::runtime_error("cannot enter " + path_);
    previous_ = here;
}

SceneFilesDirectory::~SceneFilesDirectory() {
    // Later tests would run in a deleted directory, so a failed return ends the process.
    if (::chdir(previous_.c_str()) != 0) std::abort();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void SceneFilesDirectory::write(const std::string& name, const std::string& content) const {
    std::ofstream out(path_ + "/" + name, std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + name);
}

void SceneFilesDirectory::write(const std::string& name, const std::vector<uint8_t>& content) const {
    write(name, std::string(content.begin(), content.end()));
}

void SceneFilesDirectory::copy_fixture(const std::string& fixture, const std::string& name) const {
    std::filesystem::copy_file(std::string(MG_FIXTURES_DIR) + "/" + fixture, path_ + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
}

char* side_text_of(const std::string& file) {
    return side_text_from_bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}
