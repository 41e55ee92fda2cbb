/*
 * Turns a requested name into the path of an existing regular file, first exactly and then by
 * scanning its directory without regard to case. Opening and reading both go through that lookup,
 * while writing uses the name as given.
 */
#include "platform/data_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

bool is_regular_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A name that several entries match ignoring case opens none: the message
// that follows says only that it cannot be opened, so the line before it
// says why. Once per name (the show asks for a file more than once).
void name_ambiguous(const char* name, int matches) {
    constexpr int kNames = 32;
    constexpr size_t kLength = 96;
    // Static storage, so the names already reported are remembered for the whole run; with all 32
    // slots taken, a further name is reported each time.
    static char said[kNames][kLength];
    static int said_count = 0;
    // Stored names are cut to 95 characters, so only that many are compared; otherwise a longer
    // name would never match its own entry.
    for (int i = 0; i < said_count; ++i)
        if (std::strncmp(said[i], name, kLength - 1) == 0) return;
    if (said_count < kNames) std::snprintf(said[said_count++], kLength, "%s", name);
    std::fprintf(stderr, "data: %s: %d files match this name when case is ignored and none exactly; none is opened\n",
                 name, matches);
}

}  // namespace

std::string resolve_data_file(const char* name) {
    if (!name || !*name) return "";
    if (is_regular_file(name)) return name;
    const char* slash = std::strrchr(name, '/');
    // The slash stays with the directory: "maps/A.PCX" splits into "maps/" and "A.PCX", and the
    // entry found can be appended directly. Only the last part is matched without case.
    const std::string directory = slash ? std::string(name, slash - name + 1) : std::string();
    const char* base = slash ? slash + 1 : name;
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return "";
    std::string found;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, base) == 0) {
            found = directory + entry->d_name;
            ++matches;
        }
    }
    ::closedir(dir);
    if (matches > 1) name_ambiguous(name, matches);
    // A single match may still be a directory, which is turned down here.
    if (matches != 1 || !is_regular_file(found)) return "";
    return found;
}

FILE* open_data_file(const char* name) {
    const std::string path = resolve_data_file(name);
    if (path.empty()) return nullptr;
    return std::fopen(path.c_str(), "rb");
}

bool read_data_file(const char* name, std::vector<uint8_t>* content) {
    FILE* f = open_data_file(name);
    if (!f) return false;
    content->clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) content->insert(content->end(), chunk, chunk + got);
    // fread returns 0 at the end and on an error alike; on an error the content keeps what was
    // read so far.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool write_data_file(const char* name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(name, "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; it also flushes, so
    // a full disk may show up only here.
    return std::fclose(f) == 0 && written;
}
