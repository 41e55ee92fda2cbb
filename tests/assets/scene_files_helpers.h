// scene_files_helpers.h - working directories and small files for the
// tests of the scene file readers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/scene.h"

// A scene freed whole at the end of its scope (free_scene): the show keeps
// its scenes, a test does not.
struct FreedScene : Scene {
    FreedScene() = default;
    ~FreedScene() { free_scene(this); }
    FreedScene(const FreedScene&) = delete;
    FreedScene& operator=(const FreedScene&) = delete;
};

// A fresh directory under the test temporary folder that the process
// works in for the helper's lifetime; removed with its content afterwards.
class SceneFilesDirectory {
public:
    SceneFilesDirectory();
    ~SceneFilesDirectory();
    SceneFilesDirectory(const SceneFilesDirectory&) = delete;
    SceneFilesDirectory& operator=(const SceneFilesDirectory&) = delete;

    const std::string& path() const { return path_; }
    // Files are written relative to the directory.
    void write(const std::string& name, const std::string& content) const;
    void write(const std::string& name, const std::vector<uint8_t>& content) const;
    // Copies a file of the shared fixtures (path below MG_FIXTURES_DIR).
    void copy_fixture(const std::string& fixture, const std::string& name) const;

private:
    std::string path_;
    std::string previous_;
};

// The text a side-file reader sees for the given file content (new[]).
char* side_text_of(const std::string& file);
