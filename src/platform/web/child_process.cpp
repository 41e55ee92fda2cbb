// No child processes in the browser: nothing is checked beforehand, and
// the caller's work runs only in place.
#include "platform/child_process.h"

bool run_in_child(ChildWork, void*, int, std::string*) { return true; }
