// directories.h - working directories for tests that read files by
// short relative names, as the show does.
#pragma once

#include <string>

// Changes the working directory for its lifetime (loaders take short,
// relative names, as the show does).
class InDirectory {
public:
    explicit InDirectory(const std::string& dir);
    ~InDirectory();
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::string previous_;
};

// A fresh empty directory under the system's temporary folder, removed
// with its content at the end of its lifetime.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
