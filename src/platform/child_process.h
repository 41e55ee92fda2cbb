// child_process.h - runs a piece of work in a child process, so that
// whatever it meets (a crash, a hang) can only end the child.
//
//   bool work(void* context);   // writes why it failed to standard error
//   std::string reason;
//   if (!run_in_child(work, &state, 10, &reason)) ...;   // reason: its last line
//
// The child's standard error is captured, MG_NO_MESSAGE_BOX=1 is set in
// it, and a child still running after `seconds` is killed. In the
// browser there are no child processes: nothing runs there and the answer
// is true, so the caller's work runs only where the caller then does it.
#pragma once

#include <string>

using ChildWork = bool (*)(void* context);

// True when work returned true in the child; false with the reason
// (the last line it wrote, and the signal that ended it) otherwise.
bool run_in_child(ChildWork work, void* context, int seconds, std::string* reason);
