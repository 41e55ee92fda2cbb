// message_box.h - a modal box over the main window.
//
// Shown only when SDL video runs on a real display and the
// environment does not set MG_NO_MESSAGE_BOX (headless and scripted runs).
#pragma once

void message_box_show(const char* title, const char* text);
