/*
 * Checks the translation of SDL input into messages, the order of the message queue and the tick
 * counter. The queue and the tick source outlive a single test, so the tests clear the queue, work
 * in a child process or put the system clock back.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/clock.h"
#include "platform/events.h"

TEST(Events, VirtualKeyNumbers) {
    const struct {
        int sdl, vk;
    } cases[] = {{SDLK_ESCAPE, 27}, {SDLK_F5, 116}, {SDLK_F12, 123}, {SDLK_F1, 112},
                 {SDLK_a, 'A'},     {SDLK_9, '9'},  {SDLK_RETURN, 13}, {SDLK_CAPSLOCK, 0}};
    // Letters map to their capitals: SDLK_a is 97 and gives 65. A key without a number, such as
    // caps lock here, gives 0.
    for (const auto& c : cases) EXPECT_EQ(virtual_key_of(c.sdl), c.vk) << c.sdl;
}

TEST(Events, PostedMessagesComeOutInOrder) {
    events_clear();
    EXPECT_FALSE(events_peek());
    events_post(Message{MSG_KEYDOWN, 27});
    events_post(Message{MSG_CLOSE});
    ASSERT_TRUE(events_peek());
    EXPECT_EQ(events_get().key, 27);
    EXPECT_EQ(events_get().kind, MSG_CLOSE);
    // An empty queue answers MSG_NONE.
    EXPECT_EQ(events_get().kind, MSG_NONE);
}

TEST(Events, SdlInputIsTranslated) {
    // The child process keeps SDL's video state out of the other tests and reports through its
    // exit code. The second message must be the left press, which proves that the right press
    // before it produced none.
    EXPECT_EXIT(
        {
            SDL_InitSubSystem(SDL_INIT_VIDEO);
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = SDLK_F12;
            SDL_PushEvent(&e);
            e = SDL_Event{};
            e.type = SDL_MOUSEBUTTONDOWN;
            e.button.button = SDL_BUTTON_RIGHT;  // not acted on
            SDL_PushEvent(&e);
            e.button.button = SDL_BUTTON_LEFT;
            SDL_PushEvent(&e);
            e = SDL_Event{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
            const Message a = events_get();
            const Message b = events_get();
            const Message c = events_get();
            const bool ok = a.kind == MSG_KEYDOWN && a.key == 123 && b.kind == MSG_LBUTTONDOWN &&
                            c.kind == MSG_CLOSE;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Clock, FixedStepSourceAndTheSystemClock) {
    FixedStepClock fixed{4294967000u, 500};
    set_tick_source(fixed_step_ticks, &fixed);
    EXPECT_EQ(tick_count(), 4294967000u);
    // 4294967000 + 500 is 4294967500; less 2^32 (4294967296) that leaves 204.
    EXPECT_EQ(tick_count(), 204u);  // wraps like the 32-bit counter
    set_tick_source(nullptr, nullptr);
    const uint32_t a = tick_count();
    SDL_Delay(5);
    // The unsigned difference stays right even if the counter wraps between the readings; 4 rather
    // than 5 allows for millisecond rounding.
    EXPECT_GE(static_cast<uint32_t>(tick_count() - a), 4u);
}
