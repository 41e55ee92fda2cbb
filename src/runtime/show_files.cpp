#include "runtime/show_files.h"

#include "effects/kinds.h"

ShowKinds engine_kinds() { return ShowKinds{kEffectKinds, kEffectKindCount}; }

ReadResult read_show(const char* path, ShowTable* table, ShowFilePlaces* places, ShowFileError* error) {
    return read_show_file(path, engine_kinds(), table, places, error);
}

ReadResult read_default_show(ShowTable* table, ShowFilePlaces* places, ShowFileError* error) {
    return read_show_text(kDefaultShowFile, kDefaultShowName, engine_kinds(), table, places, error);
}
