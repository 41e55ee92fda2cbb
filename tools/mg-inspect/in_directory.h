// in_directory.h - works in a file's directory for the lifetime of a scope.
//
// The engine's loaders take plain names (at most 35 characters, and scenes
// and side files name their pictures and companions relative to their own
// directory), so the inspector enters the directory of each file it reads:
//
//   const InDirectoryOf in_dir("data/SCENA1.3DS");
//   load_scene_file_checked(&scene, in_dir.base().c_str());   // "SCENA1.3DS"
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

class InDirectoryOf {
public:
    explicit InDirectoryOf(const std::string& path) {
        const size_t slash = path.rfind('/');
        base_ = slash == std::string::npos ? path : path.substr(slash + 1);
        if (slash == std::string::npos) return;
        char here[4096];
        if (!::getcwd(here, sizeof here)) return;
        const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
        if (::chdir(dir.c_str()) == 0)
            previous_ = here;
        else
            base_ = path;  // the loader then reports that it cannot open it
    }
    ~InDirectoryOf() {
        if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) std::perror("mg-inspect: chdir");
    }
    InDirectoryOf(const InDirectoryOf&) = delete;
    InDirectoryOf& operator=(const InDirectoryOf&) = delete;

    // The file's name inside its directory.
    const std::string& base() const { return base_; }

private:
    std::string base_;
    std::string previous_;
};
