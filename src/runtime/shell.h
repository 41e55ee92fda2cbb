// shell.h - the process around the show: window, message loop, keys, end.
//
// shell_main() does what the entry point does: opens the main window, runs
// setup_demo(), then handles one message per pass or renders a frame when
// none waits, and closes the window once the timeline position reaches 1.
// Escape and F12 end the show (and a click in full screen); F5 shows the
// position and ends. The normal end reports the average frame rate.
#pragma once

#include <string>

#include "platform/events.h"

extern bool g_running;  // set once set-up has finished

void create_main_window();
void window_proc(const Message& message);
[[noreturn]] void shutdown_demo();
[[noreturn]] int shell_main();
// The message loop after set-up, until the show closes.
[[noreturn]] void run_show_loop();

// "35.4 fps": rounded to four decimals, integer digits, the first decimal.
std::string frame_rate_text(double rate);
// "pos: 0.05120000": the position rounded to eight decimals.
std::string position_text(double p);

// Builds the show (the demo script).
void setup_demo();
