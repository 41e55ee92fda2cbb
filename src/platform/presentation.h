// presentation.h - putting the frame buffer on the screen through SDL.
//
// The display set-up calls these steps in order; each returns a display
// result code (0 on success) and, on failure, writes SDL's reason to
// standard error. present_frame() copies the buffer 1:1 when the output
// is the buffer's size and stretches it otherwise.
//
// An overlay (a picture of the buffer's size in 0xAARRGGBB words, alpha
// blended) can be laid over the scaled picture at presentation: it never
// enters the frame buffer, so nothing that reads the buffer sees it.
//
//   present_set_overlay(&p, overlay_words);   // null: none
//   p.tap = my_tap;   // called with kTapPicture, then kTapOverlay, before
//                     // the output is shown: present_read_output() reads it
#pragma once

#include <cstdint>

#include "platform/dd_errors.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

struct Presentation;
enum PresentStage { kTapPicture, kTapOverlay };
using PresentTap = void (*)(Presentation* p, PresentStage stage, void* context);

struct Presentation {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool fullscreen = false;
    bool fill_output = false;  // full screen without a mode of the buffer's size
    SDL_Texture* overlay_texture = nullptr;  // made at the first overlay
    const void* overlay = nullptr;            // not owned; null: none
    PresentTap tap = nullptr;
    void* tap_context = nullptr;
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

// Lays pixels (0xAARRGGBB, the buffer's size) over every following frame.
void present_set_overlay(Presentation* p, const void* pixels);
// Reads what the renderer holds for the coming frame as 0x00RRGGBB words,
// at most capacity of them; false when it cannot (the size is set anyway).
bool present_read_output(Presentation* p, uint32_t* pixels, int capacity, int* width, int* height);
