/*
 * Checks how display errors are named and reported, then drives a real SDL window through set-up
 * and presentation. The state lives in the global g_display: display_init fills it for an existing
 * window, display_present shows its frame buffer and display_release ends it. Tests that set up a
 * display run in a child process and tell the parent through the exit code which check failed.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <set>
#include <vector>
#include <string>

#include "display/display.h"
#include "platform/dd_errors.h"
#include "platform/window.h"

TEST(DisplayErrors, TheTableHoldsAllNamesWithTheirCodes) {
    std::set<std::string> names;
    std::set<DisplayResult> codes;
    for (int i = 0; i < kDisplayErrorNameCount; ++i) {
        names.insert(dd_error_entry(i).name);
        codes.insert(dd_error_entry(i).code);
    }
    // Sets drop duplicates, so a name or code entered twice would lower its count below 110.
    EXPECT_EQ(names.size(), 110u);
    EXPECT_EQ(codes.size(), 110u);
    const struct {
        DisplayResult code;
        const char* name;
    } cases[] = {
        {static_cast<DisplayResult>(0x80004005u), "DDERR_GENERIC"},
        {static_cast<DisplayResult>(0x8007000Eu), "DDERR_OUTOFMEMORY"},
        {static_cast<DisplayResult>(0x800401F0u), "DDERR_NOTINITIALIZED"},
        {static_cast<DisplayResult>(0x88760005u), "DDERR_ALREADYINITIALIZED"},
        {static_cast<DisplayResult>(0x88760078u), "DDERR_INVALIDMODE"},
        {static_cast<DisplayResult>(0x887602BBu), "DDERR_DEVICEDOESNTOWNSURFACE"},
        {static_cast<DisplayResult>(0x88760001u), "? UNKNOWN DX ERROR"},
        {1, "? UNKNOWN DX ERROR"},
    };
    // The last two codes are not in the table, and both must fall back to the same text instead of
    // a null pointer.
    for (const auto& c : cases) EXPECT_STREQ(dd_error_name(c.code), c.name);
}

TEST(DisplayErrors, ReportIgnoresSuccessAndEndsOnFailure) {
    // Runs in the test process itself: if success were treated as an error, the whole test program
    // would end here.
    report_dd(kDisplayOk, "DirectDrawCreate");
    EXPECT_EXIT(report_dd(DDERR_INVALIDMODE, "SetDisplayMode FAILED"), ::testing::ExitedWithCode(1),
                "QZ-DX Error: SetDisplayMode FAILED - DDERR_INVALIDMODE");
    // The expected text is a regular expression, hence the escaped parentheses and question mark.
    EXPECT_EXIT(report_dd(42, "CreateSurface (buffer)"), ::testing::ExitedWithCode(1),
                "QZ-DX Error: CreateSurface \\(buffer\\) - \\? UNKNOWN DX ERROR");
}

TEST(DisplayInit, WithoutAWindowTheSetUpNamesTheFailingCall) {
    EXPECT_EXIT(display_init(nullptr, 320, 240, 320, 240, 32, false), ::testing::ExitedWithCode(1),
                "QZ-DX Error: QueryInterface - DDERR_NOHWND");
}

TEST(DisplayInit, HeadlessWindowGetsAReadyDisplayAndPresents) {
    // Run in a child: SDL video stays out of the other tests' process.
    EXPECT_EXIT(
        {
            SDL_Window* w = window_create("t", "ZIvere", false, 320, 240);
            if (!w) std::_Exit(2);
            display_init(w, 320, 240, 320, 240, 32, false);
            if (!g_display.ready || g_display.frame_buffer->width != 320) std::_Exit(3);
            if (g_display.frame_buffer->pixels[0] != 0) std::_Exit(4);
            g_display.frame_buffer->pixels[0] = 0xFF0000;
            display_present(320, 240);
            display_present(640, 480);
            display_release();
            std::_Exit(g_display.ready ? 5 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// What the renderer shows, as 0x00RRGGBB words.
std::vector<uint32_t> shown(int width, int height) {
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    // The row pitch is width * 4 because SDL's RGB888 takes four bytes per pixel. The fourth byte
    // carries no colour, so it is masked off below before comparing.
    SDL_RenderReadPixels(g_display.presentation.renderer, nullptr, SDL_PIXELFORMAT_RGB888,
                         out.data(), width * 4);
    for (uint32_t& p : out) p &= 0xFFFFFF;
    return out;
}

// Leaves through std::_Exit on every path, so it must be called inside EXPECT_EXIT. Code 2 means
// no window, 3 a wrong pixel at 1:1, 4 a wrong pixel when stretched.
[[noreturn]] void present_one_to_one_then_stretched() {
    SDL_Window* w = window_create("t", "ZIvere", false, 320, 240);
    if (!w) std::_Exit(2);
    display_init(w, 320, 240, 320, 240, 32, false);
    Canvas* fb = g_display.frame_buffer;
    // The multiplier is odd, so the low 24 bits differ for all 76800 pixels, and a shifted or
    // swapped pixel cannot go unnoticed.
    for (int i = 0; i < fb->size; ++i) fb->pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    display_present(320, 240);
    const std::vector<uint32_t> one = shown(320, 240);
    for (int i = 0; i < fb->size; ++i)
        if (one[i] != fb->pixels[i]) std::_Exit(3);
    SDL_SetWindowSize(w, 640, 480);
    display_present(640, 480);
    const std::vector<uint32_t> two = shown(640, 480);
    // Each source pixel must fill an exact 2x2 block: (5, 3) shows source (2, 1), index 1 * 320 +
    // 2 = 322. Smoothed scaling would blend neighbours and fail.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (two[y * 640 + x] != fb->pixels[(y / 2) * 320 + x / 2]) std::_Exit(4);
    std::_Exit(0);
}

}  // namespace

TEST(DisplayPresent, OneToOneAtTheBufferSizeAndStretchedOtherwise) {
    EXPECT_EXIT(present_one_to_one_then_stretched(), ::testing::ExitedWithCode(0), "");
}
