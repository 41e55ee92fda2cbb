/*
 * Checks the environment, then the display, and turns the cursor on before opening the box.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/window.h"

void message_box_show(const char* title, const char* text) {
    const char* suppress = std::getenv("MG_NO_MESSAGE_BOX");
    // Empty or starting with 0 still shows it.
    if (suppress && *suppress && *suppress != '0') return;
    if (!video_on_real_display()) return;
    SDL_ShowCursor(SDL_ENABLE);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, text, main_window());
}
