/*
 * Scope guards: one enters a directory and goes back on destruction, the other creates a uniquely
 * named directory and deletes it.
 */
#include "support/directories.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

InDirectory::InDirectory(const std::string& dir) {
    char here[4096];
    if (!::getcwd(here, sizeof here) || ::chdir(dir.c_str()) != 0)
        throw std::runtime_error("cannot enter " + dir);
    previous_ = here;
}

InDirectory::~InDirectory() {
    // A destructor cannot throw, and carrying on would leave later relative names resolving in the
    // wrong directory.
    if (::chdir(previous_.c_str()) != 0) std::abort();
}

TempDirectory::TempDirectory() {
    char pattern[] = "/tmp/mg-pictures-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
