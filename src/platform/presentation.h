// presentation.h - putting the frame buffer on the screen through SDL.
//
// The display set-up calls these steps in order; each returns a display
// result code (0 on success) and, on failure, writes SDL's reason to
// standard error. present_frame() copies the buffer 1:1 when the output
// is the buffer's size and stretches it otherwise.
#pragma once

#include <cstdint>

#include "platform/dd_errors.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

struct Presentation {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool fullscreen = false;
    bool fill_output = false;  // full screen without a mode of the buffer's size
};

DisplayResult present_open_video();
DisplayResult present_attach_window(Presentation* p, SDL_Window* window);
DisplayResult present_set_cooperation(Presentation* p, bool fullscreen);
DisplayResult present_set_mode(Presentation* p, int width, int height);
DisplayResult present_create_renderer(Presentation* p);
DisplayResult present_describe_output(Presentation* p);
DisplayResult present_create_buffer(Presentation* p, int width, int height);

void present_frame(Presentation* p, const void* pixels, int width, int height,
                   int out_width, int out_height);
void present_release(Presentation* p);
