/*
 * Reads show files, from a path, a text or the embedded default, against the engine's registry of
 * kinds. read_show and read_default_show fill a table the caller owns, while
 * default_show_file_table and play_show_text keep tables of their own that last as long as the
 * process.
 */
#include "runtime/show_files.h"

#include <unistd.h>

#include "effects/kinds.h"
#include "runtime/show.h"

ShowKinds engine_kinds() { return ShowKinds{kEffectKinds, kEffectKindCount}; }

ReadResult read_show(const char* path, ShowTable* table, ShowFilePlaces* places, ShowFileError* error) {
    return read_show_file(path, engine_kinds(), table, places, error);
}

ReadResult read_default_show(ShowTable* table, ShowFilePlaces* places, ShowFileError* error) {
    return read_show_text(kDefaultShowFile, kDefaultShowName, engine_kinds(), table, places, error);
}

const ShowTable& default_show_file_table() {
    static ShowTable* table = nullptr;
    if (!table) {
        // Not freed, so the reference handed out stays valid until the process ends.
        table = new ShowTable;
        ShowFilePlaces places;
        ShowFileError error;
        exit_on_failure(read_default_show(table, &places, &error));
    }
    return *table;
}

std::string show_path_from_here(const std::string& path) {
    char here[4096];
    // An empty or absolute path comes back unchanged, and so does a relative one when getcwd
    // fails, for instance because the directory needs more than 4096 bytes.
    if (path.empty() || path[0] == '/' || !getcwd(here, sizeof here)) return path;
    return std::string(here) + "/" + path;
}

std::string show_folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "/a.toml" has its slash at 0 and gives "/"; "shows/a.toml" gives "shows".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

ReadResult play_show_text(const std::string& text, const char* file_name, const char* track_folder) {
    static ShowTable* table = new ShowTable;
    static ShowFilePlaces places;
    ShowFileError error;
    const ReadResult r = read_show_text(text, file_name, engine_kinds(), table, &places, &error, track_folder);
    // A failed read leaves the choice of show as it was.
    if (r.ok) set_show_to_play(table);
    return r;
}
