// player_state.h - what the player holds between its passes, shared by
// its pieces: the player itself (player.cpp) and the native program's
// loop with its test tap (player_main.cpp).
#pragma once

#include "display/canvas.h"
#include "platform/file_watch.h"
#include "runtime/fixed_step.h"
#include "runtime/player.h"

constexpr int kPlayerFps = 60;
constexpr int kPlayerMaxMessages = 8;
constexpr int kPlayerMessageChars = 200;

struct ReloadMessage {
    ReloadTarget target;
    char text[kPlayerMessageChars];
};

struct Player {
    PlayerOptions options;
    FixedStepShow show{kPlayerFps};
    bool paused = false;
    bool overlay_on = true;
    double shown_ms = 0.0;    // the time of the frame in the buffer
    double frame_ms = 0.0;    // drawing time of the last frame
    Canvas overlay{};
    ReloadMessage messages[kPlayerMaxMessages];
    int message_count = 0;
    FileWatch watch;
    bool watching = false;
    char pending[kMaxReloadTargets][kWatchNameCapacity];
    int pending_count = 0;
    double last_change = 0.0;
    double first_module_seconds = 0.0;  // where the music began
};

extern Player g_player;
