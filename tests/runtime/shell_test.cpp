/*
 * Hands messages to window_proc directly and checks what comes of them: a close message left in
 * the event queue, a changed setting, or the end of the process. Queue, settings and running flag
 * are globals, so a fixture resets them around each test. Cases that end the process run in a
 * child, where the exit code and the text on standard error are compared.
 */
#include <gtest/gtest.h>

#include "platform/events.h"
#include "platform/message.h"
#include "runtime/shell.h"
#include "timeline/settings.h"
#include "timeline/timeline.h"

namespace {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        events_clear();
        saved_ = g_settings;
        // Keys are ignored until the show is running, so the tests start with the flag set and
        // clear it where they need to.
        g_running = true;
    }
    void TearDown() override {
        events_clear();
        g_settings = saved_;
        g_running = false;
    }
    static bool close_waits() {
        // Takes messages out up to and including the first close, so asking twice gives different
        // answers and each key in a loop needs its own close.
        while (events_peek())
            if (events_get().kind == MSG_CLOSE) return true;
        return false;
    }
    Settings saved_;
};

}  // namespace

TEST_F(ShellTest, EscapeAndF12CloseInBothModes) {
    for (bool fullscreen : {true, false}) {
        g_settings.fullscreen = fullscreen;
        for (int key : {VK_ESCAPE_KEY, VK_F12_KEY}) {
            window_proc(Message{MSG_KEYDOWN, key});
            EXPECT_TRUE(close_waits()) << key << " fullscreen " << fullscreen;
        }
    }
}

TEST_F(ShellTest, OtherKeysAndKeysBeforeRunningDoNothing) {
    window_proc(Message{MSG_KEYDOWN, 'A'});
    window_proc(Message{MSG_KEYDOWN, 0});
    g_running = false;
    window_proc(Message{MSG_KEYDOWN, VK_ESCAPE_KEY});
    window_proc(Message{MSG_KEYDOWN, VK_F5_KEY});  // would end the process
    // One check covers all four messages, since none may leave a close behind.
    EXPECT_FALSE(close_waits());
}

TEST_F(ShellTest, ClickClosesOnlyInFullScreen) {
    g_settings.fullscreen = false;
    window_proc(Message{MSG_LBUTTONDOWN});
    EXPECT_FALSE(close_waits());
    g_settings.fullscreen = true;
    window_proc(Message{MSG_LBUTTONDOWN});
    EXPECT_TRUE(close_waits());
}

TEST_F(ShellTest, KeysQueuedDuringSetUpAreHandledAfterIt) {
    g_running = false;
    events_post(Message{MSG_KEYDOWN, VK_ESCAPE_KEY});  // arrives while loading
    // The flag counts when the message is handled, not when it was posted.
    g_running = true;                                   // set-up has returned
    ASSERT_TRUE(events_peek());
    window_proc(events_get());
    EXPECT_TRUE(close_waits());
}

TEST_F(ShellTest, ResizeStoresTheClientSizeOnlyInWindowMode) {
    g_settings.fullscreen = true;
    window_proc(Message{MSG_SIZE, 0, 640, 480});
    // Relies on 320 being the width the settings hold when the test starts.
    EXPECT_EQ(g_settings.screen_width, 320);
    g_settings.fullscreen = false;
    window_proc(Message{MSG_SIZE, 0, 640, 480});
    EXPECT_EQ(g_settings.screen_width, 640);
    EXPECT_EQ(g_settings.screen_height, 480);
}

TEST_F(ShellTest, F5ShowsThePositionAndEndsNormally) {
    g_position = 0.25;
    EXPECT_EXIT(window_proc(Message{MSG_KEYDOWN, VK_F5_KEY}), ::testing::ExitedWithCode(0),
                "pos: 0\\.25000000");
    g_position = 0.0399;
    EXPECT_EXIT(window_proc(Message{MSG_KEYDOWN, VK_F5_KEY}), ::testing::ExitedWithCode(0),
                "pos: 0\\.03990000");
}

TEST_F(ShellTest, CloseReportsTheFrameRateAndEndsNormally) {
    // 9720 frames in 243 s make 40.0; with no time elapsed there is no rate to divide out, and
    // dashes stand in.
    g_timer.frames = 9720;
    g_timer.elapsed_ms = 243000.0;
    EXPECT_EXIT(window_proc(Message{MSG_CLOSE}), ::testing::ExitedWithCode(0), "40\\.0 fps");
    g_timer.frames = 0;
    g_timer.elapsed_ms = 0.0;  // closed before the first frame
    EXPECT_EXIT(window_proc(Message{MSG_CLOSE}), ::testing::ExitedWithCode(0), "-- fps");
}

TEST(MessageAndExit, ErrorsEndWithCodeOneAndTheTextOnStandardError) {
    EXPECT_EXIT(message_and_exit("Tipo di chunk errato!"), ::testing::ExitedWithCode(1),
                "Tipo di chunk errato!");
}
